#pragma once
// Key acquisition: the next key of the keyboard, or the next byte of redirected input, as one
// input event of the line editor.

#include <cstddef>
#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

struct ConsoleState;

/// A 101/102-key keyboard is present: F11, F12 and the grey keys exist, and a character code
/// E0h or F0h with a scan code marks an extended key. Always so on this platform.
inline constexpr bool enhanced_keyboard = true;

/// The result of one acquisition.
struct KeyEvent {
    enum class Kind : std::uint8_t {
        character,     ///< `code` is a character 1..255 to enter
        editing_code,  ///< `code` is an editing code 2..31 or 127
        function_key,  ///< `code` is the key number 1..12 (F1..F12)
        special_key,   ///< a key to refuse with the bell
        end_of_input,  ///< redirected standard input is exhausted
    };
    Kind kind = Kind::special_key;
    std::uint8_t code = 0;
};

/// A key is waiting on the keyboard (used only while standard input is the keyboard).
bool key_waiting();
/// Waits for the next key, or reads the next byte of redirected input, and returns its event.
KeyEvent next_key_event(const ConsoleState& console);
/// Takes one key, or one byte of redirected input, without going on past a discarded key: false
/// when the key taken was discarded, so that the caller can show what is pending before the
/// next wait.
bool take_key_event(const ConsoleState& console, KeyEvent& event);

/// The event of a key of the keyboard; false when the key is discarded and the wait goes on.
/// The typed characters 224, 240 and 253 are characters like any other: the PC's artefacts of
/// Alt with the numeric keypad do not arise here.
bool translate_key(PcKey key, bool enhanced, KeyEvent& event);
/// The event of a byte of redirected input (-1: its end). Byte 254 is the character 254.
KeyEvent translate_input_byte(int byte);
/// How many of the bytes of redirected input, from the first, are each the character of its own
/// code: the bytes the line editor places as they are.
std::size_t input_characters_ahead(const unsigned char* bytes, std::size_t count);

}  // namespace tolvenar
