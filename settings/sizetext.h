#pragma once
// Print sizes as text ("<n>%", "<n>dpi", "----", and "自由" in the lists), the four
// conversions between the units, the size list's items and the print size of a newly
// opened image. 100 % prints one source pixel per page pixel, that is at 96 dpi.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

using TSizeText = QString;

inline const QString UnevenSizeText = QStringLiteral("----");
inline const QString FreeSizeText = QStringLiteral("自由");

enum class TSizeUnits { Percent = 0, Dpi = 1 }; // the setting CgScale

// Each answers nullopt for a value of 0 or below (a size text can come from a file or
// the user), instead of dividing by zero.
std::optional<std::int32_t> DpiToPercent(std::int32_t dpi);
std::optional<long double> DpiToRealPercent(std::int32_t dpi);
std::optional<std::int32_t> PercentToDpi(std::int32_t percent);
std::optional<std::int32_t> RealPercentToDpi(long double percent);

// "----", "自由" and the eleven presets of the unit.
QStringList SizeListItems(TSizeUnits units);

enum class TSizeKind { None, Percent, Dpi };
// By the last character: "%" percent, "i" dpi; anything else neither.
TSizeKind SizeTextKind(const QString& text);
// The number before the suffix; nullopt when it is not a whole number.
std::optional<std::int32_t> SizeTextNumber(const QString& text);

// Inserts a size text into a list in numeric order: after the last item of smaller
// value, nothing when an item of equal value is there, first when none is smaller;
// "----" never. Returns the index of the text in the list afterwards, -1 when not there.
int InsertSizeText(QStringList& items, const QString& text);

// A layer's size text in the other unit converted to units; a text whose number
// cannot be read (or is 0 or below) becomes "----". Texts already in units stay.
QString ConvertSizeText(const QString& text, TSizeUnits units);

// The largest whole percent an element can be placed at: a picture of one pixel then
// reaches the longest side an element may have (MaxPlacedLength).
extern const std::int32_t MaxTakeablePercent;
// Whether a picture can take the size text: a whole percent from 1 to MaxTakeablePercent,
// or a whole dpi from 1 up to the last whose whole percent is still 1 (19200 dpi). Below
// (0 %), no picture shows; above, not even one pixel can be placed. Every size the
// size list gives a layer lies within (a placed side never passes MaxPlacedLength).
bool SizeTextTakeable(const QString& text);

// The size text in units of a whole percent ("150%" or PercentToDpi -> "64dpi").
QString SizeTextForPercent(std::int32_t percent, TSizeUnits units);

struct TInitialSizeInput {
    std::int32_t Width = 0, Height = 0;      // the new image's pixels
    std::int32_t PrintableWidth = 0;         // the printable area at the view scale
    std::int32_t PrintableHeight = 0;
    long double ViewScale = 1;
    QString DefaultSize = QStringLiteral("100%"); // CgDefaultSize, in the units in force
    bool LoadResize = false;
    std::int32_t LoadResizeSize = 1024;
    std::int32_t LoadPaperPercent = 100;
};
// The print percent of a newly opened image: the default size, reduced so neither side
// passes LoadResizeSize (when LoadResize is on) and to fit LoadPaperPercent percent of
// the printable area, keeping the aspect. 100 for a zero width or height.
std::int32_t GetInitialPercent(const TInitialSizeInput& in);
