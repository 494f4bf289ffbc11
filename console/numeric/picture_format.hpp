#pragma once
// Writing a single through a picture field such as "###.###": its decimal digits, their rounding
// and the layout of the field. Pure, and constexpr, so that the band plan's texts are made while
// compiling; the console-facing writing is in console/picture.hpp.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "console/numeric/extended.hpp"

namespace tolvenar {

/// The numeric field of a picture: a run of '#' holding at most one '.', at most 24 characters.
struct PictureField {
    std::uint8_t integer_places = 0;  ///< '#' before the point, or in the whole field without one
    bool has_point = false;           ///< the field holds a '.'
    std::uint8_t decimal_places = 0;  ///< '#' after the point; 0 without a point
};

inline constexpr std::size_t max_field_width = 24;

/// Where the first field of a picture lies, if it has one.
struct LocatedField {
    bool found = false;      ///< the picture holds a field
    std::size_t start = 0;   ///< index of its first character
    std::size_t length = 0;  ///< its characters
    PictureField field;      ///< what it holds
};

/// The first field from the start of the picture: a run of '#' that may hold one '.' among or after
/// them, or a '.' followed by at least one '#'. A longer run is cut at 24 characters.
constexpr LocatedField locate_picture_field(std::string_view picture) noexcept;

/// A value as decimal digits: magnitude 0.d1 d2 ... dn * 10^point_position.
struct DecimalForm {
    bool negative = false;         ///< below zero; zero of either sign is not negative
    std::uint8_t digit_count = 1;  ///< n, 1..16
    char digits[16] = {'0'};       ///< '0'..'9', no trailing '0'; d1 is '0' only for zero
    int point_position = 0;        ///< p; 0 for zero
};

/// The digits of a DecimalForm, without copying.
inline std::string_view form_digits(const DecimalForm& form) noexcept {
    return {form.digits, form.digit_count};
}

/// `scale_limit`, `one_tenth` and `digit_bias` of the digit extraction.
/// scale_limit = 1 - 922 * 2^-64, exactly; a scaled value at or above it belongs one decade up.
inline constexpr Extended scale_limit = {false, 0x3FFE, 0xFFFFFFFFFFFFFC66};
/// 0.1 rounded to the nearest value of the format.
inline constexpr Extended one_tenth = {false, 0x3FFB, 0xCCCCCCCCCCCCCCCD};
/// 922 * 2^-64, just under half a unit of the 16th digit, so that rounding to 16 digits happens in
/// the same pass as the extraction and an exact half at the 17th digit is dropped.
inline constexpr Extended digit_bias = {false, 0x3FC8, 0xE680000000000000};

/// The first 16 significant decimal digits of the float's exact value, rounded to nearest with an
/// exact half at the 17th digit dropped. For finite values.
constexpr DecimalForm to_decimal_form(float value) noexcept;

/// The form rounded to `count` significant digits, half away from zero, looking only at the first
/// dropped digit. Rounded away to nothing it becomes "0" with point 0, keeping its sign.
constexpr DecimalForm round_decimal_form(const DecimalForm& form, int count) noexcept;

/// The longest text of a field: the marker, 24 places and 4 of overflow or of exponent (29), or,
/// for a negative value in exponential form through a field with no integer place, two markers,
/// the sign, the point with up to 23 places and the exponent (31).
inline constexpr std::size_t max_field_text = 31;

/// The text of a field, in a fixed buffer.
struct FieldText {
    std::uint8_t length = 0;           ///< characters in use
    char bytes[max_field_text + 1]{};  ///< the characters
};

inline std::string_view field_text_view(const FieldText& text) noexcept { return {text.bytes, text.length}; }

/// The text of the value written through the field: filled from the right with blanks, "%" before
/// a value too wide for the field, the exponential form when it is too wide by more than four
/// places. Infinities and NaN are written as "%INF", "%-INF" and "%NAN".
constexpr FieldText format_through_picture(float value, PictureField field) noexcept;

// ---- Definitions -------------------------------------------------------------------------------

namespace detail {

// Digits extracted from the 72-bit fraction; the 16th is already rounded by digit_bias.
constexpr int extracted_digits = 16;

constexpr void strip_trailing_zeros(DecimalForm& form) noexcept {
    while (form.digit_count > 1 && form.digits[form.digit_count - 1] == '0') --form.digit_count;
}

constexpr DecimalForm zero_form(bool negative) noexcept {
    DecimalForm form;
    form.negative = negative;
    return form;
}

// Appends to a field text; the layout never writes more than max_field_text characters, and the
// check keeps a fault there from writing outside the buffer.
struct TextBuilder {
    FieldText text;
    constexpr void put(char c) noexcept {
        if (text.length < max_field_text) text.bytes[text.length++] = c;
    }
    constexpr void repeat(char c, int count) noexcept {
        for (int i = 0; i < count; ++i) put(c);
    }
};

// Digit i (0-based) of the form, '0' past its last digit.
constexpr char digit_at(const DecimalForm& form, int i) noexcept {
    return i >= 0 && i < form.digit_count ? form.digits[i] : '0';
}

// The integer digits, then the point and the decimal places: zeros up to the first significant
// place, the digits that follow the integer ones, and '0' to the end of the field.
constexpr void put_digits(TextBuilder& out, const DecimalForm& form, int integer_digits,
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

constexpr void put_exponential(TextBuilder& out, DecimalForm form, const PictureField& field) noexcept {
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

}  // namespace detail

constexpr LocatedField locate_picture_field(std::string_view picture) noexcept {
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

constexpr DecimalForm to_decimal_form(float value) noexcept {
    const Extended x = extended_from_float(value);
    if (x.significand == 0) return detail::zero_form(false);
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
    form.digit_count = detail::extracted_digits;
    // The 72-bit fraction in two parts: the low 64 bits and the 8 above them. Each step multiplies
    // by ten; the digit is what rises above bit 72.
    const Wide fraction = to_fixed72(m) + to_fixed72(digit_bias);
    auto low = static_cast<std::uint64_t>(fraction);
    auto high = static_cast<std::uint64_t>(fraction >> 64);
    // The digits are gathered eight to a word and stored at once: storing them one byte at a time
    // let the compiler pack them through the stack, which cost more than the arithmetic.
    std::uint64_t words[2] = {0, 0};
    for (int i = 0; i < detail::extracted_digits; ++i) {
        const Wide product = static_cast<Wide>(low) * 10;
        low = static_cast<std::uint64_t>(product);
        high = high * 10 + static_cast<std::uint64_t>(product >> 64);
        const int byte = std::endian::native == std::endian::little ? i % 8 : 7 - i % 8;
        words[i / 8] |= ('0' + (high >> 8)) << (8 * byte);
        high &= 0xFF;
    }
    if (std::is_constant_evaluated()) {
        for (int i = 0; i < detail::extracted_digits; ++i) {
            const int byte = std::endian::native == std::endian::little ? i % 8 : 7 - i % 8;
            form.digits[i] = static_cast<char>(words[i / 8] >> (8 * byte));
        }
    } else {
        std::memcpy(form.digits, words, sizeof words);
    }
    detail::strip_trailing_zeros(form);
    return form;
}

constexpr DecimalForm round_decimal_form(const DecimalForm& form, int count) noexcept {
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
    detail::strip_trailing_zeros(rounded);
    return rounded;
}

constexpr FieldText format_through_picture(float value, PictureField field) noexcept {
    detail::TextBuilder out;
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
        detail::put_digits(out, form, integer_digits, used);
    } else if (excess <= 4) {
        out.put('%');
        if (form.negative) out.put('-');
        detail::put_digits(out, form, integer_digits, used);
    } else {
        detail::put_exponential(out, exact, used);
    }
    return out.text;
}

}  // namespace tolvenar
