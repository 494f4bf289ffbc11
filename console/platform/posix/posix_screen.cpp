// The screen on a POSIX terminal: the grid drawn by the renderer, at the pacing's pace.

#include <cstddef>

#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

// Signals are handled before the checks because a continue in the foreground clears `stopped`, and
// a resize makes this same update redraw the whole terminal.
void present(bool place_cursor) {
    handle_signals();
    ScreenPacing& pacing = platform.pacing;
    if (platform.screen < 0 || pacing.view.cells == nullptr || platform.stopped != 0) return;
    RenderFrame frame;
    frame.screen = pacing.view;
    frame.cursor_row = pacing.cursor_row;
    frame.cursor_column = pacing.cursor_column;
    frame.cursor_shape = pacing.cursor_shape;
    frame.place_cursor = place_cursor;
    const std::size_t count = render_update(platform.renderer, frame);
    write_terminal(platform.screen, platform.renderer.out, count);
    // Raising most_bells_per_update needs more initialisers here: elements left out would be NUL
    // bytes, not bells.
    static constexpr char bells[most_bells_per_update] = {'\a', '\a', '\a', '\a'};
    write_terminal(platform.screen, bells, pacing_take_bells(pacing));
    pacing_shown(pacing, now());
}

}  // namespace posix

using namespace posix;

void platform_attach_screen(ScreenView screen) { platform.pacing.view = screen; }

void platform_screen_touched() {
    if (!pacing_touch(platform.pacing) || platform.screen < 0) return;
    // A resize or a continue skips the pacing test, since present is what acts on them.
    if (platform.resized != 0 || platform.continued != 0 || pacing_due(platform.pacing, now()))
        present(false);
}

// Only noted here; the terminal's cursor can move no sooner than the next present.
void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    platform.pacing.cursor_row = row;
    platform.pacing.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { platform.pacing.cursor_shape = shape; }

void platform_bell() {
    // Without a screen, present returns before taking the bells, so counting them would only pile
    // them up.
    if (platform.screen >= 0) ++platform.pacing.bells;
}

}  // namespace tolvenar
