#pragma once
// The library's own access to the program's settings file (<APPDATA>/Tovren/Tovren.ini):
// one integer at a time, the file opened anew for each call, as the program does.

#include <QString>
#include <cstdint>

QString LibrarySettingsFileName();
std::int32_t ReadLibraryIniInteger(const QString& section, const QString& key, std::int32_t defaultValue);
// A file that cannot be written loses the value without a word.
void WriteLibraryIniInteger(const QString& section, const QString& key, std::int32_t value);
