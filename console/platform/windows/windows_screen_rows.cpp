/*
 * Compares grid rows with a record of what the window rows show and hands out the changed ones as
 * runs. The caller starts at row 1 and asks again from `run.last + 1` until it gets false. Finding
 * a run also updates the record, so a run that is not drawn is not offered again until a reset.
 */
#include "console/platform/windows/windows_screen_rows.hpp"

#include <algorithm>
#include <iterator>

#include "console/platform/screen_view.hpp"

namespace tolvenar {

namespace {

bool row_differs(const ConsoleShown& shown, const ScreenView& view, std::uint16_t row, std::uint16_t at) {
    // Cells of an invalid row may be stale, so they are not compared.
    if (!shown.valid[at - 1]) return true;
    const Cell* cells = &view.at(row, 1);
    const Cell* known = shown.cells[at - 1];
    for (std::uint8_t c = 0; c < view.width; ++c) {
        if (cells[c].character != known[c].character || cells[c].attribute != known[c].attribute) return true;
    }
    return false;
}

}  // namespace

void console_shown_reset(ConsoleShown& shown) {
    std::fill(std::begin(shown.valid), std::end(shown.valid), false);
}

bool next_changed_run(ConsoleShown& shown, const ScreenView& view, std::uint16_t view_top,
                      std::uint16_t window_rows, std::uint16_t from, RowRun& run) {
    // 0 means the row is not on the window; it must be ruled out before `at - 1` is used as an
    // index.
    auto at_of = [&](std::uint16_t row) { return terminal_row_of(row, view.height, window_rows, view_top); };
    std::uint16_t row = from;
    while (row <= view.height && (at_of(row) == 0 || !row_differs(shown, view, row, at_of(row)))) ++row;
    if (row > view.height) return false;
    run.first = row;
    run.window_row = at_of(row);
    run.last = row;
    while (run.last < view.height) {
        const auto next = static_cast<std::uint16_t>(run.last + 1);
        // With first 5 on window row 3, grid row 7 must fall on window row 5 to join.
        const auto next_at = static_cast<std::uint16_t>(run.window_row + (next - run.first));
        if (at_of(next) != next_at || !row_differs(shown, view, next, next_at)) break;
        run.last = next;
    }
    for (std::uint16_t r = run.first; r <= run.last; ++r) {
        const std::uint16_t at = static_cast<std::uint16_t>(run.window_row + (r - run.first));
        std::copy_n(&view.at(r, 1), view.width, shown.cells[at - 1]);
        shown.valid[at - 1] = true;
    }
    return true;
}

}  // namespace tolvenar
