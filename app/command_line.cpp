/*
 * Reads argv in one left-to-right pass into a Command that holds the form, the flags and the cause
 * of a usage error. Entries are not stored: only the index of "--" is kept, and is_entry_argument
 * repeats the option test when the caller walks argv again.
 */
#include "app/command_line.hpp"

namespace tolvenar {

namespace {

// Starts from a fresh Command, so flags read before the error are dropped.
Command usage_error(UsageProblem problem, std::string_view culprit) {
    Command command;
    command.form = CommandForm::usage_error;
    command.problem = problem;
    command.culprit = culprit;
    return command;
}

// A lone "-" is too short to be an option. With "--" at index 2, "-5" is an option at index 1 and
// an entry at 3.
bool is_option(const Command& command, int i, std::string_view argument) {
    return (command.end_of_options == 0 || i < command.end_of_options) && argument.size() > 1 &&
           argument[0] == '-';
}

}  // namespace

bool is_entry_argument(const Command& command, int i, std::string_view argument) {
    return i != command.end_of_options && !is_option(command, i, argument);
}

Command read_command_line(int argc, const char* const* argv) {
    Command command;
    if (argc <= 1) return command;
    command.form = CommandForm::entries;
    // '-' and --plan stand alone, but for the options; where one was seen, the first argument of
    // another kind, or --global beside --plan, is a usage error.
    std::string_view alone;
    bool entries = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first "--" matches; a later one is an entry.
        if (command.end_of_options == 0 && argument == "--") {
            command.end_of_options = i;
            continue;
        }
        const bool option = is_option(command, i, argument);
        // Returns at once: "870.03 - --help" gives help, but "--bogus --help" has already failed.
        if (option && (argument == "--help" || argument == "-h")) {
            command.form = CommandForm::help;
            return command;
        }
        if (option && argument == "--version") {
            command.form = CommandForm::version;
            return command;
        }
        if (option && argument == "--json") {
            command.json = true;
        } else if (option && argument == "--no-header") {
            command.header = false;
        } else if (option && argument == "--global") {
            command.global_numbers = true;
        } else if ((option && argument == "--plan") || (command.end_of_options == 0 && argument == "-")) {
            // A repeated "-" fails too, and the culprit is the earlier argument.
            if (!alone.empty()) return usage_error(UsageProblem::not_alone, alone);
            alone = argument;
            command.form = argument == "-" ? CommandForm::standard_input : CommandForm::plan;
        } else if (option) {
            return usage_error(UsageProblem::unknown_option, argument);
        } else {
            entries = true;
        }
    }
    // Tested after the loop, since entries may stand on either side of the lone argument.
    if (!alone.empty() && entries) return usage_error(UsageProblem::not_alone, alone);
    if (command.form == CommandForm::plan && command.global_numbers) {
        return usage_error(UsageProblem::not_alone, "--plan");
    }
    // Options with no entry: the entries are the lines of standard input, as a forgotten '-' meant.
    if (command.form == CommandForm::entries && !entries) command.form = CommandForm::standard_input;
    return command;
}

}  // namespace tolvenar
