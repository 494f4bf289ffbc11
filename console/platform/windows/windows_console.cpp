// The Windows platform's record, and the console given back.

#include "console/platform/windows/windows_platform.hpp"

namespace tolvenar {

namespace windows {

WindowsPlatform platform;

// Each flag is cleared once its setting has been put back, so a repeated call does nothing until a
// setting is taken again.
void give_back_console() {
    if (platform.cursor_taken) {
        SetConsoleCursorInfo(platform.screen, &platform.found_cursor);
        platform.cursor_taken = false;
    }
    if (platform.output_mode_taken) {
        SetConsoleMode(platform.screen, platform.found_output_mode);
        platform.output_mode_taken = false;
    }
    if (platform.input_mode_taken) {
        SetConsoleMode(platform.keyboard, platform.found_input_mode);
        platform.input_mode_taken = false;
    }
}

// The rectangle is in screen buffer coordinates, 0-based with both ends included; on failure
// `window` keeps its old value.
bool console_window(SMALL_RECT& window) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(platform.screen, &info)) return false;
    window = info.srWindow;
    return true;
}

}  // namespace windows

}  // namespace tolvenar
