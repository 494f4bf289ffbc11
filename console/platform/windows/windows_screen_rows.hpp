#pragma once
// Which rows of a console window to write to bring it up to date with the grid. Free of the
// console itself, so that it builds and is tested on every platform: the window is known by what
// was last written to each of its rows.

#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// What each row of the console's window is known to show.
struct ConsoleShown {
    bool valid[max_screen_height] = {};               ///< by window row: `cells` holds what it shows
    Cell cells[max_screen_height][max_screen_width];  ///< by window row, the grid cells written there
};

/// Grid rows first..last, shown on the window's rows from `window_row` down: one write.
struct RowRun {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint16_t window_row = 0;
};

/// Forgets what the window shows, so that the next update writes every row.
void console_shown_reset(ConsoleShown& shown);

/// The first run of grid rows from `from` on that differ from what their window rows show, and
/// that neighbouring window rows show; false when none from `from` on differs. The run is taken
/// as written. `view_top` places the grid on a window lower than it (see `terminal_row_of`).
bool next_changed_run(ConsoleShown& shown, const ScreenView& view, std::uint16_t view_top,
                      std::uint16_t window_rows, std::uint16_t from, RowRun& run);

}  // namespace tolvenar
