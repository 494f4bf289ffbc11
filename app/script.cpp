#include "app/script.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/platform/platform.hpp"
#include "console/text.hpp"
#include "identify/answer_line.hpp"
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

// Both buffers are large enough that a million entries take a few hundred system calls, and
// small enough for the stack.
constexpr std::size_t output_capacity = std::size_t{1} << 16;
constexpr std::size_t input_capacity = std::size_t{1} << 16;

// An entry up to this long has its whole row built in place in the output buffer.
constexpr std::size_t short_entry = 4096;
static_assert(max_row_opening + max_escaped_per_character * short_entry + max_row_end <= output_capacity);

// Where the rows of a line begin in the output buffer while no line is being answered.
constexpr std::size_t no_line = static_cast<std::size_t>(-1);

// Standard output of a scripting run: rows are built in place and leave in blocks.
struct ScriptOutput {
    std::size_t length = 0;                 ///< bytes waiting in `bytes`
    std::size_t unanswered_input = 0;       ///< bytes of standard input read and not yet answered
    std::size_t line_rows = no_line;        ///< where the rows of the line being answered begin in `bytes`
    std::size_t unanswered_after_line = 0;  ///< unanswered_input once that line counts as read
    bool line_end_unknown = false;          ///< that line is longer than the input buffer, its end unread
    bool line_read_on = false;              ///< that line counts as read up to its end, unread yet
    std::size_t row_from = no_line;         ///< where the row begun and not yet ended begins in `bytes`
    bool row_left = false;                  ///< some of that row has left
    std::size_t row_end_length = 0;         ///< bytes in `row_end`
    char row_end[max_row_end];              ///< what ends that row as its text stands written
    char bytes[output_capacity];
};

// What the entries of a run are.
enum class EntryKind : std::uint8_t {
    frequency,      ///< a transmit frequency in MHz
    global_number,  ///< a global number or a range of them
};

// A run that writes rows.
struct ScriptRun {
    AnswerFormat format = AnswerFormat::tab_separated;
    EntryKind kind = EntryKind::frequency;
    bool all_ok = true;  ///< every row so far has the status ok
    IdentificationState state;
    ScriptOutput output;
};

// Standard input of the '-' form: the lines not yet answered, and what is known of a line
// longer than the buffer.
struct ScriptInput {
    std::size_t start = 0;            ///< first byte not yet taken
    std::size_t end = 0;              ///< end of the bytes read
    bool at_end = false;              ///< standard input has ended
    bool long_line = false;           ///< the line begun has been longer than the buffer
    std::size_t long_line_taken = 0;  ///< bytes of the long line no longer in the buffer
    bool blanks_after = true;         ///< the long line holds only blanks after its beginning in `head`
    std::size_t head_length = 0;      ///< characters of the long line's beginning in `head`
    char head[text_capacity] =
        {};  ///< the beginning of a long line: as much as a typed line holds, all the conversion sees
    char bytes[input_capacity];
};

// Writes out what is waiting. An end during the write leaves standard input before the lines not
// yet answered. A line counts as read once any of its rows leaves, so that no row reaches the
// reader twice: an end inside the rows of a range loses the rest of them and repeats none.
// A row begun in one block and ended in a later one is closed, at an end by a signal, by the end
// that its text as written so far would have, so that the reader's last row is whole.
void flush(ScriptOutput& output) {
    if (output.length > output.line_rows) {
        if (output.line_end_unknown) {
            output.line_read_on = true;
        } else {
            output.unanswered_input = output.unanswered_after_line;
        }
    }
    platform_input_unanswered(output.unanswered_input);
    if (output.line_read_on) platform_input_line_read_on();
    output.row_left = output.row_left || output.length > output.row_from;
    platform_output_row_end(output.row_end, output.row_left ? output.row_end_length : 0);
    platform_write_output_block(output.bytes, output.length);
    output.length = 0;
    if (output.line_rows != no_line) output.line_rows = 0;
    if (output.row_from != no_line) output.row_from = 0;
}

// A row that may leave in more than one block begins here.
void open_row(ScriptOutput& output) {
    output.row_from = output.length;
    output.row_left = false;
}

// Its end is in the buffer.
void close_row(ScriptOutput& output) {
    output.row_from = no_line;
    output.row_left = false;
    output.row_end_length = 0;
}

// Room for `count` more bytes, count at most output_capacity.
char* room(ScriptOutput& output, std::size_t count) {
    if (output_capacity - output.length < count) flush(output);
    return output.bytes + output.length;
}

void put(ScriptOutput& output, std::string_view text) {
    while (!text.empty()) {
        const std::size_t free = output_capacity - output.length;
        const std::size_t n = text.size() < free ? text.size() : free;
        std::memcpy(output.bytes + output.length, text.data(), n);
        output.length += n;
        text.remove_prefix(n);
        if (!text.empty()) flush(output);
    }
}

