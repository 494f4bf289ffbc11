#pragma once
// What the command line asks for. Without arguments the program is the identification screen;
// every other form answers in lines for scripts.

#include <cstddef>
#include <string_view>

namespace tolvenar {

/// The forms of a run.
enum class CommandForm {
    screen,          ///< no arguments: the identification screen
    help,            ///< --help or -h: the usage text
    version,         ///< --version
    entries,         ///< FREQUENCY...: one answer line for each argument
    standard_input,  ///< -: one answer line for each line of standard input
    plan,            ///< --plan: one line for each global number
    usage_error,     ///< a command line the program does not take
};

/// Why a command line is not taken.
enum class UsageProblem {
    none,
    unknown_option,  ///< an argument that starts with '-' and names no option
    not_alone,       ///< '-' or --plan with other arguments
};

/// The command line read, without copying any argument.
struct Command {
    CommandForm form = CommandForm::screen;
    UsageProblem problem = UsageProblem::none;
    std::string_view culprit;  ///< the argument that makes the usage error
    int end_of_options = 0;    ///< argv index of the "--" that ends the options; 0 without one
};

/// Reads the arguments from left to right. --help and --version are taken where they first stand
/// among the options; "--" ends the options, so that every argument after it is an entry.
Command read_command_line(int argc, const char* const* argv);

}  // namespace tolvenar
