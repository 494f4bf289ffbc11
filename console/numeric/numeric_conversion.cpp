#include "console/numeric/numeric_conversion.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "console/platform/text_primitives.hpp"

namespace tolvenar {

namespace {

// The scan never looks at more than this many characters of one number.
constexpr std::size_t scan_limit = 255;

// The digits kept in the significand; 10^18 - 1 is far below 2^63, so it is exact.
constexpr int significand_digits = 18;

// The decimal exponent is limited to this range before scaling: beyond it every significand either
// overflows or vanishes, and the limits keep scale_by_power_of_ten inside its table.
constexpr int lowest_decimal_exponent = -346;
constexpr int highest_decimal_exponent = 314;

// The exponent after E or D saturates here; further digits are read and ignored.
constexpr int exponent_saturation = 32767;

// 10^0 .. 10^18: the factor that fills the significand up to 18 digits.
constexpr std::uint64_t small_powers_of_ten[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000};
static_assert(std::size(small_powers_of_ten) == significand_digits + 1);

constexpr char upper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_suffix(char c) noexcept { return c == '%' || c == '&' || c == '#' || c == '!'; }

// Where a number's reading stopped: after the suffix, if one ends it; 0 for a text without digits,
// which holds no number.
std::uint32_t reading_end(bool any_digit, std::size_t position, char after) noexcept {
    if (!any_digit) return 0;
    return static_cast<std::uint32_t>(is_suffix(after) ? position + 1 : position);
}

// The suffix that may end a number, with the two fit flags it is tested against.
NumericFailure check_suffix(char c, bool fits_int32, bool fits_int16) noexcept {
    if (c == '%' && !fits_int16) return NumericFailure::type_mismatch;
    if (c == '&' && !fits_int32) return NumericFailure::type_mismatch;
    return NumericFailure::none;
}

// A cursor over the examined part of the text: reading past its end gives NUL, which continues no
// number and is no suffix.
struct Scanner {
    std::string_view text;
    std::size_t position = 0;
    std::size_t end = 0;

    [[nodiscard]] char peek() const noexcept { return position < end ? text[position] : '\0'; }
    // Blanks may stand anywhere inside a decimal number without ending it.
    void skip_ignored() noexcept {
        while (position < end && is_blank(text[position])) ++position;
    }
    // The next character of a decimal number, the blanks skipped.
    char peek_decimal() noexcept {
        skip_ignored();
        return peek();
    }
};

NumericConversion convert_prefixed(std::string_view text, std::size_t position) {
    bool hexadecimal = false;
    const char letter = position < text.size() ? upper(text[position]) : '\0';
    if (letter == 'H' || letter == 'O') {
        hexadecimal = letter == 'H';
        ++position;
    }
    const std::size_t end = text.size() - position < scan_limit ? text.size() : position + scan_limit;
    Scanner scan{text, position, end};

    bool minus = false;
    if (scan.peek() == '+' || scan.peek() == '-') {
        minus = scan.peek() == '-';
        ++scan.position;
    }
    const std::uint64_t base = hexadecimal ? 16 : 8;
    std::uint64_t accumulated = 0;
    bool any_digit = false;
    bool overflowed = false;
    for (;;) {
        const char c = upper(scan.peek());
        std::uint64_t digit = 0;
        if ((c >= '0' && c <= '7') || (hexadecimal && c >= '8' && c <= '9')) {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A') + 10;
        } else {
            break;
        }
        ++scan.position;
        any_digit = true;
        // The accumulation stops at the digit that would carry beyond 32 bits; the rest of the
        // digits are still read, so that the suffix is the character after all of them.
        if (!overflowed) {
            const std::uint64_t next = accumulated * base + digit;
            if (next > 0xFFFFFFFFu) {
                overflowed = true;
            } else {
                accumulated = next;
            }
        }
    }

    const char after = scan.peek();
    const std::uint32_t stop = reading_end(any_digit, scan.position, after);
    if (overflowed) {
        // No meaningful number: return the magnitude accumulated so far (at least 2^28), signed.
        const auto magnitude = static_cast<double>(accumulated);
        const NumericFailure failure = check_suffix(after, false, false);
        if (failure != NumericFailure::none) return {0.0, failure, stop};
        return {minus ? -magnitude : magnitude, NumericFailure::none, stop};
    }

    const auto pattern = static_cast<std::uint32_t>(minus ? (0u - static_cast<std::uint32_t>(accumulated))
                                                          : static_cast<std::uint32_t>(accumulated));
    const bool fits_int32 = any_digit && (minus ? accumulated <= 0x80000000u : accumulated <= 0x7FFFFFFFu);
    const auto low_half = static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern & 0xFFFFu));
    bool fits_int16 =
        fits_int32 && static_cast<std::uint32_t>(static_cast<std::int32_t>(low_half)) == pattern;

