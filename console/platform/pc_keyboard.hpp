#pragma once
// The PC keyboard: which key pair (character code, scan code) each key gives, alone and with
// Shift, Ctrl or Alt, as the PC's enhanced keyboard service reports it. Every platform's key
// source speaks in these pairs, whatever its own events are: a terminal's bytes, a console's key
// records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// Modifier bits of a key press.
inline constexpr std::uint8_t shift_bit = 1;
inline constexpr std::uint8_t alt_bit = 2;
inline constexpr std::uint8_t ctrl_bit = 4;

namespace pc_keyboard_detail {
// The scan code of the key that types each ASCII byte on a US keyboard. The control bytes are
// the keys typed with Ctrl (1 is Ctrl+A, 30 Ctrl+6), except those a terminal sends for keys of
// their own: 8 and 127 Backspace, 9 Tab, 13 Enter, 27 Esc; 0 is Ctrl+2.
constexpr std::array<std::uint8_t, 128> make_ascii_scan_codes() {
    std::array<std::uint8_t, 128> scan{};
    // Each row: the characters of one row of keys, in the order of their scan codes.
    struct KeyRow {
        const char* characters;
        std::uint8_t first_scan_code;
    };
    constexpr KeyRow rows[] = {
        {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
        {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},  {" ", 0x39},
    };
    for (const KeyRow& row : rows) {
        for (std::uint8_t i = 0; row.characters[i] != 0; ++i)
            scan[static_cast<std::uint8_t>(row.characters[i])] =
                static_cast<std::uint8_t>(row.first_scan_code + i);
    }
    for (std::uint8_t c = 1; c <= 26; ++c) scan[c] = scan['a' + c - 1];
    scan[0] = 0x03;
    scan[8] = 0x0E;
    scan[9] = 0x0F;
    scan[13] = 0x1C;
    scan[27] = 0x01;
    scan[28] = 0x2B;
    scan[29] = 0x1B;
    scan[30] = 0x07;
    scan[31] = 0x0C;
    scan[127] = 0x0E;
    return scan;
}
}  // namespace pc_keyboard_detail
/// The scan code of the key that types each ASCII byte.
inline constexpr std::array<std::uint8_t, 128> ascii_scan_codes = pc_keyboard_detail::make_ascii_scan_codes();

/// Ctrl+Break, which the keyboard service gives as no character and no scan code.
inline constexpr PcKey ctrl_break_key{0, 0};
/// Ctrl+PrtSc, a key no terminal sends.
inline constexpr PcKey ctrl_print_screen_key{0, 0x72};

/// The key that types an ASCII byte.
constexpr PcKey plain_key(std::uint8_t byte) {
    if (byte == 0) return {0, 0x03};    // Ctrl+2 (and Ctrl+Space) has no character code
    if (byte == 127) return {8, 0x0E};  // the terminals' Backspace is the PC's
    return {byte, ascii_scan_codes[byte]};
}

/// The scan code is that of a letter key.
constexpr bool letter_scan_code(std::uint8_t scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}

/// The key of an ASCII byte typed with Alt. As on the PC, Alt outranks Ctrl and Shift:
/// Alt+Ctrl+A and Alt+Shift+A are Alt+A.
constexpr PcKey alt_key(std::uint8_t byte) {
    const std::uint8_t scan = ascii_scan_codes[byte];
    if (letter_scan_code(scan)) return {0, scan};
    if (scan >= 0x02 && scan <= 0x0D) return {0, static_cast<std::uint8_t>(scan + 0x76)};  // Alt+1 .. Alt+=
    if (scan == 0x0F) return {0, 0xA5};                                                    // Alt+Tab
    if (scan == 0x39) return {' ', 0x39};  // Alt+Space types a blank
    return {0, scan};                      // Alt+Esc, Alt+Backspace, Alt+Enter, Alt+[ ...
}

/// The keys that are not characters, and Tab, whose forms with Shift, Ctrl and Alt differ.
enum class NamedKey : std::uint8_t {
    up,
    down,
    right,
    left,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    tab,
};

namespace pc_keyboard_detail {
struct Forms {
    PcKey plain, shifted, with_ctrl, with_alt;
};

// One row per `NamedKey`, in its order. Shift does not change a cursor or editing key on the
// PC, hence the repeated plain form.
constexpr Forms named_forms[] = {
    {{0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},  // Up
    {{0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},  // Down
    {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},  // Right
    {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},  // Left
    {{0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},  // Home
    {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},  // End
    {{0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},  // PgUp
    {{0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},  // PgDn
    {{0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},  // Ins
    {{0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},  // Del
    {{0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},  // F1
    {{0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},  // F2
    {{0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},  // F3
    {{0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},  // F4
    {{0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},  // F5
    {{0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},  // F6
    {{0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},  // F7
    {{0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},  // F8
    {{0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},  // F9
    {{0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},  // F10
    {{0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},  // F11
    {{0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},  // F12
    {{9, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},  // Tab
};
static_assert(std::size(named_forms) == static_cast<std::size_t>(NamedKey::tab) + 1);
}  // namespace pc_keyboard_detail

/// The key pair of a named key with modifier bits; Alt outranks Ctrl, Ctrl outranks Shift.
constexpr PcKey named_key(NamedKey key, std::uint8_t modifiers) {
    const pc_keyboard_detail::Forms& forms = pc_keyboard_detail::named_forms[static_cast<std::size_t>(key)];
    if ((modifiers & alt_bit) != 0) return forms.with_alt;
    if ((modifiers & ctrl_bit) != 0) return forms.with_ctrl;
    if ((modifiers & shift_bit) != 0) return forms.shifted;
    return forms.plain;
}

}  // namespace tolvenar
