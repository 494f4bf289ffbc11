#include "console/key_acquisition.hpp"

#include "console/console_state.hpp"
#include "console/platform/pc_keyboard.hpp"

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

// The event of an extended key; false for the keys that are discarded.
bool extended_key(std::uint8_t scan, KeyEvent& event) {
    // F1 to F10 with Shift, Ctrl or Alt are refused without a lookup.
    if (scan >= 0x54 && scan <= 0x71) {
        event = special();
        return true;
    }
    if (scan >= 0x3B && scan <= 0x44) {
        event = {Kind::function_key, static_cast<std::uint8_t>(scan - 0x3A)};
        return true;
    }
    if (scan == 0x85 || scan == 0x86) {
        event = {Kind::function_key, static_cast<std::uint8_t>(scan - 0x85 + 11)};
        return true;
    }
    // Shift, Ctrl and Alt with F11 and F12; Alt with a letter; Alt+1 to Alt+=.
    if ((scan >= 0x87 && scan <= 0x8C) || letter_scan_code(scan) || (scan >= 0x78 && scan <= 0x83)) {
        event = special();
        return true;
    }
    // The cursor and editing keys, and the other keys that are refused. A scan code that is not
    // here is discarded.
    struct Row {
        std::uint8_t scan;
        KeyEvent event;
    };
    static constexpr Row rows[] = {
        {0x73, editing(2)},    // Ctrl+Left
        {0x75, editing(5)},    // Ctrl+End
        {0x74, editing(6)},    // Ctrl+Right
        {0x47, editing(11)},   // Home
        {0x77, editing(12)},   // Ctrl+Home
        {0x4F, editing(14)},   // End
        {0x52, editing(18)},   // Ins
        {0x76, editing(26)},   // Ctrl+PgDn
        {0x4D, editing(28)},   // Right
        {0x4B, editing(29)},   // Left
        {0x48, editing(30)},   // Up
        {0x50, editing(31)},   // Down
        {0x53, editing(127)},  // Del
        {0x03, special()},     // Ctrl+2
        {0x0F, special()},     // Shift+Tab
        {0x49, special()},     // PgUp
        {0x51, special()},     // PgDn
        {0x72, special()},     // Ctrl+PrtSc
        {0x84, special()},     // Ctrl+PgUp
    };
    for (const Row& row : rows) {
        if (row.scan != scan) continue;
        event = row.event;
        return true;
    }
    return false;
}

}  // namespace

bool translate_key(PcKey key, bool enhanced, KeyEvent& event) {
    const std::uint8_t c = key.char_code;
    const std::uint8_t s = key.scan_code;
    if (c == 0 && s == 0) {  // Ctrl+Break
        event = editing(3);
        return true;
    }
    // E0h and F0h mark the grey keys of the enhanced keyboard. With scan code 0 they are the
    // typed characters 224 and 240, which the PC could not tell from the mark.
    if (c == 0 || (enhanced && (c == 0xE0 || c == 0xF0) && s != 0)) return extended_key(s, event);
    event = c < 32 ? control_character(c) : character(c);
    return true;
}

KeyEvent translate_input_byte(int byte) {
    if (byte < 0 || byte > 255) return {Kind::end_of_input, 0};
    const auto code = static_cast<std::uint8_t>(byte);
    return code < 32 ? control_character(code) : character(code);
}

bool key_waiting(const ConsoleState&) { return platform_key_waiting(); }

bool take_key_event(const ConsoleState& console, KeyEvent& event) {
    if (console.input_redirected) {
        event = translate_input_byte(platform_read_input_byte());
        return true;
    }
    return translate_key(platform_read_key(), enhanced_keyboard, event);
}

KeyEvent next_key_event(const ConsoleState& console) {
    if (console.input_redirected) return translate_input_byte(platform_read_input_byte());
    KeyEvent event;
    while (!translate_key(platform_read_key(), enhanced_keyboard, event)) {
    }
    return event;
}
