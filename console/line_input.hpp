#pragma once
// Line input: one line typed and edited in place on the console.

#include <cstdint>
#include <string_view>

#include "console/text.hpp"

namespace tolvenar {

struct ConsoleState;

/// The state of one call of read_line.
struct LineEditor {
    char text[256] = {};             ///< the line being edited, NUL-terminated; never holds a NUL of its own
    std::uint16_t length = 0;        ///< characters in text, 0..255
    std::uint16_t cursor_index = 0;  ///< index of the character under the cursor, 0..length
    bool insert_mode = false;        ///< false: overwrite mode
    char pending[16] = {};           ///< characters typed ahead, not yet placed
    std::uint8_t pending_count = 0;  ///< characters in pending
    /// A batch of the characters typed since the last editing code was refused: the rest of that
    /// run is dropped too, so that the line keeps only a start of what was typed.
    bool run_refused = false;
    bool finished = false;  ///< set by ENTER
};

inline constexpr std::uint16_t max_line_length = 255;

/// Writes `prompt`, edits one line until ENTER and stores it in `target` (cut or padded to
/// `fixed_length` when that is not 0). A line end follows ENTER unless bit 2 of `flags` is set.
void read_line(ConsoleState& console, std::string_view prompt, Text& target, std::uint16_t fixed_length,
               std::uint16_t flags);

}  // namespace tolvenar
