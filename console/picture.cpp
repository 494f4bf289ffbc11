#include "console/picture.hpp"

#include "console/console_state.hpp"
#include "console/picture_format.hpp"

void set_picture(ConsoleState& console, std::string_view picture) {
    ActivePicture& active = console.picture;
    // The copy is what later writes use, so the caller may change its text afterwards. Pictures are
    // short; a longer one keeps its first characters, which hold its field.
    const std::size_t n =
        picture.size() < sizeof active.picture_text ? picture.size() : sizeof active.picture_text;
    for (std::size_t i = 0; i < n; ++i) active.picture_text[i] = picture[i];
    active.picture_length = static_cast<std::uint8_t>(n);
    active.picture_mode = true;
}

void write_number_line(ConsoleState& console, float value) {
    ActivePicture& active = console.picture;
    const LocatedField located = locate_picture_field({active.picture_text, active.picture_length});
    // A picture without a field writes no number, only the line end.
    if (located.found) {
        const FieldText text = format_through_picture(value, located.field);
        put_chars(console, text.bytes, text.length);
    }
    end_line(console);
    active.picture_mode = false;
}