    double value = static_cast<double>(static_cast<std::int32_t>(pattern));
    if (after != '&' && (pattern >> 16) == 0 && fits_int32) {
        // A pattern of 16 bits or fewer is a 16-bit integer: &HFFFF is -1.
        value = static_cast<double>(low_half);
        fits_int16 = true;
    }
    const NumericFailure failure = check_suffix(after, fits_int32, fits_int16);
    if (failure != NumericFailure::none) return {0.0, failure, stop};
    return {value, NumericFailure::none, stop};
}

NumericConversion convert_decimal(std::string_view text, std::size_t position) {
    const std::size_t end = text.size() - position < scan_limit ? text.size() : position + scan_limit;
    Scanner scan{text, position, end};

    bool minus = false;
    if (const char c = scan.peek_decimal(); c == '+' || c == '-') {
        minus = c == '-';
        ++scan.position;
    }

    // One pass over the digits and the point. The leading integer is the run of digits before the
    // first non-digit; the significand takes the first 18 significant digits.
    std::uint64_t leading = 0;
    bool leading_overflowed = false;
    bool in_leading = true;
    bool any_digit = false;
    bool seen_point = false;
    bool significant = false;
    int significant_count = 0;
    int point_digits = 0;  // q: digits from the first significant one up to the point
    std::uint64_t significand = 0;
    bool second_point = false;
    for (;;) {
        const char c = scan.peek_decimal();
        if (c >= '0' && c <= '9') {
            ++scan.position;
            any_digit = true;
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (in_leading && !leading_overflowed) {
                leading = leading * 10 + digit;
                if (leading > 0xFFFFFFFFu) leading_overflowed = true;
            }
            if (digit != 0) significant = true;
            if (significant) {
                if (significant_count < significand_digits) {
                    significand = significand * 10 + digit;
                    ++significant_count;
                }
                if (!seen_point) ++point_digits;
            } else if (seen_point) {
                --point_digits;  // a zero between the point and the first significant digit
            }
        } else if (c == '.' && !seen_point) {
            ++scan.position;
            seen_point = true;
            in_leading = false;
        } else {
            second_point = c == '.';
            break;
        }
    }

    bool exponent_letter = false;
    int exponent = 0;
    if (!second_point) {
        if (const char c = upper(scan.peek_decimal()); c == 'E' || c == 'D') {
            ++scan.position;
            exponent_letter = true;
            bool exponent_minus = false;
            if (const char s = scan.peek_decimal(); s == '+' || s == '-') {
                exponent_minus = s == '-';
                ++scan.position;
            }
            for (char d = scan.peek_decimal(); d >= '0' && d <= '9'; d = scan.peek_decimal()) {
                ++scan.position;
                if (exponent < exponent_saturation) {
                    exponent = exponent * 10 + (d - '0');
                    if (exponent > exponent_saturation) exponent = exponent_saturation;
                }
            }
            if (exponent_minus) exponent = -exponent;
        }
    }

    const bool leading_in_range =
        !leading_overflowed && (minus ? leading <= 0x80000000u : leading <= 0x7FFFFFFFu);
    const bool fits_int32 = any_digit && !seen_point && !exponent_letter && leading_in_range;
    const bool fits_int16 = fits_int32 && (minus ? leading <= 0x8000u : leading <= 0x7FFFu);

    // The suffix is tested before the overflow, so a text with both faults is a type mismatch.
    const char after = scan.peek_decimal();
    const std::uint32_t stop = reading_end(any_digit, scan.position, after);
    const NumericFailure suffix = check_suffix(after, fits_int32, fits_int16);
    if (suffix != NumericFailure::none) return {0.0, suffix, stop};

    if (!significant) return {0.0, NumericFailure::none, stop};  // +0 whatever the sign and exponent

    significand *= small_powers_of_ten[significand_digits - significant_count];
    int k = exponent + point_digits - significand_digits;
    if (k < lowest_decimal_exponent) k = lowest_decimal_exponent;
    if (k > highest_decimal_exponent) k = highest_decimal_exponent;
    const Extended scaled = scale_by_power_of_ten(extended_from_integer(significand), k);
    if (compare(scaled, overflow_threshold) >= 0) return {0.0, NumericFailure::overflow, stop};
    const double magnitude = to_double(scaled);
    return {minus ? -magnitude : magnitude, NumericFailure::none, stop};
}

}  // namespace

// The conversion is integer arithmetic throughout, so the caller's floating-point settings are
// neither needed nor touched.
NumericConversion convert_numeric_text(std::string_view text) noexcept {
    std::size_t position = 0;
    while (position < text.size() && is_blank_before_number(text[position])) ++position;
    if (position < text.size() && text[position] == '&') return convert_prefixed(text, position + 1);
    return convert_decimal(text, position);
}

}  // namespace tolvenar
