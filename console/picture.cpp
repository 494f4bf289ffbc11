#include "console/picture.hpp"

#include <string_view>

#include "console/console_state.hpp"
#include "console/numeric/picture_format.hpp"

namespace tolvenar {

void set_picture(ConsoleState& console, std::string_view picture) {
    ActivePicture& active = console.picture;
    active.picture_mode = true;
    // Parsed here rather than at the write: a picture is a few characters, and what is kept of it
    // is then only its field.
    const LocatedField located = locate_picture_field(picture);
    active.has_field = located.found;
    active.field = located.field;
}

void write_number_line(ConsoleState& console, float value) {
    ActivePicture& active = console.picture;
    // A picture without a field writes no number, only the line end.
    if (active.has_field) {
        const FieldText text = format_through_picture(value, active.field);
        put_chars(console, text.bytes, text.length);
    }
    end_line(console);
    active.picture_mode = false;
}

}  // namespace tolvenar
