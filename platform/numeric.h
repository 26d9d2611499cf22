#pragma once
// The arithmetic conventions of the system.
//
// Reals are computed in 80-bit extended precision and stored where the system stores
// a Single (float) or a Double (double). Write literals as long double (3.78L), and
// convert to an integer only through the functions below: Trunc goes toward zero,
// Round goes half to even, and both refuse NaN and values outside the target type.
// Integer division of signed values already truncates toward zero in C++, as the
// system's div does.

#include <cstdint>
#include <limits>
#include <optional>

class QString;

using Real = long double;
static_assert(std::numeric_limits<long double>::digits == 64,
              "the system's reals need the 80-bit extended type (64-bit mantissa)");

// Toward zero; nullopt for NaN, infinities and values outside int32.
std::optional<std::int32_t> TryTrunc(Real value);
// Toward zero; throws EInvalidOp for NaN, infinities and values outside int32.
std::int32_t Trunc(Real value);
std::int64_t Trunc64(Real value);

// Half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); nullopt or EInvalidOp as Trunc.
std::optional<std::int32_t> TryRound(Real value);
std::int32_t Round(Real value);

// Whole numbers as the class library's StrToInt reads them: leading blanks, a sign, then
// decimal digits or hexadecimal after "$", "x" or "0x"; nothing may follow. Decimal
// values must fit 32 bits signed; hexadecimal ones may use all 32 bits and wrap.
std::optional<std::int32_t> TryStrToInt(const QString& text);
std::int32_t StrToIntDef(const QString& text, std::int32_t defaultValue);
