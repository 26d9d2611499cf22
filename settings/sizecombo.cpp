/*
 * Turns the size and position lists' choices into numbers for the main window. PlacedSizeText
 * reads a placed image back into a size text. FreeEntrySizeText and SizeChoice turn a typed or
 * picked text into a placed size, checked against PrintSizeTooLarge. PositionedBounds and
 * FitSizeText place the working element on the printable area. Every function works only on its
 * arguments, and the unit conversions and size-text parsing come from sizetext, so a percent and
 * its dpi agree with what the size list shows.
 */
#include "settings/sizecombo.h"

#include <algorithm>
#include <climits>

// Built once on the first call and returned by reference: six items, in the same order as the six
// values of TPositionChoice.
const QStringList& PositionListItems() {
    static const QStringList items{QStringLiteral("自由座標"), QStringLiteral("左上"), QStringLiteral("右上"),
                                   QStringLiteral("上部の中央"), QStringLiteral("用紙の中央"),
                                   QStringLiteral("全画面表示")};
    return items;
}

// Each direction's percent is the placed side brought back to page pixels (truncated), divided by
// the source side, times 100, then truncated again. For example, image1W 300 at viewScale 0.5 over
// a source 400 wide gives 600 / 400 * 100 = 150. A one-pixel difference between the directions can
// give two percents, and then the text is uneven.
QString PlacedSizeText(int image1W, int image1H, int sourceW, int sourceH, Real viewScale, TSizeUnits units) {
    if (sourceW <= 0 || sourceH <= 0 || !(viewScale > 0))
        return UnevenSizeText;
    const std::int32_t pw = Trunc(Trunc(image1W / viewScale) / static_cast<Real>(sourceW) * 100);
    const std::int32_t ph = Trunc(Trunc(image1H / viewScale) / static_cast<Real>(sourceH) * 100);
    if (pw != ph)
        return UnevenSizeText;
    if (units == TSizeUnits::Percent)
        return QString::number(pw) + QLatin1Char('%');
    // The dpi comes from the real percent before truncation, so a fraction of a percent still
    // counts. A placement of zero width gives 0 % in percent units and the uneven text in dpi
    // units.
    const auto dpi = RealPercentToDpi(image1W / viewScale / sourceW * 100);
    return dpi ? QString::number(*dpi) + QStringLiteral("dpi") : UnevenSizeText;
}

// Reading stops at the first non-digit after an optional sign, so "12abc" gives 12, and "abc" or a
// bare "-" give 0. Each digit caps the 64-bit value at 2^31 so a long run cannot overflow it;
// after the sign is applied, the clamp turns +2^31 into INT32_MAX and leaves -2^31 as INT32_MIN.
std::int32_t LeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    std::int64_t value = 0;
    bool any = false;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
        any = true;
        value = std::min<std::int64_t>(value * 10 + (t[i].unicode() - '0'), std::int64_t(1) << 31);
    }
    if (!any)
        return 0;
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Percent texts are range-checked here; dpi texts go through SizeTextTakeable, which converts them
// to percent first. Text with no leading number reads as 0 and is refused in both units.
std::optional<QString> FreeEntrySizeText(const QString& entered, TSizeUnits units) {
    const std::int32_t n = LeadingInteger(entered);
    if (units == TSizeUnits::Percent) {
        if (n < 1 || n > 999)
            return std::nullopt;
        return QString::number(n) + QLatin1Char('%');
    }
    const QString text = QString::number(n) + QStringLiteral("dpi");
    if (!SizeTextTakeable(text))
        return std::nullopt;
    return text;
}

QString FreeEntryPrompt(TSizeUnits units) {
    return units == TSizeUnits::Dpi ? QStringLiteral("DPIで入力して下さい。")
                                    : QStringLiteral("1～999の範囲で入力して下さい。(%で指定)");
}

// Works in Real and truncates to 64 bits, so a side times a large percent cannot overflow: a
// source 5000 wide at 999 % gives 49950, which is then compared with the limit for its kind.
bool PrintSizeTooLarge(int sourceW, int sourceH, std::int32_t percent, bool transparentSource) {
    const std::int32_t limit = transparentSource ? MaxTransparentPrintedSide : MaxPrintedSide;
    return Trunc64(sourceW * static_cast<Real>(percent) / 100) > limit ||
           Trunc64(sourceH * static_cast<Real>(percent) / 100) > limit;
}

QString FreeEntryDefault(const QString& sizeText) {
    if (sizeText.endsWith(QLatin1Char('%')))
        return sizeText.chopped(1);
    if (sizeText.endsWith(QLatin1String("dpi")))
        return sizeText.chopped(3);
    return sizeText;
}

