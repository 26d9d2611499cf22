/*
 * Converts print sizes between percent and dpi, reads and orders the size texts of the lists, and
 * picks the print percent of a newly opened image. Every conversion rounds through asDouble at the
 * same step, so the same dpi always lands on the same percent. The nullopt answers for 0 or below
 * carry through ConvertSizeText and SizeTextForPercent as the uneven text. The takeable range ties
 * size texts to MaxPlacedLength.
 */
#include "sizetext.h"

#include "platform/numeric.h"
#include "settings/layerlimits.h"

namespace {

// Some intermediates are held as a Double (double), not in extended precision: rounded
// there on purpose, so that a percent or dpi comes out as settings and pages hold it.
Real asDouble(Real value) { return static_cast<double>(value); }

// The suffix is dropped by length only, one character for percent and three for dpi; the
// characters themselves are not checked.
QString withoutSuffix(const QString& text, TSizeKind kind) {
    switch (kind) {
    case TSizeKind::Percent:
        return text.left(text.size() - 1);
    case TSizeKind::Dpi:
        return text.left(text.size() - 3);
    case TSizeKind::None:
        break;
    }
    return text;
}

// Unreadable numbers count as 0, so the uneven and free entries read as 0 and stay ahead of every
// positive preset in InsertSizeText.
std::int32_t valueOf(const QString& text, TSizeKind kind) {
    return StrToIntDef(withoutSuffix(text, kind), 0);
}

} // namespace

// For 96 dpi: 96 / 96 * 96 = 96, times 1.04167 is 100.0003, and adding 0.5 then truncating gives
// 100. The same steps turn 64 dpi into 144 and then 150.
std::optional<std::int32_t> DpiToPercent(std::int32_t dpi) {
    if (dpi <= 0)
        return std::nullopt;
    return TryTrunc(asDouble(96.0L / dpi * 96) * 1.04167L + 0.5L);
}

std::optional<long double> DpiToRealPercent(std::int32_t dpi) {
    if (dpi <= 0)
        return std::nullopt;
    return asDouble(96.0L / dpi * 96) * 1.04167L;
}

// The inverse: 150 % gives 10000 / 150 = 66.67, times 0.96 is 64.00003, and adding 0.5 then
// truncating gives 64.
std::optional<std::int32_t> RealPercentToDpi(long double percent) {
    if (!(percent > 0))
        return std::nullopt;
    return TryTrunc(asDouble(100.0L / percent * 100) * 0.96L + 0.5L);
}

std::optional<std::int32_t> PercentToDpi(std::int32_t percent) {
    if (percent <= 0)
        return std::nullopt;
    return RealPercentToDpi(percent);
}

QStringList SizeListItems(TSizeUnits units) {
    if (units == TSizeUnits::Dpi)
        return {UnevenSizeText, FreeSizeText, "24dpi", "48dpi", "64dpi", "96dpi", "128dpi", "192dpi",
                "240dpi", "300dpi", "360dpi", "600dpi", "1200dpi"};
    return {UnevenSizeText, FreeSizeText, "8%", "16%", "25%", "50%", "75%", "100%",
            "150%", "200%", "300%", "400%", "600%"};
}

// Only the last character decides, so any text ending in "i" counts as dpi, and withoutSuffix then
// strips three characters from it.
TSizeKind SizeTextKind(const QString& text) {
    if (text.endsWith(QLatin1Char('%')))
        return TSizeKind::Percent;
    if (text.endsWith(QLatin1Char('i')))
        return TSizeKind::Dpi;
    return TSizeKind::None;
}

std::optional<std::int32_t> SizeTextNumber(const QString& text) {
    const TSizeKind kind = SizeTextKind(text);
    if (kind == TSizeKind::None)
        return std::nullopt;
    return TryStrToInt(withoutSuffix(text, kind));
}

// The scan runs from the end, so the text lands after the last item of smaller value. For example,
// with "----", the free entry, "8%", "16%", "25%" and "20%" to insert, the scan stops at "16%" and
// inserts at index 4.
int InsertSizeText(QStringList& items, const QString& text) {
    if (text == UnevenSizeText)
        return -1;
    const TSizeKind kind = SizeTextKind(text);
    const std::int32_t value = valueOf(text, kind);
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const std::int32_t itemValue = valueOf(items[i], kind);
        if (itemValue == value)
            return items[i] == text ? static_cast<int>(i) : static_cast<int>(items.indexOf(text));
        if (itemValue < value) {
            items.insert(i + 1, text);
            return static_cast<int>(i + 1);
        }
    }
    // Reached when no item's value is at most the text's, for example for a negative value.
    items.prepend(text);
    return 0;
}

