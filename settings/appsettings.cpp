/*
 * Holds the key table of section "TovrenKW" and the functions that read and write through it. The
 * four Ini helpers open the file named by AppFolders on every call, and while that name is empty
 * they return the default and write nothing. Start-up reads find a key's row, apply its rule and
 * may write the result back. Only integer rows are applied here; the string rows' rules are
 * applied by their own readers, as ReadStartupSizeText does for CgDefaultSize.
 */
#include "appsettings.h"

#include "appfolders.h"

#include <algorithm>
#include <array>

namespace {

using R = TStartupRule;
using W = TWriteBack;
using T = TSettingType;

// Integer rows default to no rule, zero bounds and no write-back.
constexpr TAppSetting I(std::string_view key, std::int32_t def, R rule = R::None, std::int32_t low = 0,
                        std::int32_t high = 0, std::int32_t otherwise = 0, W writeBack = W::No) {
    return {key, T::Integer, def, {}, rule, low, high, otherwise, writeBack};
}
// ZeroOne rows write back by default, so a replaced value is stored at once.
constexpr TAppSetting ZeroOne(std::string_view key, std::int32_t def, std::int32_t otherwise,
                              W writeBack = W::Yes) {
    return I(key, def, R::ZeroOne, 0, 1, otherwise, writeBack);
}
// String rows carry their default in Text; their numeric fields are all zero.
constexpr TAppSetting S(std::string_view key, std::u16string_view def, R rule = R::None, W writeBack = W::No) {
    return {key, T::String, 0, def, rule, 0, 0, 0, writeBack};
}

// Every key of section "TovrenKW". Defaults noted "computed" are passed by their readers.
constexpr std::array kSettings{
    I("CgScale", 0, R::ZeroOne, 0, 1, 0, W::Yes),
    I("UndoMax", 10, R::UndoDepth, 5, 20, 10, W::Yes),
    I("KwNo", 0),
    I("WindowTop", 0),
    I("WindowLeft", 0),
    I("WindowWidth", 0),  // computed: DefaultWindowSize
    I("WindowHeight", 0), // computed: DefaultWindowSize
    I("WindowMaximized", 0), // 1: the window was maximised when it closed
    I("PaperDefineCount", -1, R::InRange, -1, 255, -1, W::No),
    S("PaperDefine", u"", R::Special),
    S("PaperSizeName", u"", R::Special, W::WhenReplaced),
    S("PaperSizeNumber", u"DMPAPER_A4", R::Special, W::Deleted),
    I("PaperSizeUserWidth", 0),
    I("PaperSizeUserHeight", 0),
    I("SmallMode", 0), // 1 switches reduced mode on; nothing is replaced
    ZeroOne("SmoothZoom", 1, 0),
    ZeroOne("LoadFileSetScale", 0, 0),
    ZeroOne("PutTitleKwdName", 1, 1),
    ZeroOne("LoadResize", 0, 1),
    I("LoadResizeSize", 1024, R::InRange, 100, 1500, 1024, W::Yes),
    I("KwdSaveZoom", 100, R::Clamp, 1, 400, 0, W::Yes),
    ZeroOne("CgRecompress", 1, 1),
    TAppSetting{"JpgRecompress", T::Retired, 0, {}, R::None, 0, 0, 0, W::No}, // deleted by the options dialog
    ZeroOne("UsesColorTL", 0, 0),
    ZeroOne("ShowPrinterLine", 1, 1),
    ZeroOne("AlertPushCg", 1, 1),
    ZeroOne("AddListUnknown", 0, 0),
    ZeroOne("DownLayerUpMode", 0, 0),
    I("LoadPaperPercent", 100, R::InRange, 1, 100, 100, W::Yes),
    ZeroOne("ShowToolChip", 1, 1),
    ZeroOne("WheelMode", 1, 1),
    I("MouseWheelZoom", 5, R::Clamp, 0, 999, 0, W::Yes),
    I("MouseWheelZoomShift", 1, R::Clamp, 0, 999, 0, W::Yes),
    I("MouseWheelZoomCtrl", 100, R::Clamp, 0, 999, 0, W::Yes),
    S("CgDefaultSize", u"100%", R::SizeText),
    ZeroOne("DebugPrinterAbort", 0, 0, W::No),
    ZeroOne("DiagonalMoveFixRatio", 0, 0),
    I("PreviewWidth", 110),
    I("PreviewHeight", 137),
    I("PreviewTop", 0, R::NotPastScreen, 0, 0, 10, W::WhenReplaced),  // computed default
    I("PreviewLeft", 0, R::NotPastScreen, 0, 0, 10, W::WhenReplaced), // computed default
    I("PreviewOn", 1), // 0 starts with the preview hidden; nothing is replaced
    S("DefaultFontName", u"ＭＳ Ｐゴシック"),
    I("DefaultFontHeight", -16),
    I("DefaultFontColor", 0),
    I("DefaultFontStyle", 0),
    S("LastKwwizard", u"<未指定>"),
    I("WzDiskMode", 0),
    I("WzSortMode", 0),
    S("SendFile", u""),
    I("LayerPartitionLine", 800),
};

// ASCII-only case folding; the four-iterator std::equal also requires equal lengths.
bool sameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The size is passed explicitly because a string_view need not end in a null character.
QString qKey(std::string_view key) { return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())); }

