// The ends of the program. Like the failure report, the key wait goes through the direct console
// output, a teletype at the display cursor.

#include "console/program_end.hpp"

#include <cstdint>
#include <string_view>

#include "console/console_state.hpp"
#include "console/platform/platform.hpp"

namespace tolvenar {

namespace {

// Long enough to show the prompt before the typed-ahead keys are dropped, short enough not to
// be felt as a delay.
constexpr unsigned pause_before_key_wait_milliseconds = 200;

}  // namespace

void finish_run(ConsoleState& console, bool report_pending) {
    // The key wait only when a person is at both ends.
    if (report_pending && !console.input_redirected && !console.output_redirected) {
        write_direct(console, "\r\nHit any key to return to system");
        platform_present();
        platform_pause_milliseconds(pause_before_key_wait_milliseconds);
        platform_discard_keys();
        // One whole key, not echoed, so that no part of a key's escape sequence is left for
        // whatever reads the terminal next.
        (void)platform_read_key();
        write_direct(console, "\r\n");
    }
    platform_present();
    platform_exit(0);
}

void end_program(ConsoleState& console) { finish_run(console, false); }

}  // namespace tolvenar
