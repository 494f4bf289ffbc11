#include "console/numeric/extended.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "console/numeric/numeric_conversion.hpp"
#include "console/numeric/picture_format.hpp"
#include "tests/support/big_unsigned.hpp"

namespace tolvenar {

namespace {

// An extended value v = q * 2^j against a positive rational a / b. Both sides are brought to
// integers by a common power of two.
struct Exactly {
    BigUnsigned distance_scaled;   // |v - a/b| * b * 2^s
    BigUnsigned half_unit_scaled;  // half of v's last unit, 2^(j-1) * b * 2^s
};

Exactly against(Extended v, const BigUnsigned& a, const BigUnsigned& b) {
    const int j = v.exponent - extended_bias - 63;
    const int s = j < 1 ? 1 - j : 0;
    const BigUnsigned value = shifted(times(b, v.significand), static_cast<unsigned>(j + s));
    const BigUnsigned target = shifted(a, static_cast<unsigned>(s));
    return {distance(value, target), shifted(b, static_cast<unsigned>(j - 1 + s))};
}

bool is_nearest(Extended v, const BigUnsigned& a, const BigUnsigned& b) {
    if ((v.significand >> 63) != 1) return false;
    const Exactly e = against(v, a, b);
    return compare(e.distance_scaled, e.half_unit_scaled) < 0;
}

bool is_exact(Extended v, const BigUnsigned& a, const BigUnsigned& b) {
    return (v.significand >> 63) == 1 && against(v, a, b).distance_scaled.is_zero();
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestValueOfTheFormat) {
    const int expected_exponents[19] = {1,  2,  3,  4,  5,  6,   7,   8,   16, 24,
                                        32, 40, 48, 56, 64, 128, 192, 256, 320};
    const BigUnsigned one(1);
    for (std::size_t row = 0; row < 19; ++row) {
        const int n = expected_exponents[row];
        const BigUnsigned power = power_of(10, static_cast<unsigned>(n));
        const Extended up = power_of_ten_table.positive[row];
        const Extended down = power_of_ten_table.negative[row];
        EXPECT_FALSE(up.negative);
        EXPECT_FALSE(down.negative);
        EXPECT_TRUE(is_nearest(up, power, one)) << "10^" << n;
        EXPECT_TRUE(is_nearest(down, one, power)) << "10^-" << n;
        // 5^27 < 2^64: every positive power up to 10^27 is held exactly.
        if (n <= 27) {
            EXPECT_TRUE(is_exact(up, power, one)) << "10^" << n;
        }
    }
}

TEST(ExtendedConstants, HoldTheValuesTheyStandFor) {
    const BigUnsigned one(1);
    const BigUnsigned two_to_64 = shifted(one, 64);
    // scale_limit = (2^64 - 922) / 2^64, exactly.
    EXPECT_TRUE(is_exact(scale_limit, distance(two_to_64, BigUnsigned(922)), two_to_64));
    EXPECT_EQ(scale_limit.exponent, 0x3FFE);
    // one_tenth = 0.1 rounded to nearest.
    EXPECT_TRUE(is_nearest(one_tenth, one, BigUnsigned(10)));
    EXPECT_EQ(one_tenth.exponent, 0x3FFB);
    // digit_bias = 922 / 2^64, exactly, and its 72-bit fraction is 922 * 256.
    EXPECT_TRUE(is_exact(digit_bias, BigUnsigned(922), two_to_64));
    EXPECT_TRUE(to_fixed72(digit_bias) == static_cast<Wide>(922 * 256));
    // The overflow threshold = 2^1024 - 2^970, exactly.
    EXPECT_TRUE(is_exact(overflow_threshold, distance(shifted(one, 1024), shifted(one, 970)), one));
}

TEST(ExtendedConstruction, IntegersAreExact) {
    const std::uint64_t cases[] = {
        1, 2, 3, 10, 870, 999999999999999999, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF};
    for (std::uint64_t u : cases) {
        const Extended e = extended_from_integer(u);
        EXPECT_TRUE(is_exact(e, BigUnsigned(u), BigUnsigned(1))) << u;
    }
    const Extended zero = extended_from_integer(0);
    EXPECT_EQ(zero.exponent, 0);
    EXPECT_EQ(zero.significand, 0u);
}

TEST(ExtendedConstruction, FloatsAreExactAndRoundTripThroughDouble) {
    // Widening a float and rounding back to double must give the float's own value: both steps are
    // exact. The stride covers normals, subnormals and both signs.
    for (std::uint64_t bits = 0; bits < 0x100000000; bits += 65537) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        const double back = to_double(extended_from_float(f));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(static_cast<double>(f)))
            << std::hexfloat << f;
    }
    const float edges[] = {std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::nextafter(std::numeric_limits<float>::min(), 0.0F),
                           -0.0F,
                           870.03F};
    for (float f : edges) {
        const Extended e = extended_from_float(f);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(to_double(e)),
                  std::bit_cast<std::uint64_t>(static_cast<double>(f)))
            << std::hexfloat << f;
        EXPECT_EQ(e.negative, std::signbit(f));
    }
    // The smallest subnormal is 2^-149: normalised, its biased exponent is 16383 - 149.
    const Extended tiny = extended_from_float(std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(tiny.exponent, extended_bias - 149);
    EXPECT_EQ(tiny.significand, std::uint64_t{1} << 63);
}

