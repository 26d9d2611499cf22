#pragma once
// The settings file Tovren.ini, section "TovrenKW": the four helpers through which the
// whole program reads and writes single keys, and the key table with each key's type,
// default and start-up rule. The main window's creation applies the rules in its own
// order through ReadStartupInteger and ReadStartupSizeText.

#include "platform/inifile.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline const QString SettingsSection = QStringLiteral("TovrenKW");

// Each opens AppFolders().SettingsFileName anew; nothing is cached.
std::int32_t ReadIniInteger(const QString& section, const QString& key, std::int32_t defaultValue);
void WriteIniInteger(const QString& section, const QString& key, std::int32_t value);
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);
void WriteIniString(const QString& section, const QString& key, const QString& value);

enum class TSettingType { Integer, String, Retired };

enum class TStartupRule {
    None,          // read as it is
    ZeroOne,       // 0 or 1, anything else becomes Else
    UndoDepth,     // 5, 10, 15 or 20, anything else becomes Else
    InRange,       // Low..High, anything else becomes Else
    Clamp,         // below Low becomes Low, above High becomes High
    NotPastScreen, // above the screen's extent (passed by the caller) becomes Else
    SizeText,      // must end in "%" or "dpi", else the default
    Special,       // applied by the Part that owns the key (paper list, paper name)
};

enum class TWriteBack { No, Yes, WhenReplaced, Deleted };

struct TAppSetting {
    std::string_view Key;     // "PaperDefine" stands for PaperDefine0 .. PaperDefine255
    TSettingType Type;
    std::int32_t Default;     // integers; for computed defaults the caller passes its own
    std::u16string_view Text; // string default
    TStartupRule Rule;
    std::int32_t Low, High, Else;
    TWriteBack WriteBack;
};

std::span<const TAppSetting> TAppSettings();
// Case-insensitive; PaperDefine<n> finds the PaperDefine row. nullptr when unknown.
const TAppSetting* FindAppSetting(std::string_view key);

// The value after the key's start-up rule. extent is the screen height or width for
// NotPastScreen rows.
std::int32_t ApplyStartupRule(const TAppSetting& setting, std::int32_t value, std::int32_t extent = 0);

// Reads one integer key of the table through ini, applies its rule and writes the result
// back when the table says so. defaultValue overrides the table's default (keys whose
// default is computed, such as PreviewTop).
std::int32_t ReadStartupInteger(IniFile& ini, std::string_view key,
                                std::optional<std::int32_t> defaultValue = std::nullopt,
                                std::int32_t extent = 0);
// CgDefaultSize: the stored size text when it ends in "%" or "dpi", else "100%". Not written back.
QString ReadStartupSizeText(const IniFile& ini);

// The main window's size when none is stored, from the screen's size.
QSize DefaultWindowSize(int screenWidth, int screenHeight);
