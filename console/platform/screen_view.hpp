#pragma once
// The view of a grid on a terminal or window lower than it, as the terminal renderer and the
// Windows console's drawing both place it: which grid row each of its rows shows. Free of I/O.

#include <cstdint>

namespace tolvenar {

/// The view that keeps the cursor row shown on a terminal lower than the grid, as the grid row on
/// the terminal's first row. The bottom row stays on the terminal's last row and the rows above it
/// show a window onto the others; the window stays where it is while the cursor row is in it or on
/// the bottom row, and otherwise moves just far enough to take the cursor row in. A terminal of
/// one row shows the cursor row alone.
std::uint16_t view_top_for(std::uint16_t view_top, std::uint16_t cursor_row, std::uint16_t grid_height,
                           std::uint16_t terminal_rows);

/// The terminal row that shows a grid row in the view whose first grid row is `view_top`, or 0
/// when it is not shown. A terminal as high as the grid shows every row where it is.
std::uint16_t terminal_row_of(std::uint16_t grid_row, std::uint16_t grid_height, std::uint16_t terminal_rows,
                              std::uint16_t view_top);

}  // namespace tolvenar