// The most of an entry's text escaped at once.
constexpr std::size_t escape_piece_limit = output_capacity / max_escaped_per_character / 2;

// Writes a text escaped for the row's first field, in pieces where it is long. Unless the text
// is complete, a character begun at its end is left for the bytes that follow it; returns the
// bytes of the text taken.
std::size_t put_escaped(ScriptOutput& output, AnswerFormat format, std::string_view text, bool complete) {
    std::size_t taken = 0;
    while (taken < text.size()) {
        std::size_t piece =
            text.size() - taken < escape_piece_limit ? text.size() - taken : escape_piece_limit;
        if (!complete || taken + piece < text.size()) {
            piece = whole_characters(slice(text, taken, piece));
            if (piece == 0) break;  // a character begun: its bytes are yet to come
        }
        char* const out = room(output, piece * max_escaped_per_character);
        output.length += write_escaped_text(format, slice(text, taken, piece), out);
        taken += piece;
    }
    return taken;
}

void put_row_end(ScriptRun& run, const EntryAnswer& answer) {
    run.output.length += write_row_end(run.format, answer, room(run.output, max_row_end));
    run.all_ok &= answer.status == AnswerStatus::ok;
}

// A whole row: the text in the place of the entry, and the answer.
void put_row(ScriptRun& run, std::string_view text, const EntryAnswer& answer) {
    const std::string_view opening = row_opening(run.format);
    if (text.size() <= short_entry) {
        char* const row =
            room(run.output, opening.size() + text.size() * max_escaped_per_character + max_row_end);
        std::memcpy(row, opening.data(), opening.size());
        char* end = row + opening.size();
        end += write_escaped_text(run.format, text, end);
        end += write_row_end(run.format, answer, end);
        run.output.length += static_cast<std::size_t>(end - row);
        run.all_ok &= answer.status == AnswerStatus::ok;
        return;
    }
    run.output.row_end_length = write_row_end(run.format, answer, run.output.row_end);
    open_row(run.output);
    put(run.output, opening);
    put_escaped(run.output, run.format, text, true);
    put_row_end(run, answer);
    close_row(run.output);
}

// The band plan's row of a global number: its raster frequency in the place of the entry.
void put_plan_row(ScriptRun& run, int global_number) {
    EntryAnswer answer;
    answer.status = AnswerStatus::ok;
    answer.channel = &band_plan.channels[static_cast<std::size_t>(global_number)];
    put_row(run, bare_text(answer.channel->transmit_text), answer);
}

// The rows of one entry: one for a frequency; for global numbers, the band plan's row of each,
// or one row that says why there are none.
void answer_entry_rows(ScriptRun& run, std::string_view entry) {
    if (run.kind == EntryKind::frequency) {
        put_row(run, entry, answer_entry(run.state, entry));
        return;
    }
    const GlobalNumbers numbers = read_global_numbers(entry);
    if (numbers.status != AnswerStatus::ok) {
        EntryAnswer answer;
        answer.status = numbers.status;
        put_row(run, entry, answer);
        return;
    }
    const int step = numbers.first <= numbers.last ? 1 : -1;
    for (int g = numbers.first;; g += step) {
        put_plan_row(run, g);
        if (g == numbers.last) break;
    }
}

// A line's text without the CR of a CR LF.
std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Keeps what a typed line would hold of a part of a long line, and whether the rest of it is
// blanks.
void note_long_line_part(ScriptInput& input, std::string_view part) {
    const std::size_t keep = text_capacity - input.head_length;
    const std::size_t n = part.size() < keep ? part.size() : keep;
    std::memcpy(input.head + input.head_length, part.data(), n);
    input.head_length += n;
    if (input.blanks_after) input.blanks_after = only_blanks(slice(part, n));
}

// The answer to a long line as much of it as is known: a global number's text is never this long.
EntryAnswer long_line_answer(ScriptRun& run, const ScriptInput& input) {
    EntryAnswer answer;
    answer.status = input.head_length == 0 ? AnswerStatus::empty : AnswerStatus::not_a_number;
    if (run.kind == EntryKind::frequency) {
        answer = answer_entry_beginning(run.state, {input.head, input.head_length}, input.blanks_after);
    }
    return answer;
}

// Writes a text of a long line into its row, escaped, a piece at a time, and keeps what is known
// of the line after each piece, so that the row's end kept for an end by a signal answers the
// row's text as it stands written. Returns the bytes of the text taken (see put_escaped).
std::size_t put_long_line_text(ScriptRun& run, ScriptInput& input, std::string_view text, bool complete) {
    std::size_t taken = 0;
    while (taken < text.size()) {
        const std::string_view piece = slice(text, taken, escape_piece_limit);
        const std::size_t n =
            put_escaped(run.output, run.format, piece, complete && taken + piece.size() == text.size());
        if (n == 0) break;
        note_long_line_part(input, slice(piece, 0, n));
        taken += n;
        run.output.row_end_length =
            write_row_end(run.format, long_line_answer(run, input), run.output.row_end);
    }
    return taken;
}

