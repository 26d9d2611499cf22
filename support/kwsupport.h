#pragma once
// The support library Kwsupport (libKwsupport.so beside the program): the about box, the
// print-selection dialog and the user-defined paper-size dialog behind four C exports.
// The program never links it; it opens the file for each call, looks one export up by
// name, calls it and closes the file again. Only the caller's window handle goes in and
// one integer comes out: the two sides share nothing else but the settings file.

#include <cstdint>

#if defined(KWSUPPORT_BUILDING)
#define KWSUPPORT_EXPORT __attribute__((visibility("default")))
#else
#define KWSUPPORT_EXPORT
#endif

// Every export has this form: the caller's application window handle (a WId), a result.
using TSupportExport = int (*)(std::uintptr_t window);

// The file name the program loads from its own folder.
inline constexpr const char* SupportLibraryFileName = "libKwsupport.so";

extern "C" {
// The about box; always 0.
KWSUPPORT_EXPORT int VerInfo(std::uintptr_t window);
// Does nothing; always 0.
KWSUPPORT_EXPORT int SetupChange(std::uintptr_t window);
// The print selection: 1 every shown layer, 2 the selected element only, 0 cancelled.
KWSUPPORT_EXPORT int PrintSelect(std::uintptr_t window);
// The user-defined paper size: 0 when the size was written to the settings file,
// 1 when nothing was written.
KWSUPPORT_EXPORT int SetUserSize(std::uintptr_t window);
}
