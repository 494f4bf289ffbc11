// The start of a POSIX run, its arguments, and its normal end.

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

void end_run() {
    if (!platform.started || platform.ended) return;
    platform.ended = true;
    // Every answer is written now, and what waits to leave is all there is: an ending signal during
    // the end ends it at once, as it would have.
    platform.answering = false;
    block_terminal_stops();
    if (platform.screen >= 0 && pacing_owes_last_screen(platform.pacing)) present(true);
    drop_typed_keys(false);
    give_back_terminal(false);
    flush_output();
    put_back_input_offset(false);
}

}  // namespace

}  // namespace posix

using namespace posix;

ProgramArguments platform_arguments(int argc, const char* const* argv) { return {argc, argv}; }

PlatformFacts platform_start() {
    platform_prepare_standard_streams();
    PlatformFacts facts;
    facts.input_redirected = isatty(STDIN_FILENO) == 0;
    facts.output_redirected = isatty(STDOUT_FILENO) == 0;

    // With both redirected the run needs nothing of the terminal, and takes nothing of it.
    if (!facts.input_redirected || !facts.output_redirected) {
        int controlling = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios modes{};
        if (controlling >= 0 && tcgetattr(controlling, &modes) != 0) {
            close(controlling);
            controlling = -1;
        }
        // Without a controlling terminal (setsid), the standard descriptors that are terminals.
        if (controlling >= 0) {
            platform.screen = controlling;
        } else if (!facts.output_redirected) {
            platform.screen = STDOUT_FILENO;
        }
        if (!facts.input_redirected) platform.keyboard = controlling >= 0 ? controlling : STDIN_FILENO;
        platform.terminal = platform.keyboard >= 0 ? platform.keyboard : platform.screen;
        if (platform.terminal >= 0 && tcgetattr(platform.terminal, &platform.found) != 0)
            platform.terminal = -1;
        // A terminal that cannot move its cursor would show the drawing as noise.
        const char* const type = std::getenv("TERM");
        if (platform.screen >= 0 && type != nullptr && std::strcmp(type, "dumb") == 0) {
            write_text(STDERR_FILENO,
                       "tolvenar: terminal: TERM=dumb cannot show the screen; for answer lines, use "
                       "'tolvenar FREQUENCY...' or 'tolvenar -'\n");
            _exit(1);
        }
    }

    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    terminal_size(rows, columns);
    facts_for_size(facts, rows, columns);
    renderer_reset(platform.renderer, rows, columns);

    take_terminal_charset();
    take_terminal_signals();
    take_terminal_modes();
    platform.pacing.since = now();
    platform.started = true;
    std::atexit(end_run);
    return facts;
}

void platform_present() {
    act_on_ending_signal();
    present(false);
}

void platform_pause_milliseconds(unsigned milliseconds) {
    flush_output();
    present(false);
    // Split so that the nanoseconds stay below a second: 1500 becomes 1 s and 500,000,000 ns.
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1'000'000L};
    for (;;) {
        act_on_ending_signal();
        // An interrupted sleep leaves the remaining time in left, so the next round sleeps only
        // the rest; an error other than EINTR ends the pause early.
        if (nanosleep(&left, &left) == 0 || errno != EINTR) return;
    }
}

void platform_exit(int status) {
    end_run();
    std::exit(status);
}

}  // namespace tolvenar
