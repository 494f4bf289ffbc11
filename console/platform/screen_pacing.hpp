#pragma once
// How both platforms pace the screen: the grid and the cursor the console hands over, when a
// touched grid is shown again, and the bells that go with the next update. Free of I/O and of
// the clock: the platform reads the time and draws, the pacing decides.

#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// Long output is shown at this pace: often enough to look live, rarely enough to cost nothing.
inline constexpr std::uint64_t repaint_interval_nanoseconds = 30'000'000;
/// The clock is read only every so many touches of the grid.
inline constexpr unsigned touches_per_clock_check = 16;
/// A row of bells sounds as one; a few are enough.
inline constexpr unsigned most_bells_per_update = 4;

/// What the screen is to show, and when it was last brought up to date.
struct ScreenPacing {
    ScreenView view{nullptr};  ///< the grid the screen shows
    std::uint8_t cursor_row = 1;
    std::uint8_t cursor_column = 1;
    CursorShape cursor_shape = CursorShape::hidden;
    bool touched = false;     ///< the grid changed since the screen was last brought up to date
    bool shown_once = false;  ///< the screen has been brought up to date in this run
    unsigned touches = 0;     ///< touches since the clock was last read
    std::uint64_t since = 0;  ///< nanoseconds: the last update, or the end of the last wait
    unsigned bells = 0;       ///< bells to sound with the next update
};

/// The grid was touched: true when the clock is to be read, to see whether an update is due.
inline bool pacing_touch(ScreenPacing& pacing) {
    pacing.touched = true;
    if (++pacing.touches < touches_per_clock_check) return false;
    pacing.touches = 0;
    return true;
}

/// Long enough since the last update, at `now`, for another.
inline bool pacing_due(const ScreenPacing& pacing, std::uint64_t now) {
    return now - pacing.since >= repaint_interval_nanoseconds;
}

/// The bells to sound with this update; none are left for the next.
inline unsigned pacing_take_bells(ScreenPacing& pacing) {
    const unsigned bells = pacing.bells < most_bells_per_update ? pacing.bells : most_bells_per_update;
    pacing.bells = 0;
    return bells;
}

/// The screen was brought up to date at `now`.
inline void pacing_shown(ScreenPacing& pacing, std::uint64_t now) {
    pacing.touched = false;
    pacing.shown_once = true;
    pacing.since = now;
}

/// At the end of the run the last screen is owed: the grid has been shown or touched.
inline bool pacing_owes_last_screen(const ScreenPacing& pacing) {
    return pacing.touched || pacing.shown_once;
}

/// The facts of a screen this size, in rows and columns: 80 columns, or 40 on a narrower one; 50,
/// 43 or 25 rows, the most that fit (25 on a lower one too).
constexpr void facts_for_size(PlatformFacts& facts, std::uint16_t rows, std::uint16_t columns) {
    facts.screen_width = columns >= 80 ? 80 : 40;
    facts.screen_height = rows >= 50 ? 50 : rows >= 43 ? 43 : 25;
}

}  // namespace tolvenar
