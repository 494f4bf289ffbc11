#pragma once
// What the command line asks for. Without arguments the program is the identification screen;
// every other form answers in rows for scripts.

#include <cstddef>
#include <string_view>

namespace tolvenar {

/// The forms of a run.
enum class CommandForm {
    screen,          ///< no arguments: the identification screen
    help,            ///< --help or -h: the usage text
    version,         ///< --version
    entries,         ///< FREQUENCY... (or with --global, N|N-M...): rows for the arguments
    standard_input,  ///< - (or options and no entry): rows for the lines of standard input
    plan,            ///< --plan: one row for each global number
    usage_error,     ///< a command line the program does not take
};

/// Why a command line is not taken.
enum class UsageProblem {
    none,
    unknown_option,  ///< an argument that starts with '-' and names no option
    not_alone,       ///< '-' or --plan with other arguments, or --plan with --global
};

/// The command line read, without copying any argument.
struct Command {
    CommandForm form = CommandForm::screen;
    UsageProblem problem = UsageProblem::none;
    std::string_view culprit;     ///< the argument that makes the usage error
    int end_of_options = 0;       ///< argv index of the "--" that ends the options; 0 without one
    bool global_numbers = false;  ///< --global: the entries are global numbers, not frequencies
    bool json = false;            ///< --json: JSON Lines rather than tab-separated rows
    bool header = true;           ///< the tab-separated rows begin with a header (no --no-header)
};

/// Whether argv[i] is an entry rather than an option or the "--" that ends the options.
bool is_entry_argument(const Command& command, int i, std::string_view argument);

/// Reads the arguments from left to right. --help and --version are taken where they first stand
/// among the options; "--" ends the options, so that every argument after it is an entry. The
/// other options may stand anywhere before it.
Command read_command_line(int argc, const char* const* argv);

}  // namespace tolvenar
