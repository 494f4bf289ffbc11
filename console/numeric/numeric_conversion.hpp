#pragma once
// The pure work of turning a text into a number: no console, no failure report. The console-facing
// numeric_value (console/numeric_text.hpp) raises the failure this reports.

#include <cstdint>
#include <string_view>

#include "console/numeric/extended.hpp"

namespace tolvenar {

/// Why a text could not be converted.
enum class NumericFailure : std::uint8_t {
    none,           ///< the value is good
    overflow,       ///< the magnitude reaches the overflow threshold: "Overflow"
    type_mismatch,  ///< a % or & suffix the number does not fit: "Type mismatch"
};

/// The outcome of a conversion: the value, or the failure (the value is then 0), and where the
/// reading stopped.
struct NumericConversion {
    double value = 0.0;                             ///< the number, rounded to a double
    NumericFailure failure = NumericFailure::none;  ///< none unless the text cannot be converted
    /// Characters of the text that the reading took: the blanks before the number, the number
    /// with the blanks it skipped inside and after it, and its type suffix; 0 when the text holds
    /// no number (no digit). The text is wholly a number when only blanks follow. 32 bits keep
    /// the record in two registers, so that the screen's path pays nothing for it: the texts
    /// converted are typed lines and arguments, far shorter than 4 GiB.
    std::uint32_t end = 0;
};

/// 2^1024 - 2^970: the largest double plus half of its last unit. A decimal number whose scaled
/// magnitude is at or above it would round to infinity, so it fails.
inline constexpr Extended overflow_threshold = {false, 0x43FE, 0xFFFFFFFFFFFFFC00};

/// The decimal, hexadecimal (&H) or octal (&O, &) number at the start of the text, with its type
/// suffix checked. Scanning stops quietly at the first character that cannot continue the number,
/// and the result says where. Allocates nothing. The common entry takes convert_common_decimal,
/// every other text convert_numeric_text_in_full.
NumericConversion convert_numeric_text(std::string_view text) noexcept;

/// The whole conversion, for every text: the reference that the common entry's shortcut is held to.
NumericConversion convert_numeric_text_in_full(std::string_view text) noexcept;

/// The common entry by a shorter way: leading blanks, an optional sign, up to 18 significant digits
/// with at most one point among them, then only blanks or a character that cannot continue a
/// number (no exponent, no suffix, no blank inside). The examined part of the text is at most 255
/// characters from the sign. For such a text it sets `result` to exactly what the whole
/// conversion gives and returns true; for any other text it returns false and leaves `result`.
bool convert_common_decimal(std::string_view text, NumericConversion& result) noexcept;

}  // namespace tolvenar