IniFile settingsFile() { return IniFile(AppFolders().SettingsFileName); }

} // namespace

std::int32_t ReadIniInteger(const QString& section, const QString& key, std::int32_t defaultValue) {
    if (AppFolders().SettingsFileName.isEmpty())
        return defaultValue;
    return settingsFile().ReadInteger(section, key, defaultValue);
}

void WriteIniInteger(const QString& section, const QString& key, std::int32_t value) {
    if (!AppFolders().SettingsFileName.isEmpty())
        settingsFile().WriteInteger(section, key, value);
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) {
    if (AppFolders().SettingsFileName.isEmpty())
        return defaultValue;
    return settingsFile().ReadString(section, key, defaultValue);
}

void WriteIniString(const QString& section, const QString& key, const QString& value) {
    if (!AppFolders().SettingsFileName.isEmpty())
        settingsFile().WriteString(section, key, value);
}

std::span<const TAppSetting> TAppSettings() { return kSettings; }

const TAppSetting* FindAppSetting(std::string_view key) {
    for (const TAppSetting& s : kSettings)
        if (sameKey(s.Key, key))
            return &s;
    // PaperDefine0 .. PaperDefine255
    constexpr std::string_view paper = "PaperDefine";
    // A suffix of one to three digits up to 255 maps to the PaperDefine row: "PaperDefine12" gives
    // n = 12, "PaperDefine007" gives 7, "PaperDefine256" gives nullptr. The recursive call finds
    // the plain row in the loop above.
    if (key.size() > paper.size() && key.size() <= paper.size() + 3 && sameKey(key.substr(0, paper.size()), paper) &&
        std::all_of(key.begin() + paper.size(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = 0;
        for (char c : key.substr(paper.size()))
            n = n * 10 + (c - '0');
        if (n <= 255)
            return FindAppSetting(paper);
    }
    return nullptr;
}

std::int32_t ApplyStartupRule(const TAppSetting& s, std::int32_t value, std::int32_t extent) {
    // Clamp never uses Else, and NotPastScreen tests only the upper side, so a negative position
    // passes. UndoMax 12 becomes 10; KwdSaveZoom 500 becomes 400.
    switch (s.Rule) {
    case R::ZeroOne:
        return value == 0 || value == 1 ? value : s.Else;
    case R::UndoDepth:
        return value == 5 || value == 10 || value == 15 || value == 20 ? value : s.Else;
    case R::InRange:
        return value >= s.Low && value <= s.High ? value : s.Else;
    case R::Clamp:
        return std::clamp(value, s.Low, s.High);
    case R::NotPastScreen:
        return value > extent ? s.Else : value;
    case R::None:
    case R::SizeText:
    case R::Special:
        break;
    }
    return value;
}

std::int32_t ReadStartupInteger(IniFile& ini, std::string_view key, std::optional<std::int32_t> defaultValue,
                                std::int32_t extent) {
    const TAppSetting* s = FindAppSetting(key);
    // Unknown, string and retired keys return the caller's default or 0 and touch nothing in the
    // file.
    if (!s || s->Type != T::Integer)
        return defaultValue.value_or(0);
    // The table's spelling of the key is used for reading and writing, whatever case the caller
    // gave.
    const QString name = qKey(s->Key);
    const std::int32_t read = ini.ReadInteger(SettingsSection, name, defaultValue.value_or(s->Default));
    const std::int32_t value = ApplyStartupRule(*s, read, extent);
    // Yes writes on every start, even unchanged; WhenReplaced only when the rule changed the
    // value; No and Deleted never write here.
    if (s->WriteBack == W::Yes || (s->WriteBack == W::WhenReplaced && value != read))
        ini.WriteInteger(SettingsSection, name, value);
    return value;
}

QString ReadStartupSizeText(const IniFile& ini) {
    const QString fallback = QStringLiteral("100%");
    const QString text = ini.ReadString(SettingsSection, QStringLiteral("CgDefaultSize"), fallback);
    // The suffix test is case-sensitive, and an empty text falls back to "100%".
    if (text.endsWith(QLatin1Char('%')) || text.endsWith(QLatin1String("dpi")))
        return text;
    return fallback;
}

QSize DefaultWindowSize(int w, int h) {
    // Screens narrower than 641 get their own full size; 641 to 740 get 640x480; up to 900 the
    // screen less 100 each way, so 800x600 gives 700x500; up to 999 get 800x600; wider get
    // 830x720.
    if (w < 641)
        return {w, h};
    if (w <= 740)
        return {640, 480};
    if (w <= 900)
        return {w - 100, h - 100};
    if (w <= 999)
        return {800, 600};
    return {830, 720};
}