// A text counts as dpi by not ending in "%". So in Dpi units "----" comes back unchanged, and in
// Percent units it reads no number and comes back as "----" again.
QString ConvertSizeText(const QString& text, TSizeUnits units) {
    const bool isPercent = text.endsWith(QLatin1Char('%'));
    if ((units == TSizeUnits::Percent) == isPercent)
        return text;
    const auto number = TryStrToInt(withoutSuffix(text, isPercent ? TSizeKind::Percent : TSizeKind::Dpi));
    if (!number)
        return UnevenSizeText;
    const auto converted = isPercent ? PercentToDpi(*number) : DpiToPercent(*number);
    if (!converted)
        return UnevenSizeText;
    return QString::number(*converted) + (isPercent ? QStringLiteral("dpi") : QStringLiteral("%"));
}

// A one-pixel picture at MaxPlacedLength * 100 + 99 % still truncates to MaxPlacedLength pixels;
// the static_assert keeps that product within 32 bits.
const std::int32_t MaxTakeablePercent = MaxPlacedLength * 100 + 99;
static_assert(std::int64_t(MaxPlacedLength) * 100 + 99 <= INT32_MAX);

bool SizeTextTakeable(const QString& text) {
    const std::optional<std::int32_t> number = SizeTextNumber(text);
    if (!number || *number <= 0)
        return false;
    if (SizeTextKind(text) == TSizeKind::Percent)
        return *number <= MaxTakeablePercent;
    // A dpi is takeable when its whole percent is in range; a dpi large enough to round to 0 % is
    // refused.
    const std::optional<std::int32_t> percent = DpiToPercent(*number);
    return percent && *percent >= 1 && *percent <= MaxTakeablePercent;
}

QString SizeTextForPercent(std::int32_t percent, TSizeUnits units) {
    if (units == TSizeUnits::Percent)
        return QString::number(percent) + QLatin1Char('%');
    const auto dpi = PercentToDpi(percent);
    return dpi ? QString::number(*dpi) + QStringLiteral("dpi") : UnevenSizeText;
}

// The default size's percent scales the image first. LoadResize then caps the longer side at
// LoadResizeSize, and each side in turn is cut to LoadPaperPercent of the printable area at page
// scale; every cut keeps the aspect by scaling the other side.
std::int32_t GetInitialPercent(const TInitialSizeInput& in) {
    if (in.Width <= 0 || in.Height <= 0 || !(in.ViewScale > 0))
        return 100;
    const Real aw = Trunc(in.PrintableWidth / in.ViewScale);
    const Real ah = Trunc(in.PrintableHeight / in.ViewScale);

    std::int32_t e = 100;
    if (auto n = SizeTextNumber(in.DefaultSize); n && *n > 0)
        e = SizeTextKind(in.DefaultSize) == TSizeKind::Dpi ? DpiToPercent(*n).value_or(100) : *n;

    // In 64 bits: a wide picture at a large default passes 32 bits before it is fitted
    // to the paper (a row of 30 million pixels at 1 dpi, 9600 %).
    const std::int64_t g3 = Trunc64(static_cast<Real>(std::int64_t(in.Width) * e) / 100);
    const std::int64_t h3 = Trunc64(static_cast<Real>(std::int64_t(in.Height) * e) / 100);
    if (g3 <= 0 || h3 <= 0)
        return 100;
    std::int64_t o = g3, h = h3;
    const std::int32_t limit = in.LoadResizeSize;
    // For example, a 4000x3000 image at 100 % with LoadResizeSize 1024 becomes 1024 x 768.
    if (in.LoadResize && (g3 > limit || h3 > limit)) {
        if (h3 < g3) {
            o = limit;
            h = Trunc64(static_cast<Real>(limit) / g3 * h3);
        } else {
            h = limit;
            o = Trunc64(static_cast<Real>(limit) / h3 * g3);
        }
    }

    const Real t = aw * (in.LoadPaperPercent / 100.0L);
    const Real u = ah * (in.LoadPaperPercent / 100.0L);
    // The width is fitted before the height, and the height test sees the already reduced h, so
    // both sides end inside the area.
    if (o > t) {
        o = Trunc64(t);
        h = Trunc64(static_cast<Real>(o) / g3 * h3);
    }
    if (h > u) {
        h = Trunc64(u);
        o = Trunc64(static_cast<Real>(h) / h3 * g3);
    }
    // The result is the final width over the original width: 1024 of 4000 gives 25.6, truncated to
    // 25.
    return TryTrunc(static_cast<Real>(o) / in.Width * 100).value_or(100);
}
