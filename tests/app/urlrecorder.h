#pragma once
// Stands in for the desktop's viewer and browser: a test makes it the handler of "file"
// addresses (QDesktopServices::setUrlHandler with "open") and reads what it was asked
// to open. A target that uses it lists this header among its sources, for moc.

#include <QList>
#include <QObject>
#include <QUrl>

class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened.append(url); }
};
