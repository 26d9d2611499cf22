/*
 * Converts long double reals to 32- and 64-bit integers by truncation or half-to-even rounding,
 * and parses integer text. Each Try form returns nullopt for NaN, infinities or out-of-range
 * values. The throwing forms call the Try form or fitting, then raise EInvalidOp with the value
 * through one shared helper.
 */
#include "numeric.h"

#include "errors.h"

#include <QString>
#include <cfenv>
#include <cmath>

namespace {

// Range check on a value that is already whole. Infinities fail one of the two comparisons, so
// only NaN needs its own test. Example for int32: 2147483647.9 truncates to 2147483647 and fits,
// while rounding it gives 2147483648, which fails.
template <typename Int> std::optional<Int> fitting(Real whole) {
    if (std::isnan(whole))
        return std::nullopt;
    // Compare as reals: both limits are exactly representable with a 64-bit mantissa.
    if (whole < static_cast<Real>(std::numeric_limits<Int>::min()) ||
        whole > static_cast<Real>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(whole);
}

Real roundHalfEven(Real value) {
    // nearbyintl follows the current rounding mode, which the program never changes
    // from round-to-nearest-even; set it explicitly in case a library did.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const Real r = std::nearbyintl(value);
    std::fesetround(saved);
    return r;
}

[[noreturn]] void invalid(Real value) {
    throw EInvalidOp(QStringLiteral("数値の計算でエラーが発生しました(%1)。")
                         .arg(static_cast<double>(value)));
}

} // namespace

std::optional<std::int32_t> TryTrunc(Real value) { return fitting<std::int32_t>(std::truncl(value)); }

std::int32_t Trunc(Real value) {
    if (auto v = TryTrunc(value))
        return *v;
    invalid(value);
}

std::int64_t Trunc64(Real value) {
    if (auto v = fitting<std::int64_t>(std::truncl(value)))
        return *v;
    invalid(value);
}

std::optional<std::int32_t> TryRound(Real value) { return fitting<std::int32_t>(roundHalfEven(value)); }

std::int32_t Round(Real value) {
    if (auto v = TryRound(value))
        return *v;
    invalid(value);
}

std::optional<std::int32_t> TryStrToInt(const QString& input) {
    QString text = input;
    // A leading 0x is rewritten to $ only at the very start of the text, before any blank or sign.
    // So "-0x10" reaches the digit loop with x after the 0 and returns nullopt.
    if (text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        text = QLatin1Char('$') + text.mid(2);

    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    bool hex = false;
    if (i < text.size() && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    // Decimal values must fit the signed 32-bit range; hexadecimal ones may use all
    // 32 bits and wrap, as the class library's conversion does.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps value at most 0xFFFFFFFF, so the next multiply and add
        // cannot overflow 64 bits.
        if (value > limit)
            return std::nullopt;
    }
    // Negation is done in unsigned arithmetic. "-2147483648" gives bits 0x80000000, whose negation
    // is again 0x80000000, the int32 minimum. "$FFFFFFFF" wraps to -1.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto magnitude = static_cast<std::int32_t>(bits);
    return negative ? static_cast<std::int32_t>(0u - bits) : magnitude;
}

std::int32_t StrToIntDef(const QString& text, std::int32_t defaultValue) {
    return TryStrToInt(text).value_or(defaultValue);
}
