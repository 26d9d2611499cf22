/*
 * Carries the options dialog's values between the options in force, the settings file and the
 * dialog. ReadOptionValues gathers them into a TOptionValues, and WriteOptionValues stores them
 * back, bringing the zoom values into their table ranges and rewriting the PaperDefine keys. Small
 * helpers read and label the dialog's fields. TPaperListEdit holds the paper list under edit with
 * one selection index, -1 for none; its moves and adds keep the last entry last, and change and
 * delete refuse the shown paper and built-in entries.
 */
#include "app/optionrules.h"

#include "printing/paper.h"
#include "printing/printplan.h"
#include "settings/appsettings.h"
#include "support/form3.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString qKey(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// Looks the key up in the settings table; each key passed here is asserted to be listed there.
const TAppSetting& setting(std::string_view key) {
    const TAppSetting* s = FindAppSetting(key);
    Q_ASSERT(s);
    return *s;
}

// An integer key read with the table's default and brought into the table's range.
std::int32_t readInRange(const IniFile& ini, std::string_view key) {
    const TAppSetting& s = setting(key);
    return ApplyStartupRule(s, ini.ReadInteger(SettingsSection, qKey(s.Key), s.Default));
}

std::int32_t inRange(std::string_view key, std::int32_t value) {
    return ApplyStartupRule(setting(key), value);
}

void write(IniFile& ini, std::string_view key, std::int32_t value) {
    ini.WriteInteger(SettingsSection, qKey(key), value);
}

// True for empty text, so callers test emptiness first.
bool allDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Digits only, at most nine of them so that the value cannot overflow.
std::optional<std::int32_t> digitsValue(const QString& text) {
    // Nine digits reach at most 999999999, which fits an int; "0000000123" has ten characters and
    // is refused, while "000000123" gives 123.
    if (text.isEmpty() || text.size() > 9 || !allDigits(text))
        return std::nullopt;
    return text.toInt();
}

// False on empty text, so "0" and "000" are zero sizes but "" is not.
bool allZeros(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

} // namespace

TOptionValues ReadOptionValues(const TAppOptions& o, const IniFile& ini,
                               const QStringList& papers) {
    TOptionValues v;
    v.SmoothZoom = o.SmoothZoom;
    v.UsesColorTL = o.UsesColorTL;
    v.ShowPrinterLine = o.ShowPrinterLine;
    v.CgRecompress = o.CgRecompress;
    v.AlertPushCg = o.AlertPushCg;
    v.AddListUnknown = o.AddListUnknown;
    v.ShowToolChip = o.ShowToolChip;
    v.DiagonalMoveFixRatio = o.DiagonalMoveFixRatio;
    v.WheelMode = o.WheelMode;
    // The zoom values come from the file through the range rule, not from the options in force.
    v.MouseWheelZoom = readInRange(ini, "MouseWheelZoom");
    v.MouseWheelZoomShift = readInRange(ini, "MouseWheelZoomShift");
    v.MouseWheelZoomCtrl = readInRange(ini, "MouseWheelZoomCtrl");
    v.KwdSaveZoom = readInRange(ini, "KwdSaveZoom");
    v.CgDefaultSize = o.CgDefaultSize;
    const TAppSetting& name = setting("DefaultFontName");
    // When the key is absent, the name is the table entry's text.
    v.DefaultFont.Name = ini.ReadString(SettingsSection, qKey(name.Key),
                                        QString::fromStdU16String(std::u16string(name.Text)));
    v.DefaultFont.Height = readInRange(ini, "DefaultFontHeight");
    v.DefaultFont.Color = std::uint32_t(readInRange(ini, "DefaultFontColor"));
    v.DefaultFont.Style = std::uint8_t(readInRange(ini, "DefaultFontStyle"));
    v.UndoMax = o.UndoMax;
    v.Papers = papers;
    return v;
}

