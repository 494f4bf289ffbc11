#pragma once
// A portable double-extended real: sign, 15-bit exponent biased by 16383 and a 64-bit significand
// with an explicit leading bit, the working format of the number conversions. It is built from
// integer arithmetic so that every platform gets the same bits (the compiler's long double is this
// format on one architecture only). Everything here is constexpr, so that tables of texts made
// through it (the band plan) are made while compiling.

#include <array>
#include <bit>
#include <cstdint>

namespace tolvenar {

/// A double-extended value: (-1)^negative * significand * 2^(exponent - 16383 - 63).
/// Zero has exponent 0 and significand 0; every other value held is normal (top bit set).
struct Extended {
    bool negative = false;          ///< the sign bit
    std::uint16_t exponent = 0;     ///< biased by 16383; 0 only for zero
    std::uint64_t significand = 0;  ///< bit 63 set unless the value is zero
};

inline constexpr int extended_bias = 16383;

/// The 128-bit unsigned integer of GCC and Clang, for the wide products. __extension__ keeps
/// -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 Wide;

/// The integer, exactly.
constexpr Extended extended_from_integer(std::uint64_t value) noexcept;
/// The float, exactly (subnormal floats included). Not for infinities or NaN.
constexpr Extended extended_from_float(float value) noexcept;
/// a * b with the significand rounded to 64 bits, to nearest, ties to even. The operands are
/// zero or normal and the product stays inside the exponent range (every use here does).
constexpr Extended multiply(Extended a, Extended b) noexcept;
/// -1, 0 or 1 as a is below, equal to or above b; zeros of either sign are equal.
constexpr int compare(Extended a, Extended b) noexcept;
/// The value rounded to a double, to nearest even; gradual underflow to subnormals and zero,
/// infinity beyond the largest double.
constexpr double to_double(Extended value) noexcept;
/// floor(|value| * 2^72), for magnitudes below 1 (the result then fits in 72 bits).
constexpr Wide to_fixed72(Extended value) noexcept;

/// The factors of scale_by_power_of_ten: 10^n rounded to the nearest value of the format, for
/// n = 1..7 (units), 8..56 by 8 (eights) and 64..320 by 64 (sixty-fours). Row i of each group holds
/// the factor for octal digit i + 1 of |n|. Positive exponents up to 10^27 are exact.
struct PowerOfTenTable {
    std::array<Extended, 19> positive;  ///< 10^1 .. 10^7, 10^8 .. 10^56, 10^64 .. 10^320
    std::array<Extended, 19> negative;  ///< 10^-1 .. 10^-7, 10^-8 .. 10^-56, 10^-64 .. 10^-320
};

/// x * 10^n for |n| <= 383: one multiplication per non-zero octal digit of |n|, units first, then
/// eights, then sixty-fours, each rounded to 64 bits.
constexpr Extended scale_by_power_of_ten(Extended x, int n) noexcept;

// ---- Definitions -------------------------------------------------------------------------------

namespace detail {

// Shifts right by `shift` bits, rounding to nearest with ties to even. Shifts of 65 or more leave
// less than half of the lowest unit, so they give 0.
constexpr std::uint64_t shift_right_rounded(std::uint64_t value, int shift) noexcept {
    if (shift <= 0) return value;
    if (shift > 64) return 0;
    if (shift == 64) {
        const std::uint64_t half = std::uint64_t{1} << 63;
        return (value > half) ? 1 : 0;  // an exact half rounds to the even 0
    }
    const std::uint64_t kept = value >> shift;
    const std::uint64_t rest = value & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) return kept + 1;
    return kept;
}

}  // namespace detail

constexpr Extended extended_from_integer(std::uint64_t value) noexcept {
    if (value == 0) return {};
    const int lead = std::countl_zero(value);
    return {false, static_cast<std::uint16_t>(extended_bias + 63 - lead), value << lead};
}

