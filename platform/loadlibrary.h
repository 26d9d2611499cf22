#pragma once
// LoadLibrary, GetProcAddress and FreeLibrary over dlopen. A library is always opened by
// its full file name: the folder it comes from is the caller's choice, never a search
// path from the environment.

#include <QString>

using HMODULE = void*;

// nullptr when the file cannot be loaded (missing, not a library, unresolved symbols).
HMODULE LoadLibrary(const QString& fileName);
// nullptr when the library has no such export.
void* GetProcAddress(HMODULE module, const char* name);
void FreeLibrary(HMODULE module);
