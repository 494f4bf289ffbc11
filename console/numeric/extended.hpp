#pragma once
// A portable double-extended real: sign, 15-bit exponent biased by 16383 and a 64-bit significand
// with an explicit leading bit, the working format of the number conversions. It is built from
// integer arithmetic so that every platform gets the same bits (the compiler's long double is this
// format on one architecture only).

#include <array>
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
Extended extended_from_integer(std::uint64_t value) noexcept;
/// The float, exactly (subnormal floats included). Not for infinities or NaN.
Extended extended_from_float(float value) noexcept;
/// a * b with the significand rounded to 64 bits, to nearest, ties to even. The operands are
/// zero or normal and the product stays inside the exponent range (every use here does).
Extended multiply(Extended a, Extended b) noexcept;
/// -1, 0 or 1 as a is below, equal to or above b; zeros of either sign are equal.
int compare(Extended a, Extended b) noexcept;
/// The value rounded to a double, to nearest even; gradual underflow to subnormals and zero,
/// infinity beyond the largest double.
double to_double(Extended value) noexcept;
/// floor(|value| * 2^72), for magnitudes below 1 (the result then fits in 72 bits).
Wide to_fixed72(Extended value) noexcept;

/// The factors of scale_by_power_of_ten: 10^n rounded to the nearest value of the format, for
/// n = 1..7 (units), 8..56 by 8 (eights) and 64..320 by 64 (sixty-fours). Row i of each group holds
/// the factor for octal digit i + 1 of |n|. Positive exponents up to 10^27 are exact.
struct PowerOfTenTable {
    std::array<Extended, 19> positive;  ///< 10^1 .. 10^7, 10^8 .. 10^56, 10^64 .. 10^320
    std::array<Extended, 19> negative;  ///< 10^-1 .. 10^-7, 10^-8 .. 10^-56, 10^-64 .. 10^-320
};

extern const PowerOfTenTable power_of_ten_table;

/// x * 10^n for |n| <= 383: one multiplication per non-zero octal digit of |n|, units first, then
/// eights, then sixty-fours, each rounded to 64 bits.
Extended scale_by_power_of_ten(Extended x, int n) noexcept;

}  // namespace tolvenar
