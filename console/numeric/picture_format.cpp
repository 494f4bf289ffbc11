#include "console/numeric/picture_format.hpp"

#include <bit>
#include <cstring>

namespace tolvenar {

namespace {

using u128 = Wide;

// Digits extracted from the 72-bit fraction; the 16th is already rounded by digit_bias.
constexpr int extracted_digits = 16;

void strip_trailing_zeros(DecimalForm& form) noexcept {
    while (form.digit_count > 1 && form.digits[form.digit_count - 1] == '0') --form.digit_count;
}

DecimalForm zero_form(bool negative) noexcept {
    DecimalForm form;
    form.negative = negative;
    return form;
}

// Appends to a field text; the layout never writes more than max_field_text characters, and the
// check keeps a fault there from writing outside the buffer.
struct TextBuilder {
    FieldText text;
    void put(char c) noexcept {
        if (text.length < max_field_text) text.bytes[text.length++] = c;
    }
    void repeat(char c, int count) noexcept {
        for (int i = 0; i < count; ++i) put(c);
    }
};

// Digit i (0-based) of the form, '0' past its last digit.
char digit_at(const DecimalForm& form, int i) noexcept {
    return i >= 0 && i < form.digit_count ? form.digits[i] : '0';
}

// The integer digits, then the point and the decimal places: zeros up to the first significant
// place, the digits that follow the integer ones, and '0' to the end of the field.
void put_digits(TextBuilder& out, const DecimalForm& form, int integer_digits,
                const PictureField& field) noexcept {
    for (int i = 0; i < integer_digits; ++i) out.put(digit_at(form, i));
    if (!field.has_point) return;
    out.put('.');
    const int places = field.decimal_places;
    int written = 0;
    int leading_zeros = form.point_position < 0 ? -form.point_position : 0;
    if (leading_zeros > places) leading_zeros = places;
    for (; written < leading_zeros; ++written) out.put('0');
    for (int i = integer_digits; written < places; ++i, ++written) out.put(digit_at(form, i));
}

void put_exponential(TextBuilder& out, DecimalForm form, const PictureField& field) noexcept {
    const int integer_places = field.integer_places;
    const int decimal_places = field.decimal_places;
    const int s = form.negative ? 1 : 0;
    int shown_integers = integer_places > 0 ? integer_places - 1 : 0;  // one place is left to the sign
    int significant = shown_integers + decimal_places;
    if (significant == 0) {
        significant = 1;
        shown_integers = 1;
    }
    form = round_decimal_form(form, significant);
    const int exponent = form.point_position - shown_integers;
    const int blanks = integer_places - shown_integers - s;
    const int zero = (blanks >= 1 && shown_integers == 0) ? 1 : 0;

    out.put('%');
    if (blanks < 0) {
        out.put('%');  // no room even for the sign: a second marker stands in for the blanks
    } else {
        out.repeat(' ', blanks - zero);
    }
    if (form.negative) out.put('-');
    if (zero == 1) out.put('0');
    // The decimals follow the shown integer digits directly: no zeros before them here.
    for (int i = 0; i < shown_integers; ++i) out.put(digit_at(form, i));
    if (field.has_point) {
        out.put('.');
        for (int i = 0; i < decimal_places; ++i) out.put(digit_at(form, shown_integers + i));
    }
    out.put('E');
    out.put(exponent >= 0 ? '+' : '-');
    const int magnitude = exponent >= 0 ? exponent : -exponent;
    // A single's exponent needs two digits; a third is written if ever one is needed.
    if (magnitude >= 100) out.put(static_cast<char>('0' + magnitude / 100));
    out.put(static_cast<char>('0' + magnitude / 10 % 10));
    out.put(static_cast<char>('0' + magnitude % 10));
}

// Writes the last `count` decimal digits of n before `end`, two at a time, with leading zeros,
// and moves `end` to the first of them; returns what is left of n above them.
std::uint32_t put_digits_backward(char*& end, std::uint32_t n, int count) noexcept {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (; count >= 2; count -= 2, n /= 100) {
        end -= 2;
        std::memcpy(end, pairs + std::size_t{2} * (n % 100), 2);
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return n;
}

// The field's text straight from the float's binary form, without its sixteen decimal digits,
// for the values a screen shows: magnitudes below 2^24 that fit their field, through at most six
// decimals, with at most nine digits shown. The value is m * 2^-shift exactly, so the value in
// units of the last place shown is (m * 10^D) >> shift with an exact remainder.
//
// The sixteen-digit form lies within about half a unit of its 16th digit of the exact value, and
// with at most nine digits shown that is less than 10^-7 units of the last place. Rounding those
// digits half up therefore agrees with rounding the exact value half up, except where the exact
// remainder lies that close to one half: such values (and the exact halves) go the long way, as
// do values that overflow their field. Returns false when the text must come from the digits.
//
// It pays at start-up, where the band plan's 3,335 texts are made: in 132 us this way, against
// 340 us through the digits.
bool format_directly(float value, PictureField field, FieldText& text) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased_exponent = bits >> 23 & 0xFF;
    // Zeros, and normal floats from 2^-102 up to 2^24; smaller ones all show as zeros and go the
    // long way with the rest.
    const bool is_zero = (bits & 0x7FFFFFFFu) == 0;
    if (!is_zero && (biased_exponent < 25 || biased_exponent > 150)) return false;
    const int decimal_places = field.has_point ? field.decimal_places : 0;
    if (decimal_places > 6 || field.integer_places > max_field_width) return false;
    static constexpr std::uint32_t powers_of_ten[] = {1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};

    std::uint64_t units = 0;
    if (!is_zero) {
        const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
        const auto shift = static_cast<int>(150 - biased_exponent);      // 0..125
        const std::uint64_t scaled = m * powers_of_ten[decimal_places];  // below 2^44
        if (shift == 0) {
            units = scaled;
        } else if (shift < 60) {
            units = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            const std::uint64_t distance = rest > half ? rest - half : half - rest;
            // Within 2^-20 units of one half: more than the digits' own error, below 10^-7.
            if (distance <= half >> 19) return false;
            if (rest > half) ++units;
        }
        // From a shift of 60 the scaled value lies far below one half of a unit: it rounds to 0.
    }
    if (units >= 1000000000) return false;

    // A text that fits is exactly as wide as the field. It is built from the right: the decimal
    // places, the point, the integer digits, the '0' before the point, the sign; blanks before.
    std::memset(text.bytes, ' ', sizeof text.bytes);
    const int width = field.integer_places + (field.has_point ? 1 + decimal_places : 0);
    char* place = text.bytes + width;
    auto n = static_cast<std::uint32_t>(units);
    if (field.has_point) {
        n = put_digits_backward(place, n, decimal_places);
        *--place = '.';
    }
    const bool negative = !is_zero && bits >> 31 != 0;
    const int integer_room = field.integer_places - (negative ? 1 : 0);
    if (integer_room < 0 || (integer_room < 10 && n >= powers_of_ten[integer_room])) return false;
    if (n == 0) {
        if (integer_room >= 1) *--place = '0';
    } else {
        while (n >= 10) n = put_digits_backward(place, n, 2);
        if (n != 0) put_digits_backward(place, n, 1);
    }
    if (negative) *--place = '-';
    text.length = static_cast<std::uint8_t>(width);
    return true;
}

}  // namespace

LocatedField locate_picture_field(std::string_view picture) noexcept {
    const char* const text = picture.data();
    const std::size_t size = picture.size();
    std::size_t start = 0;
    while (start < size && text[start] != '#' &&
           !(text[start] == '.' && start + 1 < size && text[start + 1] == '#')) {
        ++start;
    }
    if (start == size) return {};
    // The '#' before the point, the point, the '#' after it; all of it within the longest field.
    const std::size_t limit = size - start < max_field_width ? size : start + max_field_width;
    std::size_t i = start;
    while (i < limit && text[i] == '#') ++i;
    const std::size_t integer_end = i;
    const bool has_point = i < limit && text[i] == '.';
    if (has_point) {
        ++i;
        while (i < limit && text[i] == '#') ++i;
    }
    LocatedField located;
    located.found = true;
    located.start = start;
    located.length = i - start;
    located.field.integer_places = static_cast<std::uint8_t>(integer_end - start);
    located.field.has_point = has_point;
    located.field.decimal_places = static_cast<std::uint8_t>(has_point ? i - integer_end - 1 : 0);
    return located;
}

DecimalForm to_decimal_form(float value) noexcept {
    const Extended x = extended_from_float(value);
    if (x.significand == 0) return zero_form(false);
    Extended magnitude = x;
    magnitude.negative = false;

    // 65536 * log10(2) is 19728 + 77/256 to within 0.002; t brings in the top of the significand,
    // so that the estimate is the true point position or one below it.
    const std::int64_t e = magnitude.exponent;
    const auto t = static_cast<std::int64_t>(magnitude.significand >> 56);
    const std::int64_t q = e * 19728 + 77 * (e / 256) + 154 * t - 323162868;
    const auto estimate = static_cast<int>(q >> 16);  // arithmetic shift: floor toward minus infinity

    Extended m = scale_by_power_of_ten(magnitude, -estimate);
    int point = estimate;
    if (compare(m, scale_limit) >= 0) {
        point = estimate + 1;
        m = multiply(m, one_tenth);
    }

    DecimalForm form;
    form.negative = x.negative;
    form.point_position = point;
    form.digit_count = extracted_digits;
    // The 72-bit fraction in two parts: the low 64 bits and the 8 above them. Each step multiplies
    // by ten; the digit is what rises above bit 72.
    const u128 fraction = to_fixed72(m) + to_fixed72(digit_bias);
    auto low = static_cast<std::uint64_t>(fraction);
    auto high = static_cast<std::uint64_t>(fraction >> 64);
    // The digits are gathered eight to a word and stored at once: storing them one byte at a time
    // let the compiler pack them through the stack, which cost more than the arithmetic.
    std::uint64_t words[2] = {0, 0};
    for (int i = 0; i < extracted_digits; ++i) {
        const u128 product = static_cast<u128>(low) * 10;
        low = static_cast<std::uint64_t>(product);
        high = high * 10 + static_cast<std::uint64_t>(product >> 64);
        const int byte = std::endian::native == std::endian::little ? i % 8 : 7 - i % 8;
        words[i / 8] |= ('0' + (high >> 8)) << (8 * byte);
        high &= 0xFF;
    }
    std::memcpy(form.digits, words, sizeof words);
    strip_trailing_zeros(form);
    return form;
}

DecimalForm round_decimal_form(const DecimalForm& form, int count) noexcept {
    if (count >= form.digit_count) return form;
    DecimalForm rounded = form;
    if (count < 0) count = 0;
    const char dropped = form.digits[count];
    if (dropped < '5') {
        if (count == 0) {
            rounded.digit_count = 1;
            rounded.digits[0] = '0';
            rounded.point_position = 0;
            return rounded;
        }
        rounded.digit_count = static_cast<std::uint8_t>(count);
    } else {
        int i = count - 1;
        while (i >= 0 && rounded.digits[i] == '9') --i;  // nines that overflow are dropped
        if (i < 0) {
            rounded.digit_count = 1;
            rounded.digits[0] = '1';
            ++rounded.point_position;
            return rounded;
        }
        ++rounded.digits[i];
        rounded.digit_count = static_cast<std::uint8_t>(i + 1);
    }
    strip_trailing_zeros(rounded);
    return rounded;
}

FieldText format_through_picture(float value, PictureField field) noexcept {
    FieldText text;
    if (!format_directly(value, field, text)) text = format_through_decimal_form(value, field);
    return text;
}

FieldText format_through_decimal_form(float value, PictureField field) noexcept {
    TextBuilder out;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x7F800000u) == 0x7F800000u) {
        out.put('%');
        if ((bits & 0x007FFFFFu) != 0) {
            out.put('N');
            out.put('A');
            out.put('N');
        } else {
            if ((bits >> 31) != 0) out.put('-');
            out.put('I');
            out.put('N');
            out.put('F');
        }
        return out.text;
    }

    const int integer_places = field.integer_places;
    const int decimal_places = field.has_point ? field.decimal_places : 0;
    const PictureField used{field.integer_places, field.has_point, static_cast<std::uint8_t>(decimal_places)};
    const DecimalForm exact = to_decimal_form(value);
    const int s = exact.negative ? 1 : 0;

    DecimalForm form = exact;
    if (form.point_position + decimal_places >= 0) {
        form = round_decimal_form(form, form.point_position + decimal_places);
        if (form.digits[0] == '0') form.point_position = 0;
    }
    // Below 0 the digits lie wholly beyond the last place and are left as they are: every place
    // shown is then 0.
    const int integer_digits = form.point_position > 0 ? form.point_position : 0;
    const int excess = integer_digits + s - integer_places;

    if (excess <= 0) {
        const int blanks = -excess;
        const int zero = (blanks >= 1 && integer_digits == 0) ? 1 : 0;
        out.repeat(' ', blanks - zero);
        if (form.negative) out.put('-');
        if (zero == 1) out.put('0');
        put_digits(out, form, integer_digits, used);
    } else if (excess <= 4) {
        out.put('%');
        if (form.negative) out.put('-');
        put_digits(out, form, integer_digits, used);
    } else {
        put_exponential(out, exact, used);
    }
    return out.text;
}

}  // namespace tolvenar
