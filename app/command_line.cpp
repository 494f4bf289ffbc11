#include "app/command_line.hpp"

namespace tolvenar {

namespace {

Command usage_error(UsageProblem problem, std::string_view culprit) {
    Command command;
    command.form = CommandForm::usage_error;
    command.problem = problem;
    command.culprit = culprit;
    return command;
}

}  // namespace

Command read_command_line(int argc, const char* const* argv) {
    Command command;
    if (argc <= 1) return command;
    command.form = CommandForm::entries;
    // '-' and --plan stand alone; where one was seen, the first argument of another kind.
    std::string_view alone;
    int others = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (command.end_of_options == 0 && argument == "--") {
            command.end_of_options = i;
            continue;
        }
        const bool option = command.end_of_options == 0 && argument.size() > 1 && argument[0] == '-';
        if (option && (argument == "--help" || argument == "-h")) {
            command.form = CommandForm::help;
            return command;
        }
        if (option && argument == "--version") {
            command.form = CommandForm::version;
            return command;
        }
        if ((option && argument == "--plan") || (command.end_of_options == 0 && argument == "-")) {
            if (!alone.empty()) return usage_error(UsageProblem::not_alone, alone);
            alone = argument;
            command.form = argument == "-" ? CommandForm::standard_input : CommandForm::plan;
            continue;
        }
        if (option) return usage_error(UsageProblem::unknown_option, argument);
        ++others;
    }
    if (!alone.empty() && others > 0) return usage_error(UsageProblem::not_alone, alone);
    return command;
}

}  // namespace tolvenar
