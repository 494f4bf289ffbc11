#include "app/script.hpp"

#include <cstddef>
#include <cstdio>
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

constexpr std::string_view usage_text =
    "Usage: tolvenar                  the identification screen\n"
    "       tolvenar FREQUENCY...     one answer line for each frequency\n"
    "       tolvenar -                one answer line for each line of standard input\n"
    "       tolvenar --plan           one line for each channel, global numbers 1 to 666\n"
    "       tolvenar --help | -h      this text\n"
    "       tolvenar --version        the version\n"
    "\n"
    "Identifies the cellular channel of a transmit frequency from 870.03 to 890 MHz: its band, its\n"
    "transmit and receive frequencies on the 30 kHz raster, its global number and its cell and\n"
    "channel in the band's table. Answer lines are tab-separated after a header line:\n"
    "frequency, band, transmit, receive, global, cell, channel. A refused entry is followed by\n"
    "'invalid', one that cannot be converted by 'Overflow' or 'Type mismatch'. '--' ends the\n"
    "options, so that an entry may begin with '-'.\n"
    "\n"
    "Exit status: 0 when every entry was identified, 1 when one was not, 2 for a usage error.\n"
    "The manual page: man tolvenar\n";

constexpr std::string_view version_text = "tolvenar " TOLVENAR_VERSION "\n";

// Both buffers are large enough that a million entries take a few hundred system calls, and
// small enough for the stack.
constexpr std::size_t output_capacity = std::size_t{1} << 16;
constexpr std::size_t input_capacity = std::size_t{1} << 16;

// Standard output of a scripting run: answer lines are built in place and leave in blocks.
struct ScriptOutput {
    std::size_t length = 0;  ///< bytes waiting in `bytes`
    char bytes[output_capacity];
};

// Standard input of the '-' form: the lines not yet answered, and what is known of a line
// longer than the buffer.
struct ScriptInput {
    std::size_t start = 0;        ///< first byte not yet taken
    std::size_t end = 0;          ///< end of the bytes read
    bool at_end = false;          ///< standard input has ended
    bool long_line = false;       ///< the line begun has been longer than the buffer
    std::size_t head_length = 0;  ///< characters of the long line's beginning in `head`
    char head[text_capacity] =
        {};  ///< the beginning of a long line: as much as a typed line holds, all the conversion sees
    char bytes[input_capacity];
};

// Writes out what is waiting.
void flush(ScriptOutput& output) {
    platform_write_output_block(output.bytes, output.length);
    output.length = 0;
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

// One line for an entry: the entry as given and the answer. Returns whether it was identified.
bool answer(ScriptOutput& output, IdentificationState& state, std::string_view entry) {
    char* tail = nullptr;
    if (entry.size() <= output_capacity - max_answer_tail) {
        char* const line = room(output, entry.size() + max_answer_tail);
        std::memcpy(line, entry.data(), entry.size());
        tail = line + entry.size();
        output.length += entry.size();
    } else {
        put(output, entry);
        tail = room(output, max_answer_tail);
    }
    const AnswerTail written = answer_entry(state, entry, tail);
    output.length += written.length;
    return written.kind == AnswerKind::identified;
}

// The last line of a long entry: its beginning has been written already and kept in `head`.
bool answer_long(ScriptOutput& output, IdentificationState& state, const ScriptInput& input,
                 std::string_view rest) {
    put(output, rest);
    const AnswerTail written =
        answer_entry(state, {input.head, input.head_length}, room(output, max_answer_tail));
    output.length += written.length;
    return written.kind == AnswerKind::identified;
}

// A line's text without the CR of a CR LF.
std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Keeps the beginning of a long line for its conversion and writes what the buffer holds of it,
// but for its last byte, which may be the CR of a CR LF.
void take_long_line_part(ScriptOutput& output, ScriptInput& input) {
    const std::size_t held = input.end - input.start;
    const char* const part = input.bytes + input.start;
    const std::size_t keep = text_capacity - input.head_length;
    const std::size_t n = held - 1 < keep ? held - 1 : keep;
    std::memcpy(input.head + input.head_length, part, n);
    input.head_length += n;
    put(output, {part, held - 1});
    input.bytes[0] = part[held - 1];
    input.start = 0;
    input.end = 1;
    input.long_line = true;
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

int answer_standard_input(ScriptOutput& output, IdentificationState& state) {
    ScriptInput input;
    bool all_identified = true;
    for (;;) {
        const char* const from = input.bytes + input.start;
        const std::size_t held = input.end - input.start;
        const void* const found = held == 0 ? nullptr : std::memchr(from, '\n', held);
        if (found != nullptr || (input.at_end && held > 0)) {
            const std::size_t length =
                found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : held;
            const std::string_view line = without_carriage_return({from, length});
            input.start += found != nullptr ? length + 1 : length;
            if (input.long_line) {
                all_identified &= answer_long(output, state, input, line);
                input.long_line = false;
                input.head_length = 0;
            } else if (line.empty()) {
                // An empty line keeps its place among the answers, and holds no entry.
                *room(output, 1) = '\n';
                ++output.length;
            } else {
                all_identified &= answer(output, state, line);
            }
            continue;
        }
        if (input.at_end) break;
        if (input.start == 0 && input.end == input_capacity) {
            take_long_line_part(output, input);
        }
        read_more(output, input);
    }
    return all_identified ? 0 : 1;
}

int answer_arguments(ScriptOutput& output, IdentificationState& state, const Command& command, int argc,
                     const char* const* argv) {
    bool all_identified = true;
    for (int i = 1; i < argc; ++i) {
        if (i == command.end_of_options) continue;
        const std::string_view entry = argv[i];
        if (entry.empty()) {
            *room(output, 1) = '\n';
            ++output.length;
        } else {
            all_identified &= answer(output, state, entry);
        }
    }
    return all_identified ? 0 : 1;
}

void write_plan(ScriptOutput& output, IdentificationState& state) {
    for (int global_number = 1; global_number <= static_cast<int>(highest_global_number); ++global_number) {
        char* const line = room(output, max_plan_line);
        output.length += write_plan_line(state, static_cast<float>(global_number), line);
    }
}

}  // namespace

int run_script(const Command& command, int argc, const char* const* argv) {
    platform_prepare_standard_streams();
    ScriptOutput output;
    IdentificationState state;
    int status = 0;
    switch (command.form) {
        case CommandForm::usage_error: {
            const int length = static_cast<int>(command.culprit.size());
            const char* const culprit = command.culprit.data();
            if (command.problem == UsageProblem::not_alone) {
                std::fprintf(stderr, "tolvenar: '%.*s' takes no other arguments; try 'tolvenar --help'\n",
                             length, culprit);
            } else {
                std::fprintf(stderr, "tolvenar: unknown option '%.*s'; try 'tolvenar --help'\n", length,
                             culprit);
            }
            return 2;
        }
        case CommandForm::help:
            put(output, usage_text);
            break;
        case CommandForm::version:
            put(output, version_text);
            break;
        case CommandForm::entries:
            put(output, answer_header);
            status = answer_arguments(output, state, command, argc, argv);
            break;
        case CommandForm::standard_input:
            put(output, answer_header);
            status = answer_standard_input(output, state);
            break;
        case CommandForm::plan:
            put(output, answer_header);
            write_plan(output, state);
            break;
        case CommandForm::screen:
            break;
    }
    flush(output);
    return status;
}

}  // namespace tolvenar
