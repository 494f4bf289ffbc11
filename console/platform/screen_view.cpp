/*
 * Shows a grid on a terminal that may have fewer rows. view_top_for picks the grid row for the
 * top, and terminal_row_of maps rows by that result, so both need the same two heights.
 */
#include "console/platform/screen_view.hpp"

#include <algorithm>

namespace tolvenar {

std::uint16_t view_top_for(std::uint16_t view_top, std::uint16_t cursor_row, std::uint16_t grid_height,
                           std::uint16_t terminal_rows) {
    if (terminal_rows >= grid_height) return 1;
    if (terminal_rows <= 1) return std::clamp<std::uint16_t>(cursor_row, 1, grid_height);
    // The window: terminal rows 1 to terminal_rows - 1, onto grid rows 1 to grid_height - 1.
    const auto window = static_cast<std::uint16_t>(terminal_rows - 1);
    std::uint16_t top = view_top;
    if (cursor_row < grid_height) {
        if (cursor_row < top) {
            top = cursor_row;
        } else if (cursor_row >= top + window) {
            // With 25 grid rows on 10 terminal rows the window is 9: cursor row 15 gives 15 - 9 +
            // 1 = 7, showing rows 7 to 15.
            top = static_cast<std::uint16_t>(cursor_row - window + 1);
        }
    }
    // The highest top, 16 in that example, ends the window on row 24, just above the fixed bottom
    // row.
    return std::clamp<std::uint16_t>(top, 1, static_cast<std::uint16_t>(grid_height - window));
}

std::uint16_t terminal_row_of(std::uint16_t grid_row, std::uint16_t grid_height, std::uint16_t terminal_rows,
                              std::uint16_t view_top) {
    if (terminal_rows >= grid_height) return grid_row;
    if (terminal_rows <= 1) return grid_row == view_top ? 1 : 0;
    if (grid_row == grid_height) return terminal_rows;
    if (grid_row < view_top || grid_row - view_top >= terminal_rows - 1) return 0;
    return static_cast<std::uint16_t>(grid_row - view_top + 1);
}

}  // namespace tolvenar
