#include "console/platform/windows/windows_key_records.hpp"

#include "console/platform/cp437.hpp"
#include "console/platform/key_decoder.hpp"
#include "console/platform/pc_keyboard.hpp"

namespace tolvenar {

namespace {

using namespace console_key;

// The named key of a virtual-key code, if it has one.
bool named_of(std::uint16_t vk, NamedKey& named) {
    struct Row {
        std::uint16_t vk;
        NamedKey key;
    };
    static constexpr Row rows[] = {
        {vk_up, NamedKey::up},         {vk_down, NamedKey::down},      {vk_right, NamedKey::right},
        {vk_left, NamedKey::left},     {vk_home, NamedKey::home},      {vk_end, NamedKey::end},
        {vk_prior, NamedKey::page_up}, {vk_next, NamedKey::page_down}, {vk_insert, NamedKey::insert},
        {vk_delete, NamedKey::del},    {vk_tab, NamedKey::tab},
    };
    if (vk >= vk_f1 && vk <= vk_f12) {
        named = static_cast<NamedKey>(static_cast<unsigned>(NamedKey::f1) + (vk - vk_f1));
        return true;
    }
    for (const Row& row : rows) {
        if (row.vk != vk) continue;
        named = row.key;
        return true;
    }
    return false;
}

// The key of a typed character that is not ASCII: its code page 437 byte, with no scan code as
// the PC gives a character composed on the keypad.
PcKey beyond_ascii(char16_t character) {
    const int byte = cp437_byte_of(character);
    return byte < 0 ? unrepresentable_key : PcKey{static_cast<std::uint8_t>(byte), 0};
}

}  // namespace

bool console_key_to_pc(const ConsoleKeyRecord& record, PcKey& key) {
    // Esc types its own character, also where a console gives it typing nothing (wine's, in a
    // terminal).
    const char16_t c =
        record.character == 0 && record.virtual_key == vk_escape ? char16_t{27} : record.character;
    // A low surrogate ends a character outside the basic plane, whose high one already gave
    // the key that no code page 437 byte shows.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (!record.key_down) {
        // Alt held while digits are typed on the keypad: the character comes with Alt's release.
        if (record.virtual_key != vk_menu || c == 0) return false;
        key = c < 128 ? plain_key(static_cast<std::uint8_t>(c)) : beyond_ascii(c);
        return true;
    }
    if (record.virtual_key == vk_cancel) return false;

    const std::uint32_t state = record.control_state;
    const bool ctrl = (state & (left_ctrl | right_ctrl)) != 0;
    bool alt = (state & (left_alt | right_alt)) != 0;
    const bool grey = (state & enhanced) != 0;
    // AltGr is Right Alt with Left Ctrl; the character it types is the key.
    const bool alt_gr = (state & right_alt) != 0 && (state & left_ctrl) != 0 && c >= 32;
    if (alt_gr) alt = false;
    const std::uint8_t modifiers = static_cast<std::uint8_t>(
        ((state & shift) != 0 ? shift_bit : 0) | (alt ? alt_bit : 0) | (ctrl && !alt_gr ? ctrl_bit : 0));

    NamedKey named{};
    if (named_of(record.virtual_key, named)) {
        // With Alt held, the keypad's keys are digits of a character code being typed.
        if (alt && !grey && named < NamedKey::del) return false;
        key = named_key(named, modifiers);
        // The grey cursor and editing keys mark their character code with E0h, but for Alt.
        if (grey && !alt && key.char_code == 0 && named <= NamedKey::del) key.char_code = 0xE0;
        return true;
    }
    if (c == 0) {
        // Ctrl+2 is the one key that types the character code 0.
        if (ctrl && record.virtual_key == vk_2) {
            key = plain_key(0);
            return true;
        }
        return false;  // Shift, Ctrl or Alt alone, a lock key, Ctrl with a key that types nothing
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
        key = unrepresentable_key;
        return true;
    }
    if (c >= 128) {
        key = beyond_ascii(c);
        return true;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    if (alt) {
        key = alt_key(byte);
        return true;
    }
    // Backspace, Enter and Esc keep their own scan code whatever they type: Ctrl+Backspace
    // types 127, Ctrl+Enter 10.
    switch (record.virtual_key) {
        case vk_back:
            key = {byte, 0x0E};
            break;
        case vk_return:
            key = {byte, 0x1C};
            break;
        case vk_escape:
            key = {byte, 0x01};
            break;
        default:
            key = plain_key(byte);
    }
    // The grey Enter and keypad slash: the character with E0h for the scan code.
    if (grey) key.scan_code = 0xE0;
    return true;
}

}  // namespace tolvenar
