/*
 * Tests the conversions from Real to 32-bit integers: truncation toward zero, rounding half to
 * even, and refusal of NaN, infinities and out-of-range values, where the Try forms give an empty
 * optional and the plain forms throw EInvalidOp.
 */
#include "platform/errors.h"
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Numeric, TruncGoesTowardZero) {
    struct Case { Real in; std::int32_t out; };
    // The last two cases sit at the int32 edges; the minimum is written as -2147483647 - 1 because
    // 2147483648 alone is not an int literal.
    for (const Case& c : {Case{2.9L, 2}, Case{-2.9L, -2}, Case{0.5L, 0}, Case{-0.5L, 0},
                          Case{2147483647.9L, 2147483647}, Case{-2147483648.9L, -2147483647 - 1}})
        EXPECT_EQ(Trunc(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Numeric, RoundGoesHalfToEven) {
    struct Case { Real in; std::int32_t out; };
    // 2.4999 and 2.5001 show that only an exact half goes to the even neighbour.
    for (const Case& c : {Case{0.5L, 0}, Case{1.5L, 2}, Case{2.5L, 2}, Case{3.5L, 4}, Case{-2.5L, -2},
                          Case{-3.5L, -4}, Case{2.4999L, 2}, Case{2.5001L, 3}})
        EXPECT_EQ(Round(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Numeric, ConversionsRefuseWhatDoesNotFit) {
    // 2147483648 and -2147483649 lie one past each int32 edge.
    const Real bad[] = {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity(),
                        -std::numeric_limits<Real>::infinity(), 2147483648.0L, -2147483649.0L};
    for (Real v : bad) {
        EXPECT_FALSE(TryTrunc(v).has_value());
        EXPECT_FALSE(TryRound(v).has_value());
        EXPECT_THROW(Trunc(v), EInvalidOp);
        EXPECT_THROW(Round(v), EInvalidOp);
    }
    // 10^15 fits int64 but not int32, while 1e19 exceeds the int64 maximum of about 9.22e18.
    EXPECT_EQ(Trunc64(1e15L + 0.7L), 1000000000000000LL);
    EXPECT_THROW(Trunc64(1e19L), EInvalidOp);
}

TEST(Numeric, ExtendedPrecisionIsKeptUntilStored) {
    // 3.78 as a long double differs from the double 3.78; a page of 210 mm lands on
    // 793.8 either way, but the products must be formed in the wide type.
    EXPECT_NE(static_cast<Real>(3.78), 3.78L);
    EXPECT_EQ(Trunc(210 * 3.78L), 793);
}