// A dpi text yields two percents: the whole one, p, for the size-limit test, and the real one for
// the placed size. For example, 64dpi tests at 150 % and places at 150.00048 %, so a source 400
// wide at viewScale 1 becomes 600.
TSizeChoiceResult SizeChoice(const QString& text, int sourceW, int sourceH, Real viewScale, bool transparentSource) {
    TSizeChoiceResult result;
    const TSizeKind kind = SizeTextKind(text);
    const auto number = SizeTextNumber(text);
    // A missing, zero or negative number, a text that is neither percent nor dpi (such as the
    // uneven or free entry), or an empty source leaves the result Ignored with a zero size.
    if (kind == TSizeKind::None || !number || *number <= 0 || sourceW <= 0 || sourceH <= 0)
        return result;
    Real factor = 0; // the real percent of the placed size
    std::int32_t p = 0;
    if (kind == TSizeKind::Percent) {
        p = *number;
        factor = p;
    } else {
        const auto whole = DpiToPercent(*number);
        const auto real = DpiToRealPercent(*number);
        if (!whole || !real)
            return result;
        p = *whole;
        factor = *real;
    }
    if (PrintSizeTooLarge(sourceW, sourceH, p, transparentSource)) {
        result.Result = TSizeChoiceResult::TooLarge;
        return result;
    }
    result.Result = TSizeChoiceResult::Apply;
    // The placed size is at the view scale: a source 400 wide at 150 % and viewScale 0.5 gives
    // 300.
    result.Width = Trunc(sourceW * factor / 100 * viewScale);
    result.Height = Trunc(sourceH * factor / 100 * viewScale);
    return result;
}

// The first five choices move only the top-left and keep the size. Centring truncates, so an odd
// difference leaves the extra pixel to the right or below: s 101 wide with bounds 50 wide gives a
// left edge of 25 + s.left().
QRect PositionedBounds(TPositionChoice choice, const QRect& s, const QRect& bounds, QSize content) {
    QRect r = bounds;
    const auto centreLeft = [&](int width) { return Trunc(s.width() / 2.0L - width / 2.0L) + s.left(); };
    switch (choice) {
    case TPositionChoice::Free:
        break;
    case TPositionChoice::TopLeft:
        r.moveTo(s.left(), s.top());
        break;
    case TPositionChoice::TopRight:
        r.moveTo(s.left() + s.width() - bounds.width(), s.top());
        break;
    case TPositionChoice::TopCentre:
        r.moveTo(centreLeft(bounds.width()), s.top());
        break;
    case TPositionChoice::PaperCentre:
        r.moveTo(centreLeft(bounds.width()), Trunc(s.height() / 2.0L - bounds.height() / 2.0L) + s.top());
        break;
    case TPositionChoice::Fit: {
        const Real w = content.width(), h = content.height();
        // A content with no width or height leaves the bounds unchanged rather than dividing by
        // zero.
        if (!(w > 0) || !(h > 0))
            break;
        int W = 0, H = 0;
        // A landscape content fills the width first, a portrait or square one the height; if the
        // other side then overflows, it is pinned and the first side is scaled back. For example,
        // content 400x300 on s 200x100 gives 200x150, which is too tall, so the result is 100 high
        // and 133 wide.
        if (h < w) {
            W = s.width();
            H = Trunc(s.width() / w * h);
            if (H > s.height()) {
                H = s.height();
                W = Trunc(s.height() / h * w);
            }
        } else {
            H = s.height();
            W = Trunc(s.height() / h * w);
            if (W > s.width()) {
                W = s.width();
                H = Trunc(s.width() / w * h);
            }
        }
        // The fitted rectangle is centred on s with the same truncation as the other centred
        // choices.
        r = QRect(Trunc(s.width() / 2.0L - W / 2.0L) + s.left(), Trunc(s.height() / 2.0L - H / 2.0L) + s.top(), W, H);
        break;
    }
    }
    return r;
}

// Only the width is used, since the fit keeps the aspect: placedW 133 at viewScale 1 for a source
// 400 wide gives 33 %. A result under 1 % has no size text and shows as uneven.
QString FitSizeText(int placedW, int sourceW, Real viewScale, TSizeUnits units) {
    if (sourceW <= 0 || !(viewScale > 0))
        return UnevenSizeText;
    const std::int32_t p = Trunc(placedW / static_cast<Real>(sourceW) * 100 / viewScale);
    if (p <= 0)
        return UnevenSizeText;
    return SizeTextForPercent(p, units);
}
