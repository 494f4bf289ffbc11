#include "app/command_line.hpp"
#include "app/script.hpp"
#include "console/console_state.hpp"
#include "console/failure.hpp"
#include "console/platform/platform.hpp"
#include "identify/entry_loop.hpp"

int main(int argc, char** argv) {
    using namespace tolvenar;
    const ProgramArguments arguments = platform_arguments(argc, argv);
    const Command command = read_command_line(arguments.count, arguments.values);
    // Every form but the screen answers in lines and leaves the terminal alone.
    if (command.form != CommandForm::screen) return run_script(command, arguments.count, arguments.values);

    // The console lives in main's frame. The run never comes back here: every end leaves through
    // platform_exit from below, so the frame, and the grid the platform reads up to the very end
    // (its exit handler draws the last screen), outlive the run.
    ConsoleState console;
    const PlatformFacts facts = platform_start();
    start_console(console, facts);
    check_system_version(console, facts.version_major, facts.version_minor);
    run_entry_loop(console);
}