TOptionsApplied WriteOptionValues(const TOptionValues& v, TAppOptions& o, IniFile& ini,
                                  const QString& shownPaper) {
    TOptionsApplied applied;
    // Both flags compare against o before the writes below overwrite it.
    applied.RebuildBackground = v.ShowPrinterLine != o.ShowPrinterLine;
    applied.SmoothZoomChanged = v.SmoothZoom != o.SmoothZoom;

    write(ini, "SmoothZoom", o.SmoothZoom = v.SmoothZoom);
    write(ini, "UsesColorTL", o.UsesColorTL = v.UsesColorTL);
    write(ini, "ShowPrinterLine", o.ShowPrinterLine = v.ShowPrinterLine);
    // Takes effect at the next start: the value in force stays.
    write(ini, "CgRecompress", v.CgRecompress);
    ini.DeleteKey(SettingsSection, QStringLiteral("JpgRecompress"));
    write(ini, "AlertPushCg", o.AlertPushCg = v.AlertPushCg);
    write(ini, "AddListUnknown", o.AddListUnknown = v.AddListUnknown);
    write(ini, "ShowToolChip", o.ShowToolChip = v.ShowToolChip);
    write(ini, "DiagonalMoveFixRatio", o.DiagonalMoveFixRatio = v.DiagonalMoveFixRatio);
    write(ini, "WheelMode", o.WheelMode = v.WheelMode);
    write(ini, "MouseWheelZoom", o.MouseWheelZoom = inRange("MouseWheelZoom", v.MouseWheelZoom));
    write(ini, "MouseWheelZoomShift",
          o.MouseWheelZoomShift = inRange("MouseWheelZoomShift", v.MouseWheelZoomShift));
    write(ini, "MouseWheelZoomCtrl",
          o.MouseWheelZoomCtrl = inRange("MouseWheelZoomCtrl", v.MouseWheelZoomCtrl));
    o.CgDefaultSize = v.CgDefaultSize;
    ini.WriteString(SettingsSection, QStringLiteral("CgDefaultSize"), v.CgDefaultSize);
    // The default font is written without a range rule, unlike the zoom values.
    ini.WriteString(SettingsSection, QStringLiteral("DefaultFontName"), v.DefaultFont.Name);
    write(ini, "DefaultFontHeight", v.DefaultFont.Height);
    write(ini, "DefaultFontColor", std::int32_t(v.DefaultFont.Color));
    write(ini, "DefaultFontStyle", v.DefaultFont.Style);
    // Takes effect at the next start: the undo menus are built once.
    write(ini, "UndoMax", v.UndoMax);
    write(ini, "KwdSaveZoom", o.KwdSaveZoom = inRange("KwdSaveZoom", v.KwdSaveZoom));

    // Every PaperDefine0..255 goes; only those present are looked for, since each delete
    // reads the whole file again.
    QStringList paperKeys;
    // Key names are matched case-insensitively against what the section holds.
    for (int k = 0; k < MaxPaperEntries; ++k)
        paperKeys << QStringLiteral("PaperDefine%1").arg(k);
    for (const QString& key : ini.ReadSection(SettingsSection))
        if (paperKeys.contains(key, Qt::CaseInsensitive))
            ini.DeleteKey(SettingsSection, key);
    const qsizetype count = std::min<qsizetype>(v.Papers.size(), MaxPaperEntries);
    for (qsizetype k = 0; k < count; ++k)
        ini.WriteString(SettingsSection, QStringLiteral("PaperDefine%1").arg(k), v.Papers[k]);
    // The stored count is the last index: three papers write PaperDefine0..2 and 2 here, and an
    // empty list writes -1.
    write(ini, "PaperDefineCount", std::int32_t(count - 1));

    applied.SelectPaper = shownPaper;
    // A shown paper missing from the written list gets its size kept as the user-defined size when
    // it parses to positive sides, and the user-defined entry is selected instead.
    if (!shownPaper.isEmpty() && !v.Papers.mid(0, count).contains(shownPaper)) {
        const TPaper paper = ParsePaperEntry(shownPaper);
        if (paper.Width > 0 && paper.Height > 0) {
            write(ini, "PaperSizeUserWidth", paper.Width);
            write(ini, "PaperSizeUserHeight", paper.Height);
        }
        applied.SelectPaper = UserPaperEntry;
        applied.PaperReplaced = true;
    }
    return applied;
}

