#pragma once
// A test's files read and written whole.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

// A file of tests/fixtures, named from that folder, which the tests' environment gives.
inline QString FixturePath(const QString& name) {
    return QString::fromLocal8Bit(qgetenv("KW_TEST_FIXTURES")) + QLatin1Char('/') + name;
}

// Empty when the file cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test fails when the file cannot be written whole.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}
