#include "platform/desktopopen.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {

// The opener runs as the child of a shell that only waits for it and gives back its exit
// status. When the program ends first, only that shell is stopped: the opener, and the
// program it started, stay.
class TOpenerRun : public QObject {
public:
    TOpenerRun(QObject* context, std::function<void()> failed) : QObject(context), failed_(std::move(failed)) {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.setStandardInputFile(QProcess::nullDevice());
        connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            end(status != QProcess::NormalExit || code != 0);
        });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(true);
        });
    }
    ~TOpenerRun() override {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

    // False when the shell could not be started; `failed` is then not called.
    bool Start(const QString& opener, const QString& fileName) {
        done_ = true;
        process_.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" & wait \"$!\""), opener, fileName});
        if (!process_.waitForStarted())
            return false;
        done_ = false;
        return true;
    }

private:
    void end(bool failure) {
        if (done_)
            return;
        done_ = true;
        if (failure && failed_)
            failed_();
        deleteLater();
    }

    QProcess process_;
    std::function<void()> failed_;
    bool done_ = false;
};

} // namespace

bool StartDesktopOpener(const QString& fileName, QObject* context, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto* run = new TOpenerRun(context, std::move(failed));
    if (!run->Start(opener, fileName)) {
        delete run;
        return false;
    }
    return true;
}