// Anything but one to nine digits keeps previous: "abc" with previous 5 gives 5. Accepted numbers
// are brought into MouseWheelZoom's range.
std::int32_t WheelStepValue(const QString& text, std::int32_t previous) {
    const std::optional<std::int32_t> value = digitsValue(text);
    return value ? inRange("MouseWheelZoom", *value) : previous;
}

// 0x08 is backspace, which the wheel fields must let through.
bool IsWheelStepKey(QChar key) {
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(0x08);
}

int SaveZoomMaximum() {
    return setting("KwdSaveZoom").High;
}

QString SaveZoomLabel(int position) {
    // A position of 0 or below is labelled "1%".
    return QString::number(std::max(position, 1)) + QLatin1Char('%');
}

std::int32_t SaveZoomFromLabel(const QString& label) {
    QString number = label;
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    // "150%" gives 150 before the range rule; a label without a digit number takes the table's
    // default.
    return inRange("KwdSaveZoom", digitsValue(number).value_or(setting("KwdSaveZoom").Default));
}

const QStringList& UndoMaxItems() {
    static const QStringList items{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                                   QStringLiteral("20")};
    return items;
}

TDefaultSizeChoice ChooseDefaultSize(const QString& text) {
    if (text == UnevenSizeText)
        return {TDefaultSizeChoice::Refuse, UnevenDefaultMessage};
    if (text == FreeSizeText)
        return {TDefaultSizeChoice::AskFree, {}};
    // The list also holds the layers' sizes, which a page may bring from anywhere.
    if (!SizeTextTakeable(text))
        return {TDefaultSizeChoice::Refuse, UntakeableDefaultMessage(text)};
    // The empty choice accepts the text as it stands.
    return {};
}

QString FreeDefaultStart(const QString& previousDefault) {
    const std::optional<std::int32_t> number = SizeTextNumber(previousDefault);
    // The previous default's number starts the free-size field, or it starts empty when there is
    // none.
    return number ? QString::number(*number) : QString();
}

QString DefaultFontCaption(const TFontAttrs& font, int dotsPerInch) {
    const std::int32_t points =
        std::abs(MulDiv(font.Height, 72, dotsPerInch > 0 ? dotsPerInch : 96));
    return font.Name + QStringLiteral("：サイズ") + QString::number(points) + QLatin1Char(' ');
}

// ---------------------------------------------------------------------------------------
// Paper entries

TPaperInput PaperEntryFromFields(const QString& name, const QString& width, const QString& height) {
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {{}, NoPaperNameMessage};
    if (width.isEmpty() || height.isEmpty())
        return {{}, NoPaperSizeMessage};
    // Zeros are tested before the digit test, so "00" reports a zero size while "0a" reports a
    // missing size.
    if (allZeros(width) || allZeros(height))
        return {{}, ZeroPaperSizeMessage};
    if (!allDigits(width) || !allDigits(height))
        return {{}, NoPaperSizeMessage};
    const std::optional<std::int32_t> w = ParseUserPaperMillimetres(width),
                                      h = ParseUserPaperMillimetres(height);
    if (!w || !h)
        return {{}, PaperTooLargeMessage};
    // The entry is the trimmed name, a blank, then the parsed width and height joined by x and
    // followed by mm.
    return {n + QLatin1Char(' ') + QString::number(*w) + QLatin1Char('x') + QString::number(*h) +
                QStringLiteral("mm"),
            {}};
}

