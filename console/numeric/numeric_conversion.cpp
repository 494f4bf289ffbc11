#include "console/numeric/numeric_conversion.hpp"

#include <bit>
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

// 10^0 .. 10^22 as doubles, all exact, and 5^0 .. 5^22, their odd parts.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t powers_of_five[] = {1,
                                            5,
                                            25,
                                            125,
                                            625,
                                            3125,
                                            15625,
                                            78125,
                                            390625,
                                            1953125,
                                            9765625,
                                            48828125,
                                            244140625,
                                            1220703125,
                                            6103515625,
                                            30517578125,
                                            152587890625,
                                            762939453125,
                                            3814697265625,
                                            19073486328125,
                                            95367431640625,
                                            476837158203125,
                                            2384185791015625};
static_assert(std::size(exact_powers_of_ten) == std::size(powers_of_five));

// digits / 10^decimals in one division, where that is the value that the whole conversion's
// scaling gives. For digits up to 2^53 both operands are exact, so the quotient is
// v = digits / 10^decimals rounded once to a double (to nearest, the rounding the program never
// changes). The scaling instead rounds the factors of 10^-n and each product to 64 bits; here n is
// 2 to 39, two factors at most, so it lands within 4 * 2^-64 * v of v: less than 1/512 of the
// quotient's unit. The two agree wherever v lies farther than that from each midpoint between
// doubles, which this tells exactly: with the quotient m * 2^e, the integer
// R = digits * 2^-(e + decimals) - m * 5^decimals is v - quotient in units of half the quotient's
// unit, times 5^decimals. Where 2|R| comes within 1/64 of 5^decimals, v lies within 1/128 of a unit
// of a midpoint: such an entry takes the scaling, as does a quotient that is a power of two, whose
// lower neighbour is nearer. Of the common entries, about one in 64 does.
//
// It pays 14% of `tolvenar -` (900 instructions an entry through the scaling, 774 with it) and 4%
// of the screen batch (2,997 against 2,879), on 100,000 entries of bench/common.sh.
bool quotient_is_the_scaled_value(std::uint64_t digits, int decimals, double& value) noexcept {
    if (digits > (std::uint64_t{1} << 53) || decimals >= static_cast<int>(std::size(powers_of_five))) {
        return false;
    }
    const auto index = static_cast<std::size_t>(decimals);
    const double quotient = static_cast<double>(digits) / exact_powers_of_ten[index];
    const auto bits = std::bit_cast<std::uint64_t>(quotient);
    const std::uint64_t m = (bits & 0xFFFFFFFFFFFFFu) | (std::uint64_t{1} << 52);
    if (m == std::uint64_t{1} << 52) return false;
    // 2R - 5^decimals and 2R + 5^decimals are odd, so v lies at least 1/(2 * 5^decimals) of a unit
    // from each midpoint: more than the scaling's 1/512 for up to 3 decimals, which need no residue.
    // Texts with 4 decimals and fewer than 8 digits were all compared with the whole conversion
    // (10^7 of them, none differs); the bench's entries are of that shape.
    // Without the residue there: `tolvenar -` 419 instructions an entry against 446, on 100,000
    // entries of bench/common.sh.
    if (decimals <= 3 || (decimals == 4 && digits < 10000000)) {
        value = quotient;
        return true;
    }
    // quotient = m * 2^e with e = field - 1075; e + decimals is never positive here.
    const int shift = 1075 - static_cast<int>(bits >> 52) - decimals;
    const Wide scaled_digits = static_cast<Wide>(digits) << shift;
    const Wide scaled_quotient = static_cast<Wide>(m) * powers_of_five[index];
    const Wide r =
        scaled_digits > scaled_quotient ? scaled_digits - scaled_quotient : scaled_quotient - scaled_digits;
    if (128 * r >= static_cast<Wide>(63) * powers_of_five[index]) return false;
    value = quotient;
    return true;
}

// The value of a decimal digit, 10 or more for any other character.
constexpr unsigned digit_value(char c) noexcept {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - static_cast<unsigned>('0');
}

// Characters that continue a number after its digits: the point, the exponent letters and the
// suffixes. A text whose digits are followed by one of them, or by blanks and then a digit, goes
// the whole way.
constexpr bool continues_common_decimal(char c) noexcept {
    return c == '.' || (c >= '0' && c <= '9') || upper(c) == 'E' || upper(c) == 'D' || is_suffix(c);
}

}  // namespace

bool convert_common_decimal(std::string_view text, NumericConversion& result) noexcept {
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* p = first;
    while (p != last && is_blank_before_number(*p)) ++p;
    // The whole rest lies within the examined 255 characters, so no limit cuts the number short.
    if (static_cast<std::size_t>(last - p) > scan_limit) return false;
    bool minus = false;
    if (p != last && (*p == '+' || *p == '-')) {
        minus = *p == '-';
        ++p;
    }
    // The digits as one integer, the point left out; it is used only when there are at most 19
    // digits, leading zeros included, which cannot wrap. Trailing zeros are digits of it: they
    // stand in the significand as the padding would.
    std::uint64_t digits = 0;
    const char* const integer_begin = p;
    for (unsigned d = 0; p != last && (d = digit_value(*p)) < 10; ++p) digits = digits * 10 + d;
    std::ptrdiff_t digit_count = p - integer_begin;
    int decimals = 0;
    if (p != last && *p == '.') {
        const char* const fraction_begin = ++p;
        for (unsigned d = 0; p != last && (d = digit_value(*p)) < 10; ++p) digits = digits * 10 + d;
        decimals = static_cast<int>(p - fraction_begin);
        digit_count += decimals;
    }
    if (digit_count == 0 || digit_count > 19) return false;
    const char* stop = p;
    while (stop != last && is_blank(*stop)) ++stop;
    if (stop != last && continues_common_decimal(*stop)) return false;

    result.failure = NumericFailure::none;
    result.end = static_cast<std::uint32_t>(stop - first);
    result.value = 0.0;  // no significant digit: +0, whatever the sign
    if (digits == 0) return true;
    double magnitude = 0.0;
    if (!quotient_is_the_scaled_value(digits, decimals, magnitude)) {
        // The significant digits are those of the integer; more than 18 go the whole way, which
        // drops the rest. The same significand and power of ten as the whole conversion, through
        // the same scaling, give the same value bit for bit; nothing this short can overflow.
        int significant = 1;
        while (significant <= significand_digits && digits >= small_powers_of_ten[significant]) ++significant;
        if (significant > significand_digits) return false;
        magnitude = to_double(scale_by_power_of_ten(
            extended_from_integer(digits * small_powers_of_ten[significand_digits - significant]),
            significant - decimals - significand_digits));
    }
    result.value = minus ? -magnitude : magnitude;
    return true;
}

// The shortcut, its quotient left aside, takes `tolvenar -` from 1,082 instructions an entry to 900,
// and the screen batch from 3,187 to 2,997, on 100,000 entries of bench/common.sh.
NumericConversion convert_numeric_text(std::string_view text) noexcept {
    NumericConversion result;
    if (convert_common_decimal(text, result)) return result;
    return convert_numeric_text_in_full(text);
}

// The whole conversion is integer arithmetic throughout, so the caller's floating-point settings
// are neither needed nor touched.
NumericConversion convert_numeric_text_in_full(std::string_view text) noexcept {
    std::size_t position = 0;
    while (position < text.size() && is_blank_before_number(text[position])) ++position;
    if (position < text.size() && text[position] == '&') return convert_prefixed(text, position + 1);
    return convert_decimal(text, position);
}

}  // namespace tolvenar
