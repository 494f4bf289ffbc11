#include "app/script.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string_view>

#include "console/platform/platform.hpp"
#include "identify/answer_line.hpp"
#include "identify/answer_stream.hpp"
#include "identify/identification_state.hpp"

#ifndef TOLVENAR_VERSION
#error "TOLVENAR_VERSION comes from the build"
#endif

namespace tolvenar {

namespace {

// Every line fits 80 columns.
constexpr std::string_view usage_text =
    "Usage: tolvenar                           the identification screen\n"
    "       tolvenar < ENTRIES > RESULT        the same as a batch, an entry a line\n"
    "       tolvenar [OPTION]... FREQUENCY...  a row for each frequency in MHz\n"
    "       tolvenar [OPTION]... -             a row for each line of standard input\n"
    "       tolvenar OPTION...                 the same, when no entry is given\n"
    "       tolvenar [OPTION]... --plan        a row for each channel: 666 rows\n"
    "       tolvenar [OPTION]... --global N|N-M...\n"
    "                                          the rows of these global numbers\n"
    "       tolvenar [OPTION]... --global -    the same for lines of standard input\n"
    "       tolvenar --help | -h | --version\n"
    "\n"
    "Identifies the cellular channel of a transmit frequency: its band (A or B), its\n"
    "transmit and receive frequencies on the 30 kHz raster, its global number and its\n"
    "cell and channel in its band's table. 870.03 MHz to about 889.995 MHz are global\n"
    "numbers 1 to 666; from there up to 890 an entry would be 667, and is refused.\n"
    "\n"
    "Rows are tab-separated after a header: frequency status band transmit receive\n"
    "global cell channel. The frequency is the entry as given, escaped, or the\n"
    "channel's own in --plan and --global. The status is ok, out-of-range,\n"
    "not-a-number (the text is not wholly a number), overflow, type-mismatch or\n"
    "empty; unless it is ok, the six fields after it are empty.\n"
    "\n"
    "Options:\n"
    "  --json       JSON Lines: a JSON object for each row, no header\n"
    "  --no-header  no header row\n"
    "  --           every argument after it is an entry, even one that begins with -\n"
    "\n"
    "Exit status: 0 when every row is ok, 1 when one is not or reading or writing\n"
    "failed, 2 for a usage error.\n"
    "The manual: man tolvenar, or in the source tree man -l doc/tolvenar.1\n";

constexpr std::string_view version_text = "tolvenar " TOLVENAR_VERSION "\n";

// Every block leaves with what an end from outside must then leave, as the stream says it.
void write_block(const AnswerStream& stream) {
    const AnswerStreamEnd left = answer_stream_end(stream);
    StreamEnd after;
    after.input_taken = left.input_taken;
    after.through_line_end = left.through_line_end;
    after.row_close_length = left.row_close.size();
    std::copy(left.row_close.begin(), left.row_close.end(), after.row_close);
    after.taken_before = left.taken_before;
    after.through_before = left.through_before;
    after.lines = left.lines;
    after.line_at = left.line_at;
    after.line_taken = left.line_taken;
    const std::string_view block = answer_stream_output(stream);
    platform_write_output_block(block.data(), block.size(), after);
}
static_assert(max_row_end <= max_row_close);

// Static: its buffers are too large for the stack of every system; and at namespace scope, as a
// static in a function would need a guard from the C++ runtime, which the program does not link.
// Raw room, the stream made in it by the forms that answer: a stream object here would be set up
// (its line tables zeroed) before main by every run: --version took 252K instructions so, 152K
// now, and 620-627 us of processor time against 587-597 us (bench/start_bench.sh).
alignas(AnswerStream) unsigned char stream_room[sizeof(AnswerStream)];

// The stream's rows for the entries of the command line, or for the lines of standard input.
int answer(const Command& command, int argc, const char* const* argv) {
    AnswerStream& stream = *::new (static_cast<void*>(stream_room)) AnswerStream;
    const bool reads_input = command.form == CommandForm::standard_input;
    answer_stream_start(stream, command.json ? AnswerFormat::json_lines : AnswerFormat::tab_separated,
                        command.global_numbers, command.header, reads_input);
    if (command.form == CommandForm::plan)
        answer_stream_plan(stream, 1, static_cast<int>(highest_global_number));
    int next_argument = 1;
    for (;;) {
        switch (answer_stream_next(stream)) {
            case AnswerWork::write:
                write_block(stream);
                answer_stream_written(stream);
                break;
            case AnswerWork::read:
                if (reads_input) {
                    std::size_t capacity = 0;
                    char* const into = answer_stream_room(stream, capacity);
                    answer_stream_fed(stream, platform_read_input_block(into, capacity));
                    break;
                }
                while (next_argument < argc &&
                       !is_entry_argument(command, next_argument, argv[next_argument])) {
                    ++next_argument;
                }
                if (command.form == CommandForm::entries && next_argument < argc) {
                    answer_stream_entry(stream, argv[next_argument++]);
                } else {
                    answer_stream_fed(stream, 0);
                }
                break;
            case AnswerWork::done:
                return stream.all_ok ? 0 : 1;
        }
    }
}

// Writes a text to standard error escaped as an entry is in a row, so that no byte of the user's
// reaches a terminal as control.
void put_escaped_error(std::string_view text) {
    constexpr std::size_t piece_limit = 256;
    char escaped[max_escaped_per_character * piece_limit];
    while (!text.empty()) {
        std::size_t piece = text.size() < piece_limit ? text.size() : piece_limit;
        if (piece < text.size()) piece = whole_characters(slice(text, 0, piece));
        platform_write_error(escaped,
                             write_escaped_text(AnswerFormat::tab_separated, slice(text, 0, piece), escaped));
        text.remove_prefix(piece);
    }
}

void put_error(std::string_view text) { platform_write_error(text.data(), text.size()); }

void put_usage_error(const Command& command) {
    const bool not_alone = command.problem == UsageProblem::not_alone;
    put_error(not_alone ? "tolvenar: '" : "tolvenar: unknown option '");
    put_escaped_error(command.culprit);
    put_error(not_alone ? "' takes no other arguments; try 'tolvenar --help'\n"
                        : "'; try 'tolvenar --help'\n");
}

}  // namespace

int run_script(const Command& command, int argc, const char* const* argv) {
    if (command.form == CommandForm::help || command.form == CommandForm::version) {
        const std::string_view text = command.form == CommandForm::help ? usage_text : version_text;
        platform_write_text_alone(text.data(), text.size());
        return 0;
    }
    platform_prepare_standard_streams();
    switch (command.form) {
        case CommandForm::usage_error:
            put_usage_error(command);
            return 2;
        case CommandForm::entries:
        case CommandForm::standard_input:
        case CommandForm::plan:
            return answer(command, argc, argv);
        case CommandForm::help:
        case CommandForm::version:
        case CommandForm::screen:
            break;
    }
    return 0;
}

}  // namespace tolvenar
