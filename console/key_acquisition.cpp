#include "console/key_acquisition.hpp"

#include <array>
#include <iterator>
#include <string_view>

#include "console/console_state.hpp"
#include "console/platform/pc_keyboard.hpp"

namespace tolvenar {

namespace {

using Kind = KeyEvent::Kind;

constexpr KeyEvent character(std::uint8_t code) { return {Kind::character, code}; }
constexpr KeyEvent editing(std::uint8_t code) { return {Kind::editing_code, code}; }
constexpr KeyEvent special() { return {Kind::special_key, 0}; }

// The event of a key or byte with a code 0 to 31.
constexpr KeyEvent control_character(std::uint8_t code) {
    switch (code) {
        case 0:
            return character(254);  // a line never holds a NUL
        case 1:
        case 4:
        case 15:
        case 16:
        case 17:
        case 19:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return character(code);  // entered into the line like any other character
        case 27:
            return editing(21);  // Esc erases the line, as Ctrl+U does
        default:
            return editing(code);
    }
}

constexpr std::uint8_t scan_of(NamedKey key, std::uint8_t modifiers = 0) {
    return named_key(key, modifiers).scan_code;
}

// The extended keys by scan code: what each gives; a scan code not set here is discarded and
// the wait goes on. The keys are named by the PC keyboard's own table, which the platform's key
// source speaks, so a scan code is written only there. To add a key, set its row.
struct ExtendedKey {
    bool known = false;
    KeyEvent event;
};

constexpr std::array<ExtendedKey, 256> make_extended_keys() {
    std::array<ExtendedKey, 256> keys{};
    const auto set = [&keys](std::uint8_t scan, KeyEvent event) { keys[scan] = {true, event}; };
    // F1 to F12, and refused with Shift, Ctrl or Alt.
    constexpr NamedKey function_keys[] = {NamedKey::f1, NamedKey::f2,  NamedKey::f3,  NamedKey::f4,
                                          NamedKey::f5, NamedKey::f6,  NamedKey::f7,  NamedKey::f8,
                                          NamedKey::f9, NamedKey::f10, NamedKey::f11, NamedKey::f12};
    for (std::size_t i = 0; i < std::size(function_keys); ++i) {
        const NamedKey key = function_keys[i];
        set(scan_of(key), {Kind::function_key, static_cast<std::uint8_t>(i + 1)});
        for (const std::uint8_t modifier : {shift_bit, ctrl_bit, alt_bit})
            set(scan_of(key, modifier), special());
    }
    // Alt with a letter, and Alt+1 to Alt+=: refused.
    for (const char typed : std::string_view("abcdefghijklmnopqrstuvwxyz1234567890-=")) {
        set(alt_key(static_cast<std::uint8_t>(typed)).scan_code, special());
    }
    // The cursor and editing keys.
    set(scan_of(NamedKey::left, ctrl_bit), editing(2));
    set(scan_of(NamedKey::end, ctrl_bit), editing(5));
    set(scan_of(NamedKey::right, ctrl_bit), editing(6));
    set(scan_of(NamedKey::home), editing(11));
    set(scan_of(NamedKey::home, ctrl_bit), editing(12));
    set(scan_of(NamedKey::end), editing(14));
    set(scan_of(NamedKey::insert), editing(18));
    set(scan_of(NamedKey::page_down, ctrl_bit), editing(26));
    set(scan_of(NamedKey::right), editing(28));
    set(scan_of(NamedKey::left), editing(29));
    set(scan_of(NamedKey::up), editing(30));
    set(scan_of(NamedKey::down), editing(31));
    set(scan_of(NamedKey::del), editing(127));
    // The other keys that are refused.
    set(plain_key(0).scan_code, special());  // Ctrl+2
    set(scan_of(NamedKey::tab, shift_bit), special());
    set(scan_of(NamedKey::page_up), special());
    set(scan_of(NamedKey::page_down), special());
    set(scan_of(NamedKey::page_up, ctrl_bit), special());
    set(ctrl_print_screen_key.scan_code, special());
    return keys;
}

constexpr std::array<ExtendedKey, 256> extended_keys = make_extended_keys();

// The bytes of redirected input that are the character of their own code.
constexpr std::array<bool, 256> make_characters_as_read() {
    std::array<bool, 256> as_read{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const KeyEvent event = byte < 32 ? control_character(static_cast<std::uint8_t>(byte))
                                         : character(static_cast<std::uint8_t>(byte));
        as_read[byte] = event.kind == Kind::character && event.code == byte;
    }
    return as_read;
}

constexpr std::array<bool, 256> characters_as_read = make_characters_as_read();

// The line editor takes a plain line of redirected input as its characters without looking.
constexpr bool plain_bytes_are_characters_as_read() {
    for (unsigned byte = lowest_plain_byte; byte < 256; ++byte) {
        if (!characters_as_read[byte]) return false;
    }
    return true;
}
static_assert(plain_bytes_are_characters_as_read());

}  // namespace

bool translate_key(PcKey key, bool enhanced, KeyEvent& event) {
    const std::uint8_t c = key.char_code;
    const std::uint8_t s = key.scan_code;
    if (c == ctrl_break_key.char_code && s == ctrl_break_key.scan_code) {
        event = editing(3);  // the break, as Ctrl+C gives it
        return true;
    }
    // E0h and F0h mark the grey keys of the enhanced keyboard. With scan code 0 they are the
    // typed characters 224 and 240, which the PC could not tell from the mark.
    if (c == 0 || (enhanced && (c == 0xE0 || c == 0xF0) && s != 0)) {
        if (!extended_keys[s].known) return false;
        event = extended_keys[s].event;
        return true;
    }
    event = c < 32 ? control_character(c) : character(c);
    return true;
}

KeyEvent translate_input_byte(int byte) {
    if (byte < 0 || byte > 255) return {Kind::end_of_input, 0};
    const auto code = static_cast<std::uint8_t>(byte);
    return code < 32 ? control_character(code) : character(code);
}

std::size_t input_characters_ahead(const unsigned char* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count && characters_as_read[bytes[i]]) ++i;
    return i;
}

bool key_waiting() { return platform_key_waiting(); }

bool take_key_event(const ConsoleState& console, KeyEvent& event) {
    if (console.input_redirected) {
        event = translate_input_byte(platform_read_input_byte());
        return true;
    }
    return translate_key(platform_read_key(), enhanced_keyboard, event);
}

KeyEvent next_key_event(const ConsoleState& console) {
    KeyEvent event;
    while (!take_key_event(console, event)) {
    }
    return event;
}

}  // namespace tolvenar
