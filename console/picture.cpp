#include "console/picture.hpp"

#include <bit>

#include "console/console_state.hpp"
#include "console/picture_format.hpp"

namespace {

static_assert(max_field_text < sizeof NumberTextMemo::Entry::text);

// The text of a value through a field, from the memo when it has been formatted before.
const NumberTextMemo::Entry& field_text(NumberTextMemo& memo, float value, PictureField field) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t key = static_cast<std::uint32_t>(field.integer_places) << 16 |
                              static_cast<std::uint32_t>(field.has_point) << 8 | field.decimal_places;
    // Fibonacci hashing spreads neighbouring floats over the table.
    const std::uint32_t hash = (bits ^ key * 0x9E3779B9U) * 0x9E3779B9U;
    NumberTextMemo::Entry& entry = memo.entries[hash >> 20];
    static_assert(NumberTextMemo::size == 1U << 12);
    if (!entry.used || entry.value_bits != bits || entry.field_key != key) {
        const FieldText text = format_through_picture(value, field);
        entry.used = true;
        entry.value_bits = bits;
        entry.field_key = key;
        entry.length = text.length;
        for (std::size_t i = 0; i < text.length; ++i) entry.text[i] = text.bytes[i];
    }
    return entry;
}

}  // namespace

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
        const NumberTextMemo::Entry& text = field_text(console.number_texts, value, located.field);
        put_chars(console, text.text, text.length);
    }
    end_line(console);
    active.picture_mode = false;
}
