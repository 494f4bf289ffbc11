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
    check_system_version(console, facts.version_major, facts.version_minor);
    run_entry_loop(console);
}