// Writes what the buffer holds of a long line, escaped, and keeps its beginning for the answer.
// Its last bytes stay: the last may be the CR of a CR LF, and the ones before it a character
// that the next bytes complete.
void take_long_line_part(ScriptRun& run, ScriptInput& input) {
    if (!input.long_line) {
        run.output.row_end_length =
            write_row_end(run.format, long_line_answer(run, input), run.output.row_end);
        open_row(run.output);
        put(run.output, row_opening(run.format));
    }
    input.long_line = true;
    const std::size_t held = input.end - input.start;
    const std::string_view part(input.bytes + input.start, held - 1);
    const std::size_t taken = put_long_line_text(run, input, part, false);
    input.long_line_taken += taken;
    std::memmove(input.bytes, input.bytes + input.start + taken, held - taken);
    input.start = 0;
    input.end = held - taken;
}

// The rest of a long line, and its row's end.
void answer_long_line(ScriptRun& run, ScriptInput& input, std::string_view rest) {
    put_long_line_text(run, input, rest, true);
    put_row_end(run, long_line_answer(run, input));
    close_row(run.output);
    input.long_line = false;
    input.long_line_taken = 0;
    input.blanks_after = true;
    input.head_length = 0;
}

// Reads more of standard input after the bytes not yet taken; sets at_end at its end.
void read_more(ScriptOutput& output, ScriptInput& input) {
    if (input.start > 0) {
        std::memmove(input.bytes, input.bytes + input.start, input.end - input.start);
        input.end -= input.start;
        input.start = 0;
    }
    // What has been answered is written before a wait for more, so that a person typing the
    // entries sees each answer.
    flush(output);
    const std::size_t got = platform_read_input_block(input.bytes + input.end, input_capacity - input.end);
    input.end += got;
    input.at_end = got == 0;
}

void answer_standard_input(ScriptRun& run) {
    ScriptInput input;
    for (;;) {
        const char* const from = input.bytes + input.start;
        const std::size_t held = input.end - input.start;
        // The line being answered is not answered until its answer is in the buffer.
        run.output.unanswered_input = held + input.long_line_taken;
        const void* const found = held == 0 ? nullptr : std::memchr(from, '\n', held);
        if (found != nullptr || (input.at_end && (held > 0 || input.long_line))) {
            const std::size_t length =
                found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : held;
            // A CR is taken off only as the first half of a CR LF: a last line that ends in a lone
            // CR keeps it, as the same text given as an argument does.
            const std::string_view line =
                found != nullptr ? without_carriage_return({from, length}) : std::string_view(from, length);
            const std::size_t line_end = found != nullptr ? length + 1 : length;
            // A long line's row has begun to leave already: its rows begin before the buffer's.
            run.output.line_rows = input.long_line ? 0 : run.output.length;
            run.output.unanswered_after_line = held - line_end;
            run.output.line_end_unknown = false;
            run.output.line_read_on = false;
            if (input.long_line) {
                answer_long_line(run, input, line);
            } else {
                answer_entry_rows(run, line);
            }
            run.output.line_rows = no_line;
            input.start += line_end;
            continue;
        }
        if (input.at_end) break;
        if (input.start == 0 && input.end == input_capacity) {
            // The line counts as read once its row has begun to leave, wherever it ends.
            if (!input.long_line) {
                run.output.line_rows = run.output.length;
                run.output.line_end_unknown = true;
            }
            take_long_line_part(run, input);
        }
        read_more(run.output, input);
    }
}

void answer_arguments(ScriptRun& run, const Command& command, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (is_entry_argument(command, i, argument)) answer_entry_rows(run, argument);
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
    platform_prepare_standard_streams();
    if (command.form == CommandForm::usage_error) {
        put_usage_error(command);
        return 2;
    }
    ScriptRun run;
    run.format = command.json ? AnswerFormat::json_lines : AnswerFormat::tab_separated;
    run.kind = command.global_numbers ? EntryKind::global_number : EntryKind::frequency;
    const bool rows = command.form == CommandForm::entries || command.form == CommandForm::standard_input ||
                      command.form == CommandForm::plan;
    if (rows && command.header && run.format == AnswerFormat::tab_separated) put(run.output, answer_header);
    switch (command.form) {
        case CommandForm::help:
            put(run.output, usage_text);
            break;
        case CommandForm::version:
            put(run.output, version_text);
            break;
        case CommandForm::entries:
            answer_arguments(run, command, argc, argv);
            break;
        case CommandForm::standard_input:
            answer_standard_input(run);
            break;
        case CommandForm::plan:
            for (int g = 1; g <= static_cast<int>(highest_global_number); ++g) put_plan_row(run, g);
            break;
        case CommandForm::screen:
        case CommandForm::usage_error:
            break;
    }
    flush(run.output);
    return run.all_ok ? 0 : 1;
}

}  // namespace tolvenar
