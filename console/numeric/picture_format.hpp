#pragma once
// Writing a single through a picture field such as "###.###": its decimal digits, their rounding
// and the layout of the field. Pure; the console-facing writing is in console/picture.hpp.

#include <cstddef>
#include <cstdint>
#include <string_view>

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
LocatedField locate_picture_field(std::string_view picture) noexcept;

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
DecimalForm to_decimal_form(float value) noexcept;

/// The form rounded to `count` significant digits, half away from zero, looking only at the first
/// dropped digit. Rounded away to nothing it becomes "0" with point 0, keeping its sign.
DecimalForm round_decimal_form(const DecimalForm& form, int count) noexcept;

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
/// places. Infinities and NaN are written as "%INF", "%-INF" and "%NAN". The text is always that
/// of format_through_decimal_form; the values a screen shows take a shorter way to it.
FieldText format_through_picture(float value, PictureField field) noexcept;

/// The same text, always built from the value's sixteen-digit decimal form: the definition that
/// format_through_picture's shorter way is checked against.
FieldText format_through_decimal_form(float value, PictureField field) noexcept;

}  // namespace tolvenar
