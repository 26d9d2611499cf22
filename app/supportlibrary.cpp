/*
 * Each call loads the support library anew, looks up the export for the requested kind, calls it
 * with a window handle, reports failures through the call's ShowError, drains pending events and
 * unloads the library. The TSupportCall overload holds all the logic. The kind-only overload just
 * fills a TSupportCall from the program folder, the main form and the program's error box, then
 * delegates.
 */
#include "app/supportlibrary.h"

#include "app/form1.h"
#include "platform/loadlibrary.h"
#include "platform/paths.h"
#include "settings/appfolders.h"
#include "support/kwsupport.h"

#include <QCoreApplication>

namespace {

// skNothing and any unknown value give nullptr, so no export lookup is tried for them.
const char* exportName(std::int32_t kind) {
    switch (kind) {
    case skVerInfo:
        return "VerInfo";
    case skPrintSelect:
        return "PrintSelect";
    case skSetUserSize:
        return "SetUserSize";
    default:
        return nullptr;
    }
}

// Frees the library on every way out of the call, an exception from the export included.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(HMODULE module) : module_(module) {}
    ~TLoadedLibrary() { Free(); }
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
    HMODULE Get() const { return module_; }
    // Clears module_ so that Get reports no library once it has been freed.
    void Free() {
        FreeLibrary(module_);
        module_ = nullptr;
    }

private:
    HMODULE module_;
};

} // namespace

std::int32_t CallSupportLibrary(const TSupportCall& call, std::int32_t kind) {
    const auto report = [&](const QString& message) {
        if (call.ShowError)
            call.ShowError(message);
    };
    TLoadedLibrary library(LoadLibrary(call.LibraryFile));
    if (library.Get() == nullptr) {
        report(QStringLiteral("Kwsupport.dllのロードに失敗しました"));
        return -1;
    }
    std::int32_t result = -1;
    if (const char* name = exportName(kind)) {
        const auto entry = reinterpret_cast<TSupportExport>(GetProcAddress(library.Get(), name));
        if (entry == nullptr) {
            library.Free();
            report(QStringLiteral("Kwsupport.dllが呼び出せません"));
            return -2;
        }
        result = entry(call.Window);
    } else if (kind == skNothing) {
        result = 0;
    }
    if (result < 0)
        report(QStringLiteral("処理できません"));
    // The export destroyed its dialog before it returned; what is left in the queue is
    // the program's own.
    if (call.ProcessMessages)
        call.ProcessMessages();
    library.Free();
    // An export that itself returns -2 is reported twice: once above as unprocessable, and again
    // here as not callable.
    if (result == -2)
        report(QStringLiteral("Kwsupport.dllが呼び出せません"));
    return exportName(kind) != nullptr ? result : -1;
}

// A configured program folder wins; otherwise the running executable's folder is used. The handle
// is 0 before the main form exists.
std::int32_t CallSupportLibrary(std::int32_t kind) {
    QString folder = AppFolders().ProgramFolder;
    if (folder.isEmpty())
        folder = ExtractFilePath(ProgramFilePath());
    TSupportCall call;
    call.LibraryFile = folder + QString::fromLatin1(SupportLibraryFileName);
    call.Window = Form1 != nullptr ? Form1->ApplicationHandle() : 0;
    call.ShowError = [](const QString& message) { ::ShowError(message); };
    call.ProcessMessages = [] { QCoreApplication::processEvents(); };
    return CallSupportLibrary(call, kind);
}
