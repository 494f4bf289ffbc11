#include "console/picture.hpp"

#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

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
    static_assert(std::has_single_bit(NumberTextMemo::size));
    constexpr int index_shift = 32 - std::countr_zero(NumberTextMemo::size);
    NumberTextMemo::Entry& entry = memo.entries[hash >> index_shift];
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

// Pictures are a few bytes long: a loop beats a call of the library's comparison.
bool same_bytes(const char* bytes, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (bytes[i] != text[i]) return false;
    }
    return true;
}

}  // namespace

void set_picture(ConsoleState& console, std::string_view picture) {
    ActivePicture& active = console.picture;
    active.picture_mode = true;
    // A picture set before is copied from where it was kept, its field with it.
    for (const ActivePicture::FieldOfPicture& known : active.known_fields) {
        if (known.text_length != 0 && known.text_length == picture.size() &&
            same_bytes(known.text, picture)) {
            std::memcpy(active.picture_text, known.text, sizeof known.text);
            active.picture_length = known.text_length;
            active.field = known;
            return;
        }
    }
    // The copy is what later writes use, so the caller may change its text afterwards. Pictures are
    // short; a longer one keeps its first characters, which hold its field.
    const std::size_t n =
        picture.size() < sizeof active.picture_text ? picture.size() : sizeof active.picture_text;
    for (std::size_t i = 0; i < n; ++i) active.picture_text[i] = picture[i];
    active.picture_length = static_cast<std::uint8_t>(n);
    const LocatedField located = locate_picture_field({active.picture_text, active.picture_length});
    active.field = {};
    active.field.found = located.found;
    active.field.integer_places = located.field.integer_places;
    active.field.has_point = located.field.has_point;
    active.field.decimal_places = located.field.decimal_places;
    // Only a short picture is kept; an empty one is never looked up.
    if (n == 0 || n > sizeof active.field.text) return;
    for (std::size_t i = 0; i < n; ++i) active.field.text[i] = picture[i];
    active.field.text_length = static_cast<std::uint8_t>(n);
    active.known_fields[active.next_known] = active.field;
    active.next_known = static_cast<std::uint8_t>((active.next_known + 1) % std::size(active.known_fields));
}

void write_number_line(ConsoleState& console, float value) {
    ActivePicture& active = console.picture;
    // A picture without a field writes no number, only the line end.
    if (active.field.found) {
        const PictureField field{active.field.integer_places, active.field.has_point,
                                 active.field.decimal_places};
        const NumberTextMemo::Entry& text = field_text(console.number_texts, value, field);
        put_chars(console, text.text, text.length);
    }
    end_line(console);
    active.picture_mode = false;
}
