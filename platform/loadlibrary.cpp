#include "platform/loadlibrary.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

HMODULE LoadLibrary(const QString& fileName) {
    // A bare name would make dlopen search the library path; only full names are taken.
    if (fileName.isEmpty() || QFileInfo(fileName).isRelative())
        return nullptr;
    // Bound at once and kept to itself, so a missing symbol fails here and the library's
    // names never stand in for anyone else's.
    return dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

void FreeLibrary(HMODULE module) {
    if (module != nullptr)
        dlclose(module);
}
