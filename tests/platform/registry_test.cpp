/*
 * Checks that Registry keeps values in an ini file under the folder named by APPDATA, and that key
 * paths and value names match without regard to letter case or a leading backslash.
 */
#include "platform/registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Registry, ValuesLiveUnderTheirKeyPathInTheSettingsFolder) {
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    Registry writer;
    EXPECT_EQ(writer.FileName(), dir.path() + "/Tovren/registry.ini");
    ASSERT_TRUE(writer.OpenKey("Software\\Brenholt\\TovrenKW", true));
    ASSERT_TRUE(writer.WriteString("KwNo", "12345"));

    Registry reader;
    ASSERT_TRUE(reader.OpenKey("\\software\\brenholt\\tovrenkw", false));
    EXPECT_TRUE(reader.ValueExists("kwno"));
    EXPECT_EQ(reader.ReadString("KwNo"), "12345");
    EXPECT_EQ(reader.ReadString("Missing"), "");

    Registry other;
    ASSERT_TRUE(other.OpenKey("Software\\Axe\\Susie\\Plug-in", false));
    // A value is seen only under the key it was written to.
    EXPECT_FALSE(other.ValueExists("KwNo"));
    EXPECT_TRUE(reader.DeleteValue("KwNo"));
    EXPECT_FALSE(reader.ValueExists("KwNo"));
    qunsetenv("APPDATA");
}
