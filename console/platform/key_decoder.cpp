#include "console/platform/key_decoder.hpp"

#include <array>
#include <iterator>

#include "console/platform/cp437.hpp"
#include "console/platform/pc_keyboard.hpp"
#include "console/platform/text_primitives.hpp"

namespace tolvenar {

// Sequences are tokenised the ECMA-48 way, never by length or by comparing whole strings:
//   ESC [  parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E
//   ESC O  the same (older terminals put the modifier there: ESC O 2 P), usually just a final
//   ESC [ [ and one byte: the Linux console's F1 to F5
// and the key is then looked up by (final byte, first parameter, modifier parameter) in the
// tables below. Two departures from the grammar, both for rxvt: its Shift forms end in '$', an
// intermediate byte by the grammar (no key sequence uses '$' as an intermediate), and its Ctrl
// forms end in '^' and '@', which are final bytes anyway.
//
// Whatever cannot be a key is dropped whole: a sequence with an unknown final byte or number,
// a report (parameters beginning < = > ?), a sequence with intermediates, or one with its bytes
// out of order. A control byte, DEL or a byte beyond ASCII inside a sequence cuts it short:
// the sequence so far is dropped and that byte is read afresh (an Esc there starts the next
// sequence, as when a terminal's sequence was lost in part).

namespace {

using Stage = KeyDecoder::Stage;

// The modifier bits of the xterm modifier parameter, which is 1 plus their sum. Its Meta bit
// (8) counts as Alt: terminals that tell them apart send Meta for the Alt key.
constexpr std::uint8_t meta_bit = 8;

constexpr std::uint8_t esc = 0x1B;
constexpr PcKey esc_key = plain_key(esc);
constexpr PcKey alt_esc_key = alt_key(esc);

// A key chosen by a sequence's final byte; `modifiers` are implied by the sequence itself.
// To add a sequence, add a row to the table of its introducer.
struct FinalRow {
    char final_byte;
    NamedKey key;
    std::uint8_t modifiers;
};

// ESC [ final (the first parameter, normally 1, is ignored; the second is the modifier).
constexpr FinalRow csi_finals[] = {
    {'A', NamedKey::up, 0},
    {'B', NamedKey::down, 0},
    {'C', NamedKey::right, 0},
    {'D', NamedKey::left, 0},
    {'H', NamedKey::home, 0},
    {'F', NamedKey::end, 0},
    {'P', NamedKey::f1, 0},
    {'Q', NamedKey::f2, 0},
    {'R', NamedKey::f3, 0},
    {'S', NamedKey::f4, 0},
    {'Z', NamedKey::tab, shift_bit},  // Shift+Tab
    {'a', NamedKey::up, shift_bit},
    {'b', NamedKey::down, shift_bit},  // rxvt Shift+arrows
    {'c', NamedKey::right, shift_bit},
    {'d', NamedKey::left, shift_bit},
};

// ESC O final (a sole parameter is the modifier).
constexpr FinalRow ss3_finals[] = {
    {'A', NamedKey::up, 0},           {'B', NamedKey::down, 0},
    {'C', NamedKey::right, 0},        {'D', NamedKey::left, 0},
    {'H', NamedKey::home, 0},         {'F', NamedKey::end, 0},
    {'P', NamedKey::f1, 0},           {'Q', NamedKey::f2, 0},
    {'R', NamedKey::f3, 0},           {'S', NamedKey::f4, 0},
    {'a', NamedKey::up, ctrl_bit},    {'b', NamedKey::down, ctrl_bit},  // rxvt Ctrl+arrows
    {'c', NamedKey::right, ctrl_bit}, {'d', NamedKey::left, ctrl_bit},
};

// ESC [ [ final: the Linux console.
constexpr FinalRow bracket_finals[] = {
    {'A', NamedKey::f1, 0}, {'B', NamedKey::f2, 0}, {'C', NamedKey::f3, 0},
    {'D', NamedKey::f4, 0}, {'E', NamedKey::f5, 0},
};

// ESC O final of the numeric keypad in its application mode: the character the key types.
struct KeypadRow {
    char final_byte;
    char typed;
};
constexpr KeypadRow keypad_finals[] = {
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'},  {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},  {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// ESC [ number final, for the finals below: the key chosen by the first parameter. To add a
// key, add its number. 7 and 8 are rxvt's Home and End; 25 to 34 are rxvt's Shift+F3 to
// Shift+F10 (its Shift+F1 and Shift+F2 are the numbers of F11 and F12, which win).
struct NumberRow {
    std::uint16_t number;
    NamedKey key;
    std::uint8_t modifiers;
};
constexpr NumberRow numbered_keys[] = {
    {1, NamedKey::home, 0},         {2, NamedKey::insert, 0},      {3, NamedKey::del, 0},
    {4, NamedKey::end, 0},          {5, NamedKey::page_up, 0},     {6, NamedKey::page_down, 0},
    {7, NamedKey::home, 0},         {8, NamedKey::end, 0},         {11, NamedKey::f1, 0},
    {12, NamedKey::f2, 0},          {13, NamedKey::f3, 0},         {14, NamedKey::f4, 0},
    {15, NamedKey::f5, 0},          {17, NamedKey::f6, 0},         {18, NamedKey::f7, 0},
    {19, NamedKey::f8, 0},          {20, NamedKey::f9, 0},         {21, NamedKey::f10, 0},
    {23, NamedKey::f11, 0},         {24, NamedKey::f12, 0},        {25, NamedKey::f3, shift_bit},
    {26, NamedKey::f4, shift_bit},  {28, NamedKey::f5, shift_bit}, {29, NamedKey::f6, shift_bit},
    {31, NamedKey::f7, shift_bit},  {32, NamedKey::f8, shift_bit}, {33, NamedKey::f9, shift_bit},
    {34, NamedKey::f10, shift_bit},
};

// The finals that end a numbered key, with the modifiers they carry: xterm's '~' (modifier in
// the second parameter), rxvt's '^' Ctrl, '$' Shift and '@' Ctrl+Shift.
struct SuffixRow {
    char final_byte;
    std::uint8_t modifiers;
};
constexpr SuffixRow numbered_suffixes[] = {
    {'~', 0},
    {'^', ctrl_bit},
    {'$', shift_bit},
    {'@', ctrl_bit | shift_bit},
};

// The modifier bits of an xterm modifier parameter (0 when it is absent).
std::uint8_t modifier_bits(std::uint16_t parameter) {
    if (parameter <= 1) return 0;
    const unsigned bits = parameter - 1u;
    std::uint8_t result = static_cast<std::uint8_t>(bits & (shift_bit | alt_bit | ctrl_bit));
    if ((bits & meta_bit) != 0) result |= alt_bit;
    return result;
}

void push(KeyDecoder& decoder, PcKey key) {
    if (decoder.queue_count == decoder_queue_capacity) return;
    decoder.queue[(decoder.queue_head + decoder.queue_count) % decoder_queue_capacity] = key;
    ++decoder.queue_count;
}

void begin_sequence(KeyDecoder& decoder, bool ss3) {
    decoder.stage = Stage::control;
    decoder.ss3 = ss3;
    decoder.private_marker = false;
    decoder.intermediate = false;
    decoder.malformed = false;
    decoder.sub_parameter = false;
    decoder.parameter_seen = false;
    decoder.parameter_count = 0;
    decoder.parameters[0] = 0;
    decoder.parameters[1] = 0;
}

void back_to_ground(KeyDecoder& decoder) {
    decoder.stage = Stage::ground;
    decoder.alt = false;
}

void parameter_byte(KeyDecoder& decoder, std::uint8_t byte) {
    decoder.parameter_seen = true;
    if (byte >= '<') {
        decoder.private_marker = true;
        return;
    }
    if (decoder.parameter_count == 0) decoder.parameter_count = 1;
    if (byte == ';') {
        decoder.sub_parameter = false;
        if (decoder.parameter_count < 255) ++decoder.parameter_count;
        return;
    }
    if (byte == ':') {
        decoder.sub_parameter = true;  // kitty's sub-parameters (alternate keys) add nothing here
        return;
    }
    const unsigned index = decoder.parameter_count - 1u;
    if (decoder.sub_parameter || index >= std::size(decoder.parameters)) return;
    std::uint16_t& value = decoder.parameters[index];
    // No key number has five digits; a longer number stays at 10000 instead of wrapping round
    // onto the number of a key.
    value = value < 1000 ? static_cast<std::uint16_t>(value * 10u + (byte - '0')) : std::uint16_t{10000};
}

const FinalRow* find_final(const FinalRow* first, const FinalRow* last, std::uint8_t final_byte) {
    for (; first != last; ++first)
        if (static_cast<std::uint8_t>(first->final_byte) == final_byte) return first;
    return nullptr;
}

// The key of a complete sequence; false when it is not one.
bool sequence_key(const KeyDecoder& decoder, std::uint8_t final_byte, PcKey& key) {
    if (decoder.malformed || decoder.private_marker || decoder.intermediate) return false;
    const std::uint8_t alt = decoder.alt ? alt_bit : 0;
    const std::uint16_t second = decoder.parameter_count >= 2 ? decoder.parameters[1] : 0;
    if (decoder.ss3) {
        const std::uint16_t modifier = decoder.parameter_count == 1 ? decoder.parameters[0] : second;
        const std::uint8_t modifiers = static_cast<std::uint8_t>(modifier_bits(modifier) | alt);
        if (const FinalRow* row = find_final(std::begin(ss3_finals), std::end(ss3_finals), final_byte)) {
            key = named_key(row->key, static_cast<std::uint8_t>(row->modifiers | modifiers));
            return true;
        }
        for (const KeypadRow& row : keypad_finals) {
            if (static_cast<std::uint8_t>(row.final_byte) != final_byte) continue;
            const auto typed = static_cast<std::uint8_t>(row.typed);
            key = (modifiers & alt_bit) != 0 ? alt_key(typed) : plain_key(typed);
            return true;
        }
        return false;
    }
    const std::uint8_t modifiers = static_cast<std::uint8_t>(modifier_bits(second) | alt);
    const FinalRow* row = find_final(std::begin(csi_finals), std::end(csi_finals), final_byte);
    if (row != nullptr) {
        // The first parameter of these is 1 when a modifier follows; any other is no key.
        if (decoder.parameters[0] > 1) return false;
        key = named_key(row->key, static_cast<std::uint8_t>(row->modifiers | modifiers));
        return true;
    }
    for (const SuffixRow& suffix : numbered_suffixes) {
        if (static_cast<std::uint8_t>(suffix.final_byte) != final_byte) continue;
        if (decoder.parameter_count == 0) return false;
        for (const NumberRow& number : numbered_keys) {
            if (number.number != decoder.parameters[0]) continue;
            key = named_key(number.key,
                            static_cast<std::uint8_t>(number.modifiers | suffix.modifiers | modifiers));
            return true;
        }
        return false;
    }
    return false;
}

void finish_sequence(KeyDecoder& decoder, std::uint8_t final_byte) {
    PcKey key;
    if (sequence_key(decoder, final_byte, key)) push(decoder, key);
    back_to_ground(decoder);
}

void finish_bracket(KeyDecoder& decoder, std::uint8_t final_byte) {
    if (const FinalRow* row = find_final(std::begin(bracket_finals), std::end(bracket_finals), final_byte))
        push(decoder, named_key(row->key, decoder.alt ? alt_bit : 0));
    back_to_ground(decoder);
}

// A completed UTF-8 character.
void character_key(KeyDecoder& decoder, char32_t code_point) {
    const int byte = cp437_byte_of(code_point);
    // Alt with a character beyond ASCII has no PC form.
    if (byte < 0 || decoder.alt)
        push(decoder, unrepresentable_key);
    else
        push(decoder, {static_cast<std::uint8_t>(byte), 0});
    back_to_ground(decoder);
}

// A byte that begins a key; `decoder.alt` says whether an Esc came before it.
void ground_byte(KeyDecoder& decoder, std::uint8_t byte) {
    if (byte < 0x80) {
        push(decoder, decoder.alt ? alt_key(byte) : plain_key(byte));
        back_to_ground(decoder);
        return;
    }
    if (decoder.charset_bytes != nullptr) {
        const std::uint8_t character = decoder.charset_bytes[byte - 0x80];
        if (character == 0 || decoder.alt)
            push(decoder, unrepresentable_key);
        else
            push(decoder, {character, 0});
        back_to_ground(decoder);
        return;
    }
    const Utf8Lead lead = utf8_lead(byte);
    if (lead.length == 0) {  // a continuation byte out of place, or a byte UTF-8 never uses
        push(decoder, unrepresentable_key);
        back_to_ground(decoder);
        return;
    }
    const auto remaining = static_cast<std::uint8_t>(lead.length - 1);
    decoder.stage = Stage::utf8;
    decoder.utf8_remaining = remaining;
    decoder.utf8_low = lead.low;
    decoder.utf8_high = lead.high;
    decoder.code_point = static_cast<char32_t>(byte & (0x3F >> remaining));
}

}  // namespace

void decoder_feed(KeyDecoder& decoder, std::uint8_t byte) {
    switch (decoder.stage) {
        case Stage::ground:
            if (byte == esc)
                decoder.stage = Stage::escape;
            else
                ground_byte(decoder, byte);
            return;
        case Stage::escape:
            if (byte == '[' || byte == 'O') {
                begin_sequence(decoder, byte == 'O');
            } else if (byte == esc) {
                decoder.stage = Stage::escape_twice;
            } else {
                decoder.alt = true;
                ground_byte(decoder, byte);
            }
            return;
        case Stage::escape_twice:
            // rxvt sends Alt with a cursor key as an Esc before the key's sequence.
            if (byte == '[' || byte == 'O') {
                begin_sequence(decoder, byte == 'O');
                decoder.alt = true;
                return;
            }
            push(decoder, alt_esc_key);
            back_to_ground(decoder);
            decoder_feed(decoder, byte);
            return;
        case Stage::control:
            if (byte >= 0x30 && byte <= 0x3F) {
                if (decoder.intermediate) decoder.malformed = true;  // parameters come first
                parameter_byte(decoder, byte);
            } else if (byte >= 0x20 && byte <= 0x2F) {
                if (byte == '$' && !decoder.ss3 && decoder.parameter_seen && !decoder.intermediate)
                    finish_sequence(decoder, byte);
                else
                    decoder.intermediate = true;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                if (byte == '[' && !decoder.ss3 && !decoder.parameter_seen && !decoder.intermediate)
                    decoder.stage = Stage::bracket;
                else
                    finish_sequence(decoder, byte);
            } else {
                back_to_ground(decoder);
                decoder_feed(decoder, byte);
            }
            return;
        case Stage::bracket:
            if (byte >= 0x20 && byte <= 0x7E) {
                finish_bracket(decoder, byte);
            } else {
                back_to_ground(decoder);
                decoder_feed(decoder, byte);
            }
            return;
        case Stage::utf8:
            if (byte < decoder.utf8_low || byte > decoder.utf8_high) {
                push(decoder, unrepresentable_key);  // the character broken off so far
                back_to_ground(decoder);
                decoder_feed(decoder, byte);
                return;
            }
            decoder.code_point = (decoder.code_point << 6) | (byte & 0x3Fu);
            decoder.utf8_low = utf8_continuation_low;
            decoder.utf8_high = utf8_continuation_high;
            if (--decoder.utf8_remaining == 0) character_key(decoder, decoder.code_point);
            return;
    }
}

void decoder_timeout(KeyDecoder& decoder) {
    switch (decoder.stage) {
        case Stage::ground:
            return;
        case Stage::escape:
            push(decoder, esc_key);
            break;
        case Stage::escape_twice:
            push(decoder, alt_esc_key);
            break;
        case Stage::control:
            // Nothing after the introducer: the user typed Alt+[ or Alt+O.
            if (!decoder.parameter_seen && !decoder.intermediate)
                push(decoder, alt_key(decoder.ss3 ? 'O' : '['));
            break;
        case Stage::bracket:
            break;
        case Stage::utf8:
            push(decoder, unrepresentable_key);
            break;
    }
    back_to_ground(decoder);
}

bool decoder_pop(KeyDecoder& decoder, PcKey& key) {
    if (decoder.queue_count == 0) return false;
    key = decoder.queue[decoder.queue_head];
    decoder.queue_head = static_cast<std::uint8_t>((decoder.queue_head + 1u) % decoder_queue_capacity);
    --decoder.queue_count;
    return true;
}

bool decoder_holding(const KeyDecoder& decoder) { return decoder.stage != Stage::ground; }

bool decoder_has_key(const KeyDecoder& decoder) { return decoder.queue_count != 0; }

}  // namespace tolvenar
