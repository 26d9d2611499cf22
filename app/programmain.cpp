#include "programmain.h"

#include "app/application.h"
#include "app/fontsubstitutes.h"
#include "app/form1.h"
#include "app/handover.h"
#include "settings/modeflags.h"
#include "app/previewwindow.h"
#include "platform/fontwarmup.h"
#include "platform/messagechannel.h"
#include "platform/namedmutex.h"
#include "platform/paths.h"
#include "platform/pixelmemory.h"
#include "platform/registry.h"
#include "platform/systemerror.h"
#include "platform/systemlocale.h"
#include "platform/textcodec.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

std::uintptr_t runningInstanceHandle() {
    Registry registry;
    registry.OpenKey(KwRegistryKey, false);
    bool ok = false;
    const std::uintptr_t handle = registry.ReadString(QStringLiteral("KwNo")).toULongLong(&ok);
    return ok ? handle : 0;
}

void reportNotHandedOver(const QStringList& arguments, const char* why) {
    std::fprintf(stderr, "TovrenKW: %s; not handed over: %s\n", why,
                 qPrintable(JoinHandoverArguments(arguments).left(1000)));
}

} // namespace

int HandOverToRunningInstance(const QStringList& arguments, int startupWaitMs) {
    // The running instance holds the lock from its first instruction but listens only
    // once its window exists, and KwNo may still name the instance before it: keep
    // trying, for a bounded time, until an instance of ours takes the message.
    const QDeadlineTimer deadline(startupWaitMs);
    std::uintptr_t handle = 0;
    TSendFailure failure = TSendFailure::NoListener;
    for (;;) {
        handle = runningInstanceHandle();
        if (handle != 0 && SendChannelMessage(handle, {WM_SHOWWINDOW, 0, {}}, DefaultConnectTimeoutMs,
                                              DefaultAnswerTimeoutMs, &failure))
            break;
        if (failure != TSendFailure::NoListener || deadline.hasExpired()) {
            if (arguments.isEmpty())
                return 0;
            reportNotHandedOver(arguments, failure == TSendFailure::NoAnswer ? "the running instance does not answer"
                                                                             : "no running instance could be reached");
            return 1;
        }
        QThread::msleep(50);
    }
    if (arguments.isEmpty())
        return 0;
    // The running instance resolves names against its own working folder, not ours.
    const QStringList names = AbsoluteHandoverNames(arguments, QDir::currentPath(), FileExists);
    TChannelMessage message;
    message.Msg = WM_COPYDATA;
    message.DwData = static_cast<std::uint32_t>(names.size());
    message.Data = HandoverData(names);
    // Names too many to send twice still go in the joined form alone.
    if (message.Data.size() > static_cast<qsizetype>(MaxChannelData))
        message.Data = EncodeText(JoinHandoverArguments(names)) + '\0';
    if (message.Data.size() > static_cast<qsizetype>(MaxChannelData)) {
        reportNotHandedOver(arguments, "the file names are too long to hand over");
        return 1;
    }
    // 0: the running instance could not take them (it holds too much already).
    const std::optional<std::int32_t> taken =
        SendChannelMessage(handle, message, DefaultConnectTimeoutMs, DefaultAnswerTimeoutMs, &failure);
    if (!taken || *taken == 0) {
        reportNotHandedOver(arguments, "the running instance did not take the file names");
        return 1;
    }
    SendChannelMessage(handle, {WM_SHOWWINDOW, 0, {}});
    return 0;
}

QString UnguardedStartMessage(const NamedMutex& mutex) {
    const QString head = QStringLiteral("TovrenKWを起動できません。二重起動を防ぐためのフォルダが使えません。\r%1\r");
    if (!mutex.FileName().isEmpty())
        return QStringLiteral("TovrenKWを起動できません。二重起動を防ぐためのファイルを作成できません。\r%1\r%2")
            .arg(mutex.FileName(), SystemErrorText(mutex.OpenError()));
    if (!DirectoryExists(SettingsFolderPath()))
        return head.arg(RuntimeFolderPath().isEmpty() ? SettingsFolderPath() : RuntimeFolderPath()) +
               QStringLiteral("フォルダを作成できません。");
    const QString folder = SettingsRuntimeFolderName();
    switch (PrivateFolderRefusal(folder)) {
    case TFolderRefusal::NotAFolder:
        return head.arg(folder) + QStringLiteral("フォルダの代わりにファイルがあります。移動するか削除してください。");
    case TFolderRefusal::OthersOwn:
        return head.arg(folder) + QStringLiteral("ほかのユーザーのフォルダです。");
    case TFolderRefusal::OpenToOthers:
        return head.arg(folder) +
               QStringLiteral("ほかのユーザーが使えないようにアクセス権を変更できません。");
    case TFolderRefusal::Missing:
    case TFolderRefusal::None:
        break;
    }
    return head.arg(folder) + QStringLiteral("フォルダを作成できません。");
}

int RefuseUnguardedStart(const NamedMutex& mutex) {
    ShowError(UnguardedStartMessage(mutex));
    return 1;
}

int ProgramMainBlock(int argc, char** argv) {
    KeepHeapForPictures();
    UseJapaneseSystemLocale();
    // Held from here to the end of the process.
    std::optional<NamedMutex> mutex(std::in_place, SingleInstanceMutexName);
    if (mutex->AlreadyExists()) {
        const QCoreApplication app(argc, argv);
        return HandOverToRunningInstance(QCoreApplication::arguments().mid(1));
    }
    // A second instance that runs unguarded would empty the work folder of the first.
    if (!mutex->Held()) {
        std::fprintf(stderr, "TovrenKW: no private folder for the single-instance lock; not started\n");
        TApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("TovrenKW"));
        InstallJapaneseTranslations(app);
        InstallJapaneseFontSubstitutes();
        return RefuseUnguardedStart(*mutex);
    }

    const TFontConfigWarmUp fonts;
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TovrenKW"));
    InstallJapaneseTranslations(app);
    InstallJapaneseFontSubstitutes();

    // Start-up runs before the event loop, outside the application's own guard.
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(QApplication::arguments().mid(1));
    } catch (...) {
        ShowError(UnhandledExceptionMessage(std::current_exception()));
        return 1;
    }
    form->show();
    if (!PreviewOffAtStart)
        ShowPreviewWindow();
    form->activateWindow();
    form->FocusPage();
    const int result = QApplication::exec();

    // Names another start handed over were answered as taken; those that had not opened
    // when the window closed (it closed under the save question, say) open in a new
    // start, once this one has let go of the work folders, the channel and the lock.
    const QStringList waiting = form->NamesLeftWaiting();
    form.reset();
    mutex.reset();
    if (!waiting.isEmpty() && !QProcess::startDetached(ProgramFilePath(), waiting))
        std::fprintf(stderr, "TovrenKW: the program could not be started again; not opened: %s\n",
                     qPrintable(JoinHandoverArguments(waiting).left(1000)));
    return result;
}
