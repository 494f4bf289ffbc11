#pragma once

namespace tolvenar {

// The program's ends: the normal one, and the one every other end comes to.

struct ConsoleState;

/// The normal end: the console given back, exit status 0, nothing written.
[[noreturn]] void end_program(ConsoleState& console);
/// The end of every run: after a report or a break (`report_pending`), and only when a person is
/// at both ends, "Hit any key to return to system" and one key; then the terminal is brought up
/// to date and given back, with exit status 0.
[[noreturn]] void finish_run(ConsoleState& console, bool report_pending);

}  // namespace tolvenar
