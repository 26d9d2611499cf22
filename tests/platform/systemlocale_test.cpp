// The file dialogs' model writes sizes and dates in Qt's system locale: Japanese under a
// C locale too, while the environment stays the user's.

#include "platform/systemlocale.h"
#include "testapp.h"

#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(SystemLocale, FileSizesAndDatesAreJapaneseUnderACLocale) {
    // Each test runs in a process of its own: nothing has asked for the locale yet.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    UseJapaneseSystemLocale();
    EXPECT_EQ(qgetenv("LC_ALL"), "C");
    EXPECT_EQ(qgetenv("LANG"), "C");
    EXPECT_FALSE(qEnvironmentVariableIsSet("LANGUAGE"));

    EnsureApplication<QGuiApplication>();
    QTemporaryDir folder;
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 30));
    struct Case { const char* name; qint64 size; };
    const Case cases[] = {{"small.txt", 68}, {"larger.bin", 1413}};
    for (const Case& c : cases) {
        QFile file(folder.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(c.size, 'x'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QFileSystemModel model;
    model.setRootPath(folder.path());
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const Case& c : cases) {
        const QModelIndex index = model.index(folder.filePath(c.name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !index.siblingAtColumn(1).data().toString().isEmpty(); }, 60000));
        const QString size = index.siblingAtColumn(1).data().toString();
        EXPECT_EQ(size, japanese.formattedDataSize(c.size)) << c.name;
        const QString date = index.siblingAtColumn(3).data().toString();
        EXPECT_EQ(date, japanese.toString(when, QLocale::ShortFormat)) << c.name;
        EXPECT_NE(date, QLocale::c().toString(when, QLocale::ShortFormat)) << c.name;
    }
    EXPECT_NE(japanese.formattedDataSize(68), QLocale::c().formattedDataSize(68));
}
