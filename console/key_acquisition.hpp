#pragma once
// Key acquisition: the next key of the keyboard, or the next byte of redirected input, as one
// input event of the line editor.

#include <cstdint>

struct ConsoleState;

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
bool key_waiting(const ConsoleState& console);
/// Waits for the next key, or reads the next byte of redirected input, and returns its event.
KeyEvent next_key_event(const ConsoleState& console);
