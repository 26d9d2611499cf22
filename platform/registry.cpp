/*
 * Maps registry key paths onto sections of one profile file. OpenKey only tidies and remembers the
 * path, and each read, write or delete then opens the file again through IniFile, using that path
 * as the section name.
 */
#include "registry.h"

#include "inifile.h"
#include "paths.h"

Registry::Registry() : fileName_(SettingsFolderPath() + QStringLiteral("registry.ini")) {}

bool Registry::OpenKey(const QString& keyPath, bool) {
    QString path = keyPath;
    // Leading backslashes are dropped, so "\Software\X" and "Software\X" name the same section. A
    // path made only of backslashes ends up empty and is refused.
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (path.isEmpty())
        return false;
    key_ = path;
    return true;
}

bool Registry::ValueExists(const QString& name) const {
    return !key_.isEmpty() && IniFile(fileName_).ValueExists(key_, name);
}

QString Registry::ReadString(const QString& name) const {
    return key_.isEmpty() ? QString() : IniFile(fileName_).ReadString(key_, name, QString());
}

bool Registry::WriteString(const QString& name, const QString& value) {
    // An empty key_ means no key is open: before any successful OpenKey, or after CloseKey.
    if (key_.isEmpty())
        return false;
    CreateDir(ExtractFilePath(fileName_));
    return IniFile(fileName_).WriteString(key_, name, value);
}

bool Registry::DeleteValue(const QString& name) {
    return !key_.isEmpty() && IniFile(fileName_).DeleteKey(key_, name);
}
