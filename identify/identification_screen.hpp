#pragma once
// The screen of the identification record.

#include "identify/identification_state.hpp"

namespace tolvenar {

struct ConsoleState;

/// Clears the console and shows the record; the cursor ends at row 13, column 1.
void draw_identification_screen(ConsoleState& console, IdentificationState& state);

}  // namespace tolvenar
