#pragma once
// The Windows console's key records as PC keys. Free of the console itself, so that it builds and
// is tested on every platform: the record's fields come in as plain numbers, with the values the
// console gives them.

#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// The parts of a console key record that tell the key.
struct ConsoleKeyRecord {
    bool key_down = true;
    std::uint16_t virtual_key = 0;    ///< the console's virtual-key code
    std::uint16_t scan_code = 0;      ///< the keyboard's own scan code of the key
    char16_t character = 0;           ///< the UTF-16 unit the key types, or 0
    std::uint32_t control_state = 0;  ///< modifier and lock bits, below
};

// The bits of `control_state` and the virtual-key codes, as the console defines them.
namespace console_key {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t enhanced = 0x0100;  ///< a grey key of the enhanced keyboard

inline constexpr std::uint16_t vk_cancel = 0x03;  ///< Ctrl+Break
inline constexpr std::uint16_t vk_back = 0x08;
inline constexpr std::uint16_t vk_tab = 0x09;
inline constexpr std::uint16_t vk_return = 0x0D;
inline constexpr std::uint16_t vk_menu = 0x12;  ///< Alt
inline constexpr std::uint16_t vk_escape = 0x1B;
inline constexpr std::uint16_t vk_prior = 0x21;  ///< PgUp
inline constexpr std::uint16_t vk_next = 0x22;   ///< PgDn
inline constexpr std::uint16_t vk_end = 0x23;
inline constexpr std::uint16_t vk_home = 0x24;
inline constexpr std::uint16_t vk_left = 0x25;
inline constexpr std::uint16_t vk_up = 0x26;
inline constexpr std::uint16_t vk_right = 0x27;
inline constexpr std::uint16_t vk_down = 0x28;
inline constexpr std::uint16_t vk_insert = 0x2D;
inline constexpr std::uint16_t vk_delete = 0x2E;
inline constexpr std::uint16_t vk_2 = 0x32;
inline constexpr std::uint16_t vk_f1 = 0x70;
inline constexpr std::uint16_t vk_f12 = 0x7B;
}  // namespace console_key

/// The PC key of a key record; false for records that are no key of their own: key releases
/// (but for the one that ends an Alt+keypad entry), the keypad's digits typed with Alt, Shift,
/// Ctrl and Alt alone, the lock keys, Ctrl with a key that types nothing, and Ctrl+Break, which
/// the console sends as a control event instead.
bool console_key_to_pc(const ConsoleKeyRecord& record, PcKey& key);

}  // namespace tolvenar
