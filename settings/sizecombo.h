#pragma once
// The arithmetic behind the size list ComboBox1 and the position list ComboBox2: the
// size text of a placed image, a size chosen from the list or typed into the free entry,
// and the places on the printable area. The main window's handlers apply the results.

#include "platform/numeric.h"
#include "settings/layerlimits.h"
#include "settings/sizetext.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// "自由座標", "左上", "右上", "上部の中央", "用紙の中央", "全画面表示".
const QStringList& PositionListItems();
enum class TPositionChoice { Free = 0, TopLeft, TopRight, TopCentre, PaperCentre, Fit };

// The size text of an image of source w x h placed image1W x image1H at the view scale:
// "<p>%" or "<dpi>dpi" when both directions print at the same whole percent, "----"
// otherwise (and for an empty source).
QString PlacedSizeText(int image1W, int image1H, int sourceW, int sourceH, Real viewScale, TSizeUnits units);

inline const QString SizeRangeMessage = QStringLiteral("1から999の範囲で指定して下さい。");
inline const QString ImageTooLargeMessage = QStringLiteral("イメージサイズが大きすぎます。");

// The integer an input box's text starts with (sign and digits); 0 when none.
std::int32_t LeadingInteger(const QString& text);

// The free entry "自由": the size text for what was typed, or nullopt when it is refused
// with SizeRangeMessage: percent outside 1..999, dots per inch that no picture can take
// (SizeTextTakeable: 0 or below, or so many that the print size would be below one
// percent).
std::optional<QString> FreeEntrySizeText(const QString& entered, TSizeUnits units);

// The input box of the free entry.
QString FreeEntryPrompt(TSizeUnits units);
// The input box's default: the size text without its "%" or "dpi"; a text of neither
// kind, such as "----", as it is. Empty (the entry is refused) only for an empty text.
QString FreeEntryDefault(const QString& sizeText);
inline const QString FreeEntryTitle = QStringLiteral("印刷倍率の設定");

// Whether a source of w x h printed at percent passes MaxPrintedSide (MaxTransparentPrintedSide
// for a metafile, PNG or GIF source, drawn with its transparency) on either side.
bool PrintSizeTooLarge(int sourceW, int sourceH, std::int32_t percent, bool transparentSource);

struct TSizeChoiceResult {
    enum Kind { Ignored, TooLarge, Apply } Result = Ignored;
    int Width = 0, Height = 0; // the new placed size (Apply)
};
// The placed size for a size text picked for a source of w x h: too large when the
// printed picture would pass PrintSizeTooLarge's limits; ignored for "----", "自由" and
// texts without a usable number.
TSizeChoiceResult SizeChoice(const QString& text, int sourceW, int sourceH, Real viewScale, bool transparentSource);

// The working element's bounds after a choice of the position list on the printable area
// s. content: the size fitted by "全画面表示" (the source for an image, the text box for a
// text, the view for a figure); a content of no size leaves the bounds as they are.
QRect PositionedBounds(TPositionChoice choice, const QRect& s, const QRect& bounds, QSize content);

// The size text after "全画面表示" placed an image of source width sourceW placedW wide.
QString FitSizeText(int placedW, int sourceW, Real viewScale, TSizeUnits units);
