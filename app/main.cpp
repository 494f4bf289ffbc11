#include "console/console_state.hpp"
#include "console/failure.hpp"
#include "console/platform/platform.hpp"
#include "identify/identification_state.hpp"

namespace {
// The console record holds the whole grid; it lives for the run.
ConsoleState console;
}  // namespace

int main() {
    const PlatformFacts facts = platform_start();
    start_console(console, facts);
    // Version 1 cannot run the program at all; 2.00 to 2.09 are refused with a message.
    if (facts.version_major < 2) platform_exit(0);
    if (facts.version_major == 2 && facts.version_minor < 10) refuse_start(console);
    run_entry_loop(console);
}
