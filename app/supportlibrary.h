#pragma once
// The binding of the support library: each call loads libKwsupport.so from the program's
// folder, calls one export with the main window's handle and unloads the library again.
// Nothing of the library lives on between calls.

#include <QString>
#include <cstdint>
#include <functional>

// Which export CallSupportLibrary calls.
enum TSupportKind : std::int32_t {
    skVerInfo = 1,      // the about box
    skNothing = 2,      // no export: nothing is called
    skPrintSelect = 3,  // the print selection
    skSetUserSize = 4,  // the user-defined paper size
};

// Everything a call needs from the program, so that tests can point it at any file.
struct TSupportCall {
    QString LibraryFile;    // full file name of the library
    std::uintptr_t Window = 0;
    std::function<void(const QString&)> ShowError;
    // Serves the pending window messages after the export has returned.
    std::function<void()> ProcessMessages;
};

// The export's result for kinds 1, 3 and 4; -1 when the library cannot be loaded, -2
// when the export is missing, -1 for every other kind. Failures are reported through
// call.ShowError as they happen.
std::int32_t CallSupportLibrary(const TSupportCall& call, std::int32_t kind);

// The program's call: the library beside the program, the main window, the error box.
std::int32_t CallSupportLibrary(std::int32_t kind);
