// Arbitrary bytes through the text conversion, and arbitrary float bit patterns through the picture
// formatting. Any crash, sanitizer report or broken promise below aborts the run.
//
// The property of the conversion: a decimal number built from the bytes (sign, digits with leading
// zeros and more than 18 of them, point, exponent) has the value of an exact big-integer reference
// made from its 18-digit significand and power of ten. Where the scaling is exact up to its last
// product, the value is that reference rounded to 64 bits and then to a double, bit for bit;
// everywhere else it is the correctly rounded reference unless that lies within the scaling's
// error of a rounding boundary, where either neighbour is accepted (see check_decimal). The common
// entry's shortcut gives, for every text, what the whole way gives.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/numeric/numeric_conversion.hpp"
#include "console/numeric/picture_format.hpp"
#include "tests/support/big_unsigned.hpp"

namespace tolvenar {

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The bound of a field's text: 29, except for a negative value in exponential form through a field
// with no integer place, which takes two markers.
void check_text(const FieldText& text, const PictureField& field) {
    require(text.length <= max_field_text);
    if (text.length > 29) require(field.integer_places == 0 && text.bytes[0] == '%' && text.bytes[1] == '%');
}

void check_form(float value) {
    if (!std::isfinite(value)) return;
    const DecimalForm form = to_decimal_form(value);
    require(form.digit_count >= 1 && form.digit_count <= 16);
    for (std::size_t i = 0; i < form.digit_count; ++i)
        require(form.digits[i] >= '0' && form.digits[i] <= '9');
    if (value == 0.0F) {
        require(form.digit_count == 1 && form.digits[0] == '0' && form.point_position == 0 && !form.negative);
        return;
    }
    require(form.digits[0] != '0');
    require(form.digit_count == 1 || form.digits[form.digit_count - 1] != '0');
    require(form.negative == (value < 0.0F));
    // Sixteen digits are more than a float needs: read back, they give the float again.
    char text[40];
    std::size_t n = 0;
    text[n++] = '.';
    for (std::size_t i = 0; i < form.digit_count; ++i) text[n++] = form.digits[i];
    text[n++] = 'E';
    int p = form.point_position;
    if (p < 0) {
        text[n++] = '-';
        p = -p;
    }
    text[n++] = static_cast<char>('0' + p / 10);
    text[n++] = static_cast<char>('0' + p % 10);
    const NumericConversion back = convert_numeric_text({text, n});
    require(back.failure == NumericFailure::none);
    require(static_cast<float>(back.value) == std::fabs(value));
}

// ---- The exact reference of a decimal number ---------------------------------------------------

using Big = BigUnsigned;
__extension__ typedef unsigned __int128 Quotient;

unsigned bit_length(const Big& x) {
    if (x.is_zero()) return 0;
    return 32 * static_cast<unsigned>(x.limbs.size() - 1) + 32 -
           static_cast<unsigned>(std::countl_zero(x.limbs.back()));
}

unsigned trailing_zero_bits(const Big& x) {
    unsigned count = 0;
    for (const std::uint32_t limb : x.limbs) {
        if (limb != 0) return count + static_cast<unsigned>(std::countr_zero(limb));
        count += 32;
    }
    return count;
}

const Big& power_of_ten(unsigned n) {
    static const std::vector<Big> powers = [] {
        std::vector<Big> all{Big(1)};
        for (unsigned i = 1; i <= 400; ++i) all.push_back(times(all.back(), 10));
        return all;
    }();
    return powers.at(n);
}

// A value m * 2^e.
struct Binary {
    Quotient m = 0;
    int e = 0;
};

// n / d rounded to `bits` significant bits, to nearest with ties to even, with no unit finer
// than 2^lowest (gradual underflow).
Binary round_quotient(const Big& n, const Big& d, int bits, int lowest) {
    if (n.is_zero()) return {0, lowest};
    int e = static_cast<int>(bit_length(n)) - static_cast<int>(bit_length(d)) - bits;
    if (e < lowest) e = lowest;
    for (;;) {
        Big rest = shifted(n, static_cast<unsigned>(e < 0 ? -e : 0));
        const Big divisor = shifted(d, static_cast<unsigned>(e > 0 ? e : 0));
        Quotient q = 0;
        for (int i = bits + 1; i >= 0; --i) {
            const Big part = shifted(divisor, static_cast<unsigned>(i));
            if (compare(rest, part) >= 0) {
                rest = distance(rest, part);
                q |= Quotient{1} << i;
            }
        }
        if (q >= Quotient{1} << bits) {
            ++e;  // one bit too many: a coarser unit
            continue;
        }
        const int half = compare(shifted(rest, 1), divisor);
        if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
        return {q, e};
    }
}

Big big_of(Quotient q) {
    return Big(static_cast<std::uint64_t>(q >> 64)).shift_left(64) + Big(static_cast<std::uint64_t>(q));
}

// A value rounded to a double as the hardware would: to nearest even, subnormals below 2^-1022.
double to_double_exactly(Binary b) {
    const Binary r =
        b.e >= 0 ? round_quotient(big_of(b.m).shift_left(static_cast<unsigned>(b.e)), Big(1), 53, -1074)
                 : round_quotient(big_of(b.m), Big(1).shift_left(static_cast<unsigned>(-b.e)), 53, -1074);
    return std::ldexp(static_cast<double>(r.m), r.e);
}

double rounded_to_double(const Big& n, const Big& d) {
    const Binary r = round_quotient(n, d, 53, -1074);
    return std::ldexp(static_cast<double>(r.m), r.e);
}

// Reads the fuzz bytes one by one; past their end, zeros.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    unsigned next() { return at < size ? data[at++] : 0u; }
};

