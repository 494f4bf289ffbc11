// Arbitrary bytes through the text conversion, and arbitrary float bit patterns through the picture
// formatting. Any crash, sanitizer report or broken promise below aborts the run.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/numeric_conversion.hpp"
#include "console/picture_format.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const NumericConversion result = convert_numeric_text(text);
    require(!std::isnan(result.value));
    if (result.failure == NumericFailure::none) require(std::isfinite(result.value));
    if (result.failure != NumericFailure::none) require(result.value == 0.0);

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
    return 0;
}
