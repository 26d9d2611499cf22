/*
 * Tests the named layout sets kept as sections of an INI-style text file, and the helpers that
 * turn a magnification into text and back. Each fixture test works in its own temporary folder:
 * write() puts raw bytes into the sets file and read() decodes it back, so a test can check the
 * file's exact text after TWizardSets writes it. The tests cover the written key order, defaults
 * for missing keys, what counts as a set, and case-insensitive names and file lookup. The last
 * test loads every set in the sets file shipped with the program.
 */
#include "wizard/wizardsets.h"
#include "wizard/wizardlayout.h"

#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "testfiles.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WizardSetsTest : public ::testing::Test {
protected:
    // The temporary folder is removed after each test, so every test starts without a sets file.
    QTemporaryDir folder;
    QString file() const { return folder.filePath("Kwwizard.ini"); }
    void write(const QByteArray& text) { WriteFile(file(), text); }
    QString read() const { return DecodeText(ReadFile(file())); }
    // Sets all ten layout fields, so that a written-and-read round trip compares each one.
    static TWizardLayout sample() {
        TWizardLayout l;
        l.WzRow = 3;
        l.WzStretch = 0.5;
        l.WzHeader = 10;
        l.WzHeaderLeft = 5;
        l.WzDownSpace = 7;
        l.WzRightSpace = 3;
        l.WzCenter = 1;
        l.WzCenterColumn = 0;
        l.WzBaseSpace = 2;
        l.WzRowCollect = 0;
        return l;
    }
};

TEST_F(WizardSetsTest, WritesTheTenValuesInOrderAndReadsThemBack) {
    const TWizardSets sets(file());
    EXPECT_TRUE(sets.Names().isEmpty()); // no file yet
    ASSERT_TRUE(sets.Write(QStringLiteral("写真 3列"), sample()));
    // The expected text is the bracketed section name, then the ten keys in a fixed order, each
    // line ended by CR LF.
    EXPECT_EQ(read(), QStringLiteral("[写真 3列]\r\nWzRow=3\r\nWzStretch=0.5\r\nWzHeader=10\r\nWzHeaderLeft=5\r\n"
                                     "WzDownSpace=7\r\nWzRightSpace=3\r\nWzCenter=1\r\nWzCenterColumn=0\r\n"
                                     "WzBaseSpace=2\r\nWzRowCollect=0\r\n"));
    TWizardLayout back;
    EXPECT_EQ(sets.Read(QStringLiteral("写真 3列"), back), TWizardSets::TRead::Loaded);
    // The comparison needs TWizardLayout's equality operator.
    EXPECT_EQ(back, sample());

    // A magnification that is no short decimal survives the text.
    TWizardLayout odd = sample();
    // Gives about 0.22715170278637771, the default magnification for a 1600 pixel wide image; the
    // 1e-15 tolerance shows that the written text keeps enough digits.
    odd.WzStretch = 383.0 / 1615 - 0.01;
    ASSERT_TRUE(sets.Write(QStringLiteral("odd"), odd));
    // "ODD" finds the set written as "odd", because section names are matched without regard to
    // case.
    ASSERT_EQ(sets.Read(QStringLiteral("ODD"), back), TWizardSets::TRead::Loaded);
    EXPECT_NEAR(back.WzStretch, odd.WzStretch, 1e-15);
}

TEST_F(WizardSetsTest, MissingKeysTakeTheirDefaultsAndAnEmptySectionIsNoSet) {
    // Three sections: "part" has one key, "empty" has none, and "broken" has a number first and
    // then a magnification that is not one.
    write("[part]\r\nWzHeader=5\r\n[empty]\r\n[broken]\r\nWzRow=9\r\nWzStretch=abc\r\n");
    const TWizardSets sets(file());
    TWizardLayout l = sample();
    ASSERT_EQ(sets.Read(QStringLiteral("part"), l), TWizardSets::TRead::Loaded);
    // Every value from sample() is replaced. A loaded set starts from these defaults (row 2,
    // magnification 0.5, base space 4, aligned rows) plus the layout's own defaults, and then
    // takes the keys it finds.
    TWizardLayout expected;
    expected.WzRow = 2;
    expected.WzStretch = 0.5;
    expected.WzHeader = 5;
    expected.WzBaseSpace = 4;
    expected.WzRowCollect = 1;
    EXPECT_EQ(l, expected);

    // A section header with no keys is neither found by Exists nor loaded by Read.
    EXPECT_FALSE(sets.Exists(QStringLiteral("empty")));
    EXPECT_EQ(sets.Read(QStringLiteral("empty"), l), TWizardSets::TRead::Missing);
    EXPECT_EQ(sets.Read(QStringLiteral("none"), l), TWizardSets::TRead::Missing);
    // A magnification that is not a number applies nothing, not even the values before it.
    l = sample();
    EXPECT_EQ(sets.Read(QStringLiteral("broken"), l), TWizardSets::TRead::Damaged);
    EXPECT_EQ(l, sample());
}