// The scaling multiplies by at most three table factors, each within a relative 2^-64 of its
// power of ten, rounding each product to 64 bits: a relative error below 6 * 2^-64, bounded here
// by 2^-61.
constexpr std::uint64_t error_scale = std::uint64_t{1} << 61;

// A decimal number built from the bytes, converted, against the reference.
void check_decimal(Bytes in) {
    const unsigned form = in.next();
    const unsigned sign = form % 3;  // none, '+', '-'
    const bool point = (form & 4) != 0;
    const bool letter = (form & 8) != 0;
    const char letter_char = "EeDd"[(form >> 4) & 3];
    const unsigned exponent_sign = (form >> 6) & 3;  // none, '+', '-', none
    std::string digits(in.next() % 40, '0');
    for (unsigned count = in.next() % 40; count > 0; --count)
        digits.push_back(static_cast<char>('0' + in.next() % 10));
    const std::size_t point_at = point ? in.next() % (digits.size() + 1) : digits.size();
    std::string exponent_digits;
    if (letter) {
        for (unsigned count = in.next() % 7; count > 0; --count)
            exponent_digits.push_back(static_cast<char>('0' + in.next() % 10));
    }

    std::string text;
    if (sign == 1) text += '+';
    if (sign == 2) text += '-';
    text += digits.substr(0, point_at);
    if (point) text += '.';
    text += digits.substr(point_at);
    if (letter) {
        text += letter_char;
        if (exponent_sign == 1) text += '+';
        if (exponent_sign == 2) text += '-';
        text += exponent_digits;
    }
    const NumericConversion result = convert_numeric_text(text);
    const NumericConversion whole = convert_numeric_text_in_full(text);
    require(whole.end == result.end && whole.failure == result.failure &&
            std::bit_cast<std::uint64_t>(whole.value) == std::bit_cast<std::uint64_t>(result.value));
    require(result.failure != NumericFailure::type_mismatch);
    require(result.end == (digits.empty() ? 0 : text.size()));  // a number written whole is read whole

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {  // no significant digit: +0 whatever the sign and exponent
        require(result.failure == NumericFailure::none && result.value == 0.0 && !std::signbit(result.value));
        return;
    }
    // The 18-digit significand, and its power of ten: the exponent (saturating at 32767) plus the
    // digits from the first significant one to the point, minus 18, limited to -346..314.
    std::string significant = digits.substr(first, 18);
    significant.resize(18, '0');
    const std::uint64_t significand = std::stoull(significant);
    long exponent = 0;
    for (const char c : exponent_digits) exponent = std::min(exponent * 10 + (c - '0'), 32767L);
    if (exponent_sign == 2) exponent = -exponent;
    const long k =
        std::clamp(exponent + static_cast<long>(point_at) - static_cast<long>(first) - 18, -346L, 314L);

    const Big n = times(power_of_ten(static_cast<unsigned>(k > 0 ? k : 0)), significand);
    const Big& d = power_of_ten(static_cast<unsigned>(k < 0 ? -k : 0));
    // The bounds of what the scaling can give: the reference times 1 - 2^-61 and 1 + 2^-61.
    const Big low = times(n, error_scale - 1);
    const Big high = times(n, error_scale + 1);
    const Big scaled_d = shifted(d, 61);
    // The overflow threshold 2^1024 - 2^970, over the same denominator.
    const Big threshold = times(scaled_d, (std::uint64_t{1} << 54) - 1).shift_left(970);
    if (compare(low, threshold) >= 0) {
        require(result.failure == NumericFailure::overflow);
        return;
    }
    if (compare(high, threshold) < 0) require(result.failure == NumericFailure::none);
    if (result.failure == NumericFailure::overflow) return;  // within the error of the threshold

    require(std::signbit(result.value) == (sign == 2));
    const double magnitude = std::fabs(result.value);
    const double below = rounded_to_double(low, scaled_d);
    const double above = rounded_to_double(high, scaled_d);
    require(magnitude == below || magnitude == above);

    // The factors 10^1 to 10^7 and 10^8, 10^16, 10^24 are exact. With no other factor, and the
    // first product exact when there are two, only the last product rounds: the value is the
    // reference rounded to 64 bits, then to a double.
    const long units = k & 7;
    const bool exact_factors = k >= 0 && k < 32;
    const bool exact_first = units == 0 || k < 8 || [&] {
        const Big product = times(power_of_ten(static_cast<unsigned>(units)), significand);
        return bit_length(product) - trailing_zero_bits(product) <= 64;
    }();
    if (exact_factors && exact_first) {
        const Binary extended = round_quotient(n, d, 64, -100000);
        require(magnitude == to_double_exactly(extended));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const NumericConversion result = convert_numeric_text(text);
    // The common entry's shortcut gives what the whole way gives, bit for bit.
    const NumericConversion whole = convert_numeric_text_in_full(text);
    require(whole.end == result.end && whole.failure == result.failure &&
            std::bit_cast<std::uint64_t>(whole.value) == std::bit_cast<std::uint64_t>(result.value));
    require(!std::isnan(result.value));
    if (result.failure == NumericFailure::none) require(std::isfinite(result.value));
    if (result.failure != NumericFailure::none) require(result.value == 0.0);
    // What follows the reading's end takes no part in the result.
    require(result.end <= size);
    if (result.end > 0) {
        const NumericConversion read = convert_numeric_text(text.substr(0, result.end));
        require(read.end == result.end && read.failure == result.failure &&
                std::bit_cast<std::uint64_t>(read.value) == std::bit_cast<std::uint64_t>(result.value));
    }

    // A picture taken from the bytes as they are.
    const LocatedField located = locate_picture_field(text);
    if (located.found) {
        require(located.length <= max_field_width);
        require(located.field.integer_places +
                    (located.field.has_point ? 1 + located.field.decimal_places : 0) ==
                located.length);
    }

    if (size >= 6) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        const auto value = std::bit_cast<float>(bits);
        check_form(value);
        // A valid field from the next two bytes: up to 24 characters, at least one '#'.
        PictureField field;
        field.has_point = (data[5] & 1) != 0;
        unsigned integer_places = data[4] % 25u;
        if (field.has_point && integer_places == 24) integer_places = 23;
        const unsigned room = 24u - integer_places - (field.has_point ? 1u : 0u);
        unsigned decimal_places = field.has_point ? (data[5] >> 1) % (room + 1) : 0u;
        if (integer_places == 0 && decimal_places == 0) {
            if (field.has_point) {
                decimal_places = 1;
            } else {
                integer_places = 1;
            }
        }
        field.integer_places = static_cast<std::uint8_t>(integer_places);
        field.decimal_places = static_cast<std::uint8_t>(decimal_places);
        check_text(format_through_picture(value, field), field);
        if (located.found) check_text(format_through_picture(value, located.field), located.field);
    }

    check_decimal({data, size});
    return 0;
}

}  // namespace tolvenar