constexpr Extended extended_from_float(float value) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const auto field = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t fraction = bits & 0x7FFFFF;
    int exponent = field - 127;  // unbiased exponent of the leading bit
    if (field == 0) {
        if (fraction == 0) return {negative, 0, 0};
        // A subnormal: normalise it, the format has room for its exponent.
        const int lead = std::countl_zero(fraction) - 40;  // leading zeros within 24 bits
        fraction <<= lead;
        exponent = -126 - lead;
    } else {
        fraction |= std::uint64_t{1} << 23;
    }
    return {negative, static_cast<std::uint16_t>(extended_bias + exponent), fraction << 40};
}

constexpr Extended multiply(Extended a, Extended b) noexcept {
    const bool negative = a.negative != b.negative;
    if (a.significand == 0 || b.significand == 0) return {negative, 0, 0};
    const Wide product = static_cast<Wide>(a.significand) * b.significand;  // in [2^126, 2^128)
    int exponent = a.exponent + b.exponent - extended_bias;
    const bool top = (product >> 127) != 0;
    const int shift = top ? 64 : 63;
    if (top) ++exponent;
    auto kept = static_cast<std::uint64_t>(product >> shift);
    const Wide rest = product & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
        if (kept == 0) {  // carried out of 64 bits: the significand is 2^64
            kept = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {negative, static_cast<std::uint16_t>(exponent), kept};
}

constexpr int compare(Extended a, Extended b) noexcept {
    const bool a_zero = a.significand == 0;
    const bool b_zero = b.significand == 0;
    if (a_zero && b_zero) return 0;
    const bool a_negative = a.negative && !a_zero;
    const bool b_negative = b.negative && !b_zero;
    if (a_negative != b_negative) return a_negative ? -1 : 1;
    int magnitude = 0;  // of |a| against |b|
    if (a_zero) {
        magnitude = -1;
    } else if (b_zero) {
        magnitude = 1;
    } else if (a.exponent != b.exponent) {
        magnitude = a.exponent < b.exponent ? -1 : 1;
    } else if (a.significand != b.significand) {
        magnitude = a.significand < b.significand ? -1 : 1;
    }
    return a_negative ? -magnitude : magnitude;
}

constexpr double to_double(Extended value) noexcept {
    const std::uint64_t sign = value.negative ? std::uint64_t{1} << 63 : 0;
    if (value.significand == 0) return std::bit_cast<double>(sign);
    const int exponent = value.exponent - extended_bias;  // of the leading bit
    std::uint64_t bits = 0;
    if (exponent >= -1022) {
        // Normal: 53 of the 64 bits. A carry out of the rounding lands in the exponent field,
        // which is what it means; past the largest exponent it makes the infinity pattern.
        if (exponent > 1023) {
            bits = std::uint64_t{0x7FF} << 52;
        } else {
            const std::uint64_t rounded = detail::shift_right_rounded(value.significand, 11);  // 2^52..2^53
            bits = (static_cast<std::uint64_t>(exponent + 1022) << 52) + rounded;
            if (bits >= std::uint64_t{0x7FF} << 52) bits = std::uint64_t{0x7FF} << 52;
        }
    } else {
        // Subnormal: units of 2^-1074. A value that rounds up to 2^52 units is the smallest normal,
        // and its bit pattern is exactly that.
        bits = detail::shift_right_rounded(value.significand, -(exponent + 1011));
    }
    return std::bit_cast<double>(sign | bits);
}

constexpr Wide to_fixed72(Extended value) noexcept {
    if (value.significand == 0) return 0;
    // |value| * 2^72 = significand * 2^(exponent - 16383 - 63 + 72).
    const int shift = value.exponent - extended_bias + 9;
    if (shift >= 0) return static_cast<Wide>(value.significand) << shift;
    if (shift <= -64) return 0;
    return value.significand >> -shift;
}

// 10^n rounded to the nearest value of the format: {exponent, significand}. The test recomputes
// every row from exact integers. To extend the table, add a sixty-fours row (10^384) and raise the
// limit of scale_by_power_of_ten.
inline constexpr PowerOfTenTable power_of_ten_table = {
    {{
        {false, 0x4002, 0xA000000000000000},  // 10^1
        {false, 0x4005, 0xC800000000000000},  // 10^2
        {false, 0x4008, 0xFA00000000000000},  // 10^3
        {false, 0x400C, 0x9C40000000000000},  // 10^4
        {false, 0x400F, 0xC350000000000000},  // 10^5
        {false, 0x4012, 0xF424000000000000},  // 10^6
        {false, 0x4016, 0x9896800000000000},  // 10^7
        {false, 0x4019, 0xBEBC200000000000},  // 10^8
        {false, 0x4034, 0x8E1BC9BF04000000},  // 10^16
        {false, 0x404E, 0xD3C21BCECCEDA100},  // 10^24
        {false, 0x4069, 0x9DC5ADA82B70B59E},  // 10^32
        {false, 0x4083, 0xEB194F8E1AE525FD},  // 10^40
        {false, 0x409E, 0xAF298D050E4395D7},  // 10^48
        {false, 0x40B9, 0x82818F1281ED44A0},  // 10^56
        {false, 0x40D3, 0xC2781F49FFCFA6D5},  // 10^64
        {false, 0x41A8, 0x93BA47C980E98CE0},  // 10^128
        {false, 0x427C, 0xE070F78D3927556B},  // 10^192
        {false, 0x4351, 0xAA7EEBFB9DF9DE8E},  // 10^256
        {false, 0x4426, 0x81842F29F2CCE376},  // 10^320
    }},
    {{
        {false, 0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 10^-1
        {false, 0x3FF8, 0xA3D70A3D70A3D70A},  // 10^-2
        {false, 0x3FF5, 0x83126E978D4FDF3B},  // 10^-3
        {false, 0x3FF1, 0xD1B71758E219652C},  // 10^-4
        {false, 0x3FEE, 0xA7C5AC471B478423},  // 10^-5
        {false, 0x3FEB, 0x8637BD05AF6C69B6},  // 10^-6
        {false, 0x3FE7, 0xD6BF94D5E57A42BC},  // 10^-7
        {false, 0x3FE4, 0xABCC77118461CEFD},  // 10^-8
        {false, 0x3FC9, 0xE69594BEC44DE15B},  // 10^-16
        {false, 0x3FAF, 0x9ABE14CD44753B53},  // 10^-24
        {false, 0x3F94, 0xCFB11EAD453994BA},  // 10^-32
        {false, 0x3F7A, 0x8B61313BBABCE2C6},  // 10^-40
        {false, 0x3F5F, 0xBB127C53B17EC159},  // 10^-48
        {false, 0x3F44, 0xFB158592BE068D2F},  // 10^-56
        {false, 0x3F2A, 0xA87FEA27A539E9A5},  // 10^-64
        {false, 0x3E55, 0xDDD0467C64BCE4A1},  // 10^-128
        {false, 0x3D81, 0x91FF83775423CC06},  // 10^-192
        {false, 0x3CAC, 0xC0314325637A193A},  // 10^-256
        {false, 0x3BD7, 0xFD00B897478238D1},  // 10^-320
    }},
};

constexpr Extended scale_by_power_of_ten(Extended x, int n) noexcept {
    const std::array<Extended, 19>& factors =
        n < 0 ? power_of_ten_table.negative : power_of_ten_table.positive;
    const auto magnitude = static_cast<unsigned>(n < 0 ? -n : n);
    const unsigned units = magnitude & 7;
    const unsigned eights = (magnitude >> 3) & 7;
    const unsigned sixty_fours = (magnitude >> 6) & 7;
    if (units != 0) x = multiply(x, factors[units - 1]);
    if (eights != 0) x = multiply(x, factors[7 + eights - 1]);
    if (sixty_fours != 0) x = multiply(x, factors[14 + sixty_fours - 1]);
    return x;
}

}  // namespace tolvenar
