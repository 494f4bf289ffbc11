#pragma once
// Reading the console's grid back as text, for tests that compare screen rows as strings.

#include <string>

#include "console/console_state.hpp"

namespace tolvenar {

/// The characters of one row (1-based), all `screen_width` of them, blanks included.
inline std::string screen_row(const ConsoleState& console, int row) {
    std::string text;
    for (int column = 0; column < console.screen_width; ++column) {
        text += static_cast<char>(console.cells[row - 1][column].character);
    }
    return text;
}

/// The characters of one row without its trailing blanks.
inline std::string screen_row_trimmed(const ConsoleState& console, int row) {
    std::string text = screen_row(console, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

/// Every cell of the grid within the screen size has this attribute.
inline bool all_attributes_are(const ConsoleState& console, std::uint8_t attribute) {
    for (int row = 0; row < console.screen_height; ++row) {
        for (int column = 0; column < console.screen_width; ++column) {
            if (console.cells[row][column].attribute != attribute) return false;
        }
    }
    return true;
}

}  // namespace tolvenar
