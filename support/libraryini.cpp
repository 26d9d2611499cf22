/*
 * Reads and writes single integers in Tovren.ini in the settings folder, building a new IniFile
 * for every call so nothing is held between calls.
 */
#include "support/libraryini.h"

#include "platform/inifile.h"
#include "platform/paths.h"

// The name is appended with no separator, so SettingsFolderPath must already end in one.
QString LibrarySettingsFileName() { return SettingsFolderPath() + QStringLiteral("Tovren.ini"); }

std::int32_t ReadLibraryIniInteger(const QString& section, const QString& key, std::int32_t defaultValue) {
    return IniFile(LibrarySettingsFileName()).ReadInteger(section, key, defaultValue);
}

void WriteLibraryIniInteger(const QString& section, const QString& key, std::int32_t value) {
    IniFile(LibrarySettingsFileName()).WriteInteger(section, key, value);
}
