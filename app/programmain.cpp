#include "programmain.h"

#include "app/fontsubstitutes.h"
#include "app/form1.h"
#include "app/handover.h"
#include "settings/modeflags.h"
#include "app/placeholders.h"
#include "platform/messagechannel.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "platform/textcodec.h"

#include <QApplication>

int HandOverToRunningInstance(const QStringList& arguments) {
    Registry registry;
    registry.OpenKey(KwRegistryKey, false);
    bool ok = false;
    const std::uintptr_t handle = registry.ReadString(QStringLiteral("KwNo")).toULongLong(&ok);
    if (!ok || handle == 0)
        return 0;
    SendChannelMessage(handle, {WM_SHOWWINDOW, 0, {}});
    if (!arguments.isEmpty()) {
        TChannelMessage message;
        message.Msg = WM_COPYDATA;
        message.DwData = static_cast<std::uint32_t>(arguments.size());
        message.Data = EncodeText(JoinHandoverArguments(arguments));
        message.Data.append('\0');
        SendChannelMessage(handle, message);
        SendChannelMessage(handle, {WM_SHOWWINDOW, 0, {}});
    }
    return 0;
}

int ProgramMainBlock(int argc, char** argv) {
    // Held from here to the end of the process.
    const NamedMutex mutex(SingleInstanceMutexName);
    if (mutex.AlreadyExists()) {
        const QCoreApplication app(argc, argv);
        return HandOverToRunningInstance(QCoreApplication::arguments().mid(1));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TovrenKW"));
    InstallJapaneseFontSubstitutes();

    TForm1 form(QApplication::arguments().mid(1));
    form.show();
    if (!PreviewOffAtStart)
        ShowPreviewWindow();
    form.activateWindow();
    form.FocusPage();
    return QApplication::exec();
}
