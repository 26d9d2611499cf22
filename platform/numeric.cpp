#include "numeric.h"

#include "errors.h"

#include <cfenv>
#include <cmath>

namespace {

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
    throw EInvalidOp(QStringLiteral("Invalid floating point operation (%1)")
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