// The reference product: 32-bit partial products, then the rounding decided by comparing the
// dropped bits with a half, written out separately from the code under test.
Extended reference_multiply(Extended a, Extended b) {
    const std::uint64_t a_hi = a.significand >> 32, a_lo = a.significand & 0xFFFFFFFF;
    const std::uint64_t b_hi = b.significand >> 32, b_lo = b.significand & 0xFFFFFFFF;
    const std::uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
    const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
    std::uint64_t low = (middle << 32) | (ll & 0xFFFFFFFF);
    int exponent = a.exponent + b.exponent - extended_bias + 1;
    if ((high >> 63) == 0) {  // product below 2^127: one more bit of it is kept
        high = (high << 1) | (low >> 63);
        low <<= 1;
        --exponent;
    }
    const std::uint64_t half = std::uint64_t{1} << 63;
    if (low > half || (low == half && (high & 1) == 1)) {
        if (++high == 0) {
            high = half;
            ++exponent;
        }
    }
    return {a.negative != b.negative, static_cast<std::uint16_t>(exponent), high};
}

TEST(ExtendedMultiply, RoundsToNearestWithTiesToEven) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    struct Case {
        std::uint64_t a, b, product;
    };
    // Significands of two values in [1, 2); the product's significand, rounded.
    const Case cases[] = {
        {top, top, top},                                    // 1 * 1
        {top + 1, top + 1, top + 2},                        // 1 + 2^-62 + 2^-126: below half, dropped
        {top + 1, top + (top >> 1), top + (top >> 1) + 2},  // exact half, odd kept part: up to even
        {top + 3, top + (top >> 1), top + (top >> 1) + 4},  // exact half, even kept part: stays
        {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE},
        {0xB504F333F9DE6481, 0xB504F333F9DE6485, 0xFFFFFFFFFFFFFFFC},  // just under 2, below half
        {top + 1, 0xFFFFFFFFFFFFFFFE, top},  // just under 2, above half: rounds up to 2, a carry
    };
    for (const Case& c : cases) {
        const Extended a{false, extended_bias, c.a};
        const Extended b{false, extended_bias, c.b};
        const Extended p = multiply(a, b);
        const Extended r = reference_multiply(a, b);
        EXPECT_EQ(p.significand, c.product) << std::hex << c.a << " * " << c.b;
        EXPECT_EQ(p.significand, r.significand) << std::hex << c.a << " * " << c.b;
        EXPECT_EQ(p.exponent, r.exponent) << std::hex << c.a << " * " << c.b;
    }
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 20000; ++i) {
        const Extended a{(random() & 1) != 0,
                         static_cast<std::uint16_t>(extended_bias - 500 + random() % 1000), random() | top};
        const Extended b{(random() & 1) != 0,
                         static_cast<std::uint16_t>(extended_bias - 500 + random() % 1000), random() | top};
        const Extended p = multiply(a, b);
        const Extended r = reference_multiply(a, b);
        ASSERT_EQ(p.significand, r.significand) << std::hex << a.significand << " * " << b.significand;
        ASSERT_EQ(p.exponent, r.exponent);
        ASSERT_EQ(p.negative, r.negative);
    }
}

TEST(ExtendedCompare, OrdersBySignExponentAndSignificand) {
    const Extended one = extended_from_integer(1);
    const Extended two = extended_from_integer(2);
    const Extended three = extended_from_integer(3);
    const Extended minus_two{true, two.exponent, two.significand};
    const Extended zero{};
    const Extended minus_zero{true, 0, 0};
    EXPECT_EQ(compare(one, one), 0);
    EXPECT_EQ(compare(one, two), -1);
    EXPECT_EQ(compare(three, two), 1);  // same exponent, larger significand
    EXPECT_EQ(compare(minus_two, one), -1);
    EXPECT_EQ(compare(minus_two, Extended{true, three.exponent, three.significand}), 1);
    EXPECT_EQ(compare(zero, minus_zero), 0);
    EXPECT_EQ(compare(zero, one), -1);
    EXPECT_EQ(compare(minus_two, zero), -1);
}