TPaperFields PaperFieldsOf(const QString& entry) {
    const TPaper paper = ParsePaperEntry(entry);
    // A side below 0 leaves its field empty.
    const auto side = [](int mm) { return mm >= 0 ? QString::number(mm) : QString(); };
    return {paper.Name, side(paper.Width), side(paper.Height)};
}

TPaperListEdit::TPaperListEdit(QStringList entries, QString shownPaper)
    : entries_(std::move(entries)), shownPaper_(std::move(shownPaper)) {}

void TPaperListEdit::Select(int index) {
    // An index outside the list clears the selection.
    selected_ = index >= 0 && index < entries_.size() ? index : -1;
}

TPaperListEdit::TButtons TPaperListEdit::Buttons() const {
    if (selected_ < 0)
        return {};
    const int last = int(entries_.size()) - 1;
    // The last entry cannot move, and the one before it cannot move down onto it; with five
    // entries and index 3 selected, Up stays on and Down goes off. The other two buttons stay on
    // for any selection.
    TButtons b{true, true, true, true};
    if (selected_ == last)
        b.Up = b.Down = false;
    if (selected_ == last - 1)
        b.Down = false;
    if (selected_ == 0)
        b.Up = false;
    return b;
}

bool TPaperListEdit::MoveUp() {
    // Refuses the first entry and the last one, which stays last.
    if (selected_ <= 0 || selected_ >= entries_.size() - 1)
        return false;
    entries_.swapItemsAt(selected_, selected_ - 1);
    --selected_;
    return true;
}

bool TPaperListEdit::MoveDown() {
    // Refuses the last two entries; with a single entry size - 2 is -1, so index 0 is refused.
    if (selected_ < 0 || selected_ >= entries_.size() - 2)
        return false;
    entries_.swapItemsAt(selected_, selected_ + 1);
    ++selected_;
    return true;
}

void TPaperListEdit::Reset() {
    // Drops every added entry and the selection.
    entries_ = BuiltInPaperList();
    selected_ = -1;
}

TPaperListEdit::TCheck TPaperListEdit::CheckAdd() const {
    if (entries_.size() >= MaxPaperEntries)
        return {false, TooManyPapersMessage};
    return {true, {}};
}

void TPaperListEdit::Add(const QString& entry) {
    if (entries_.size() >= MaxPaperEntries)
        return;
    const int last = int(entries_.size()) - 1;
    // Inserts after the selection but never after the last entry: with five entries, selection 1
    // inserts at 2, while no selection or selection 4 inserts at 4, before the last.
    const int at = selected_ < 0 || selected_ >= last ? std::max(last, 0) : selected_ + 1;
    entries_.insert(at, entry);
    selected_ = at;
}

TPaperListEdit::TCheck TPaperListEdit::Protection(const QString& shownMessage,
                                                  const QString& builtInMessage) const {
    if (selected_ < 0)
        return {};
    const QString& entry = entries_[selected_];
    // The shown paper is tested first, so its message wins even for a built-in entry.
    if (entry == shownPaper_)
        return {false, shownMessage};
    if (BuiltInPaperList().contains(entry))
        return {false, builtInMessage};
    return {true, {}};
}

TPaperListEdit::TCheck TPaperListEdit::CheckChange() const {
    return Protection(ShownPaperChangeMessage, BuiltInPaperChangeMessage);
}

void TPaperListEdit::ReplaceSelected(const QString& entry) {
    // Does nothing when CheckChange refuses, so a refusal is only reported by CheckChange itself.
    if (CheckChange().Allowed)
        entries_[selected_] = entry;
}

TPaperListEdit::TCheck TPaperListEdit::DeleteSelected() {
    const TCheck check = Protection(ShownPaperDeleteMessage, BuiltInPaperDeleteMessage);
    if (!check.Allowed)
        return check;
    entries_.removeAt(selected_);
    // The selection moves to the entry before the deleted one: deleting index 3 selects 2, and
    // deleting index 0 stays at 0.
    selected_ = std::max(selected_ - 1, 0);
    return check;
}