TEST_F(WizardSetsTest, NamesAreSortedWithoutRegardToCaseAndErasedOneByOne) {
    // The names are written unsorted and in mixed case.
    write("[beta]\r\nWzRow=1\r\n[Alpha]\r\nWzRow=1\r\n[gamma]\r\nWzRow=1\r\n[alpha2]\r\nWzRow=1\r\n");
    const TWizardSets sets(file());
    // Sorted without regard to case: "Alpha" sorts before "alpha2" because it is that name's
    // prefix.
    EXPECT_EQ(sets.Names(), (QStringList{"Alpha", "alpha2", "beta", "gamma"}));
    // Erasing by a name in other case removes the section "beta".
    ASSERT_TRUE(sets.Erase(QStringLiteral("BETA")));
    EXPECT_EQ(sets.Names(), (QStringList{"Alpha", "alpha2", "gamma"}));
    EXPECT_TRUE(sets.Exists(QStringLiteral("gamma")));
}

TEST_F(WizardSetsTest, TheFileIsFoundWithoutRegardToCase) {
    const QString folderName = folder.path() + QLatin1Char('/');
    // With no sets file present, the default file name in the given folder is returned.
    EXPECT_EQ(WizardSetFileName(folderName), folderName + "Kwwizard.ini");
    ASSERT_NO_FATAL_FAILURE(WriteFile(folderName + "KWWIZARD.INI", {}));
    // Once a file exists whose name differs only in case, that file's real name is returned, which
    // matters on file systems that tell case apart.
    EXPECT_EQ(WizardSetFileName(folderName), folderName + "KWWIZARD.INI");
}

TEST(WizardStretchTextTest, GeneralFormatAndNothingButNumbers) {
    // General format: no trailing zeros, and a whole number has no decimal point.
    EXPECT_EQ(FormatWizardStretch(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(FormatWizardStretch(1.0), QStringLiteral("1"));
    EXPECT_EQ(FormatWizardStretch(0.227151702786378), QStringLiteral("0.227151702786378"));
    // Surrounding spaces are trimmed; an empty text, letters, trailing characters and
    // comma-separated lists are refused.
    EXPECT_EQ(ParseWizardStretch(QStringLiteral(" 0.25 ")), std::optional<double>(0.25));
    for (const char* bad : {"", "abc", "0.5x", "0,5,1"})
        EXPECT_EQ(ParseWizardStretch(QString::fromUtf8(bad)), std::nullopt) << bad;
}

// The sets shipped beside the program: text in CP932, and every set loads
// with a magnification that ordinary photos can take.
TEST(ShippedWizardSetsTest, EverySetLoadsAndCanBeUsed) {
    // KW_SHIPPED_SETS is the path of the shipped sets file, given at build time.
    QFile f(QStringLiteral(KW_SHIPPED_SETS));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The bytes are not valid UTF-8, and decoding then encoding them gives the same bytes back, so
    // the text codec loses nothing.
    EXPECT_FALSE(IsValidUtf8(bytes));
    EXPECT_EQ(EncodeText(DecodeText(bytes)), bytes);

    const TWizardSets sets(QStringLiteral(KW_SHIPPED_SETS));
    const QStringList names = sets.Names();
    EXPECT_GE(names.size(), 3);
    TLayerTable layers;
    TWizardData data;
    // One 4000 by 3000 photo takes part, and each set must be usable for it.
    layers[1].OrigWidth = 4000;
    layers[1].OrigHeight = 3000;
    data[1].WzUsed = 1;
    for (const QString& name : names) {
        TWizardLayout l;
        ASSERT_EQ(sets.Read(name, l), TWizardSets::TRead::Loaded) << name.toStdString();
        EXPECT_TRUE(WizardLayoutUsable(data, layers, l)) << name.toStdString();
        // The dialog shows the percent the file means (0.09 would show as 8 %).
        EXPECT_EQ(WizardStretchText(l.WzStretch, TSizeUnits::Percent),
                  QString::number(std::lround(l.WzStretch * 100)) + QLatin1Char('%'))
            << name.toStdString();
        // No shipped set may carry the reserved name that FillSetList puts first in the list to
        // stand for no set.
        EXPECT_NE(name, NoWizardSetName);
    }
}

} // namespace
