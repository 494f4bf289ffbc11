// The Windows console's screen brought up to date with the grid: only the rows that changed are
// written, and the cursor and the bells follow.

#include <algorithm>

#include "console/platform/cp437.hpp"
#include "console/platform/screen_view.hpp"
#include "console/platform/windows/windows_platform.hpp"

namespace tolvenar {

namespace windows {

namespace {

// The cursor's size in percent of the cell: the bottom line of eight, and the lower half.
constexpr DWORD underline_percent = 13;
constexpr DWORD half_cell_percent = 50;

bool same_rect(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Blanks the whole window, at the first update and after a change of the window.
void blank_window(const SMALL_RECT& window) {
    // Right is the last column inside the window, hence the 1: columns 0 to 79 make 80.
    const auto columns = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        DWORD done = 0;
        const COORD at{window.Left, row};
        FillConsoleOutputCharacterW(platform.screen, L' ', columns, at, &done);
        FillConsoleOutputAttribute(platform.screen, default_attribute, columns, at, &done);
    }
}

// Draws the grid rows of a run in one write.
void draw_rows(const RowRun& run, SHORT columns) {
    const ScreenView& view = platform.pacing.view;
    const auto width = static_cast<SHORT>(std::min<int>(view.width, columns));
    // Cells are packed row after row, `width` to a row with no gap, because the write below
    // describes the buffer as exactly width by rows.
    CHAR_INFO* into = platform.cells;
    for (std::uint16_t row = run.first; row <= run.last; ++row) {
        const Cell* cells = &view.at(row, 1);
        for (SHORT c = 0; c < width; ++c) {
            into->Char.UnicodeChar = static_cast<WCHAR>(cp437_code_point(cells[c].character));
            into->Attributes = cells[c].attribute;  // the PC's attribute bits are the console's
            ++into;
        }
    }
    const auto rows = static_cast<SHORT>(run.last - run.first + 1);
    // window_row counts from 1 within the window: with the window's top at buffer row 100, window
    // row 3 is buffer row 102.
    const auto top = static_cast<SHORT>(platform.window.Top + run.window_row - 1);
    SMALL_RECT region{platform.window.Left, top, static_cast<SHORT>(platform.window.Left + width - 1),
                      static_cast<SHORT>(top + rows - 1)};
    WriteConsoleOutputW(platform.screen, platform.cells, COORD{width, rows}, COORD{0, 0}, &region);
}

}  // namespace

void present_locked(bool place_cursor) {
    ScreenPacing& pacing = platform.pacing;
    const ScreenView& view = pacing.view;
    SMALL_RECT window;
    if (!console_window(window)) return;
    if (!same_rect(window, platform.window)) {
        platform.window = window;
        blank_window(window);
        console_shown_reset(platform.shown);
        platform.shown_cursor = COORD{-1, -1};
    }
    const auto window_rows = static_cast<std::uint16_t>(window.Bottom - window.Top + 1);
    const auto window_columns = static_cast<SHORT>(window.Right - window.Left + 1);
    const std::uint16_t cursor_row = std::clamp<std::uint16_t>(pacing.cursor_row, 1, view.height);
    const std::uint16_t view_top = view_top_for(platform.view_top, cursor_row, view.height, window_rows);
    platform.view_top = view_top;

    // Only the rows that changed are written; neighbouring ones go in one write.
    RowRun run;
    for (std::uint16_t from = 1; next_changed_run(platform.shown, view, view_top, window_rows, from, run);
         from = static_cast<std::uint16_t>(run.last + 1)) {
        draw_rows(run, window_columns);
    }

    const int percent = pacing.cursor_shape == CursorShape::hidden      ? 0
                        : pacing.cursor_shape == CursorShape::underline ? static_cast<int>(underline_percent)
                                                                        : static_cast<int>(half_cell_percent);
    const std::uint16_t cursor_at = terminal_row_of(cursor_row, view.height, window_rows, view_top);
    if ((percent != 0 || place_cursor) && cursor_at != 0) {
        const int column = std::min<int>(std::min<int>(pacing.cursor_column, view.width), window_columns);
        const COORD to{static_cast<SHORT>(window.Left + column - 1),
                       static_cast<SHORT>(window.Top + cursor_at - 1)};
        if (to.X != platform.shown_cursor.X || to.Y != platform.shown_cursor.Y) {
            SetConsoleCursorPosition(platform.screen, to);
            platform.shown_cursor = to;
        }
    }
    if (percent != platform.shown_cursor_percent) {
        CONSOLE_CURSOR_INFO info{percent == 0 ? platform.found_cursor.dwSize : static_cast<DWORD>(percent),
                                 percent != 0 ? TRUE : FALSE};
        if (SetConsoleCursorInfo(platform.screen, &info)) {
            platform.cursor_taken = true;
            platform.shown_cursor_percent = percent;
        }
    }
    if (const unsigned bells = pacing_take_bells(pacing); bells > 0) {
        static constexpr WCHAR bell_characters[most_bells_per_update] = {L'\a', L'\a', L'\a', L'\a'};
        DWORD written = 0;
        WriteConsoleW(platform.screen, bell_characters, bells, &written, nullptr);
    }
}

// Milliseconds since the system started, scaled to nanoseconds; changes to the wall clock don't
// affect it.
std::uint64_t now() { return GetTickCount64() * 1'000'000U; }

void present(bool place_cursor) {
    if (!have_screen() || platform.pacing.view.cells == nullptr) return;
    EnterCriticalSection(&platform.console_lock);
    present_locked(place_cursor);
    LeaveCriticalSection(&platform.console_lock);
    // The time is read after drawing, so the pacing interval runs from the end of one update and a
    // slow console still gets its pause.
    pacing_shown(platform.pacing, now());
}

}  // namespace windows

using namespace windows;

void platform_attach_screen(ScreenView screen) { platform.pacing.view = screen; }

void platform_screen_touched() {
    // The order matters: every touch is counted, but the clock is read only on each sixteenth. If
    // only 20 ms have passed by then, the next check comes sixteen touches later.
    if (pacing_touch(platform.pacing) && have_screen() && pacing_due(platform.pacing, now())) present(false);
}

void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    platform.pacing.cursor_row = row;
    platform.pacing.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { platform.pacing.cursor_shape = shape; }

// Not held back by the pacing interval, unlike a touch.
void platform_present() { present(false); }

// Only counted here; the sound comes with the next update.
void platform_bell() {
    if (have_screen()) ++platform.pacing.bells;
}

}  // namespace tolvenar
