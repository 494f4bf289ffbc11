#pragma once
// The forms of a run that answer in lines for scripts: the usage text, the version, and answer
// lines for arguments, for the lines of standard input and for the whole band plan.

#include "app/command_line.hpp"

namespace tolvenar {

/// Runs a form other than the screen and returns the exit status: 0 when every entry was
/// identified, 1 when one was refused or failed or standard input or output failed, 2 for a
/// usage error.
int run_script(const Command& command, int argc, const char* const* argv);

}  // namespace tolvenar
