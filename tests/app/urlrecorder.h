#pragma once
// Stand in for the desktop's viewer and browser.
//
// TUrlRecorder: a test makes it the handler of "file" addresses
// (QDesktopServices::setUrlHandler with "open") and reads what it was asked to open. A
// target that uses it lists this header among its sources, for moc.
//
// TDesktopOpenerStandIn: for its lifetime the search path is one folder of its own. With
// an exit code, that folder holds an "xdg-open" that notes the file it is given and ends
// with that code (1 or more: as when the desktop has no program for the type); without
// one there is no opener, and the session's address handlers alone answer.

#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened.append(url); }
};

class TDesktopOpenerStandIn {
public:
    explicit TDesktopOpenerStandIn(std::optional<int> exitCode = std::nullopt) : path_(qgetenv("PATH")) {
        if (exitCode) {
            QFile opener(folder_.filePath("xdg-open"));
            opener.open(QIODevice::WriteOnly);
            opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                             .arg(log(), QString::number(*exitCode))
                             .toUtf8());
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    ~TDesktopOpenerStandIn() { qputenv("PATH", path_); }
    TDesktopOpenerStandIn(const TDesktopOpenerStandIn&) = delete;
    TDesktopOpenerStandIn& operator=(const TDesktopOpenerStandIn&) = delete;

    // The files the opener was given, in order.
    QStringList Opened() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString log() const { return folder_.filePath("opened"); }

    QTemporaryDir folder_;
    QByteArray path_;
};