TEST(ExtendedToDouble, IntegersRoundAsTheHardwareRoundsThem) {
    // The conversion of a 64-bit integer to double is round-to-nearest-even everywhere: an
    // independent reference for the normal range.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t u = random() >> (random() % 64);
        EXPECT_EQ(to_double(extended_from_integer(u)), static_cast<double>(u)) << u;
    }
    const std::uint64_t ties[] = {(std::uint64_t{1} << 53) + 1, (std::uint64_t{1} << 53) + 3,
                                  0xFFFFFFFFFFFFFC00, 0xFFFFFFFFFFFFFBFF};
    for (std::uint64_t u : ties) EXPECT_EQ(to_double(extended_from_integer(u)), static_cast<double>(u)) << u;
}

TEST(ExtendedToDouble, UnderflowsGraduallyAndOverflowsToInfinity) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        int exponent;  // of the leading bit, unbiased
        std::uint64_t significand;
        double expected;
    };
    const Case cases[] = {
        {-1074, top, tiny},                                               // the smallest subnormal
        {-1075, top, 0.0},                                                // half of it: ties to even 0
        {-1075, top + 1, tiny},                                           // above half of it
        {-1074, top + (top >> 1), 2 * tiny},                              // 1.5 units: ties to even 2
        {-1073, top + (top >> 2), 2 * tiny},                              // 2.5 units: ties to even 2
        {-1076, 0xFFFFFFFFFFFFFFFF, 0.0},                                 // below half a unit
        {-1023, 0xFFFFFFFFFFFFFFFF, std::numeric_limits<double>::min()},  // rounds up to the normals
        {-1022, top, std::numeric_limits<double>::min()},
        {-1030, top + (top >> 1), 0x1.8p-1030},  // a subnormal held exactly
        {1023, 0xFFFFFFFFFFFFF800, DBL_MAX},
        {1023, 0xFFFFFFFFFFFFFBFF, DBL_MAX},                                  // below half an ulp above it
        {1023, 0xFFFFFFFFFFFFFC00, std::numeric_limits<double>::infinity()},  // the threshold
        {1024, top, std::numeric_limits<double>::infinity()},
        {-2000, top, 0.0},
    };
    for (const Case& c : cases) {
        const Extended v{false, static_cast<std::uint16_t>(extended_bias + c.exponent), c.significand};
        EXPECT_EQ(to_double(v), c.expected) << c.exponent << " " << std::hex << c.significand;
        const Extended minus{true, v.exponent, v.significand};
        EXPECT_EQ(to_double(minus), -c.expected);
        EXPECT_TRUE(std::signbit(to_double(minus)));
    }
}

TEST(ScaleByPowerOfTen, AppliesTheOctalDigitsInOrderEachRounded) {
    const Extended x = extended_from_integer(123456789012345678);
    EXPECT_EQ(compare(scale_by_power_of_ten(x, 0), x), 0);
    // 10^-45 is 10^-5 and then 10^-40, each with its own rounding.
    const Extended two_steps =
        multiply(multiply(x, power_of_ten_table.negative[4]), power_of_ten_table.negative[11]);
    const Extended scaled = scale_by_power_of_ten(x, -45);
    EXPECT_EQ(scaled.exponent, two_steps.exponent);
    EXPECT_EQ(scaled.significand, two_steps.significand);
    // 383 = 5 * 64 + 7 * 8 + 7: all three groups, units first.
    const Extended three_steps =
        multiply(multiply(multiply(x, power_of_ten_table.positive[6]), power_of_ten_table.positive[13]),
                 power_of_ten_table.positive[18]);
    const Extended big = scale_by_power_of_ten(x, 383);
    EXPECT_EQ(big.exponent, three_steps.exponent);
    EXPECT_EQ(big.significand, three_steps.significand);
    // Small positive powers of an integer stay exact.
    for (int n = 1; n <= 19; ++n) {
        const Extended v = scale_by_power_of_ten(extended_from_integer(1), n);
        EXPECT_TRUE(is_exact(v, power_of(10, static_cast<unsigned>(n)), BigUnsigned(1))) << n;
    }
}

TEST(ExtendedFixed72, GivesTheFractionTimesTwoToThe72) {
    // 0.5, 0.75 and 1/16 exactly; scale_limit is 2^72 - 922 * 256.
    EXPECT_TRUE(to_fixed72(Extended{false, 0x3FFE, std::uint64_t{1} << 63}) == static_cast<Wide>(1) << 71);
    EXPECT_TRUE(to_fixed72(Extended{false, 0x3FFE, std::uint64_t{3} << 62}) == static_cast<Wide>(3) << 70);
    EXPECT_TRUE(to_fixed72(Extended{false, 0x3FFB, std::uint64_t{1} << 63}) == static_cast<Wide>(1) << 68);
    EXPECT_TRUE(to_fixed72(scale_limit) == (static_cast<Wide>(1) << 72) - Wide{922} * 256);
}

}  // namespace

}  // namespace tolvenar
