#pragma once
// A plain model of the answer lines of an input, written apart from the stream: split the input
// into lines, answer each, escape it. And a run of the stream on the same input, fed in the pieces
// given, that checks at every block handed out what an end by a signal there would leave against
// the model. Shared by the stream's tests and its fuzz target.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "identify/answer_line.hpp"
#include "identify/answer_stream.hpp"

namespace tolvenar::model {

/// What the stream is asked for.
struct Settings {
    AnswerFormat format = AnswerFormat::tab_separated;
    bool global_numbers = false;
    bool header = true;
    std::size_t input_capacity = answer_input_capacity;
    std::size_t output_capacity = answer_output_capacity;
};

struct Row {
    std::string bytes;
    int line = -1;  ///< the line it answers; -1 for the header
};

struct Line {
    std::string text;
    std::int64_t end = 0;    ///< the input's offset just after it
    bool long_line = false;  ///< longer than the input buffer with its end
};

struct Answers {
    std::vector<Line> lines;
    std::vector<Row> rows;
    bool all_ok = true;
};

inline std::string escaped(AnswerFormat format, std::string_view text) {
    std::string out(text.size() * max_escaped_per_character, '\0');
    out.resize(write_escaped_text(format, text, out.data()));
    return out;
}

inline std::string row_end(AnswerFormat format, const EntryAnswer& answer) {
    char end[max_row_end];
    return {end, write_row_end(format, answer, end)};
}

inline std::string row(AnswerFormat format, std::string_view text, const EntryAnswer& answer) {
    return std::string(row_opening(format)) + escaped(format, text) + row_end(format, answer);
}

/// The answer to a text as an entry of its own, for a row that closes a part of a long line.
inline EntryAnswer answer_alone(const Settings& settings, std::string_view text) {
    if (!settings.global_numbers) return answer_entry(text);
    EntryAnswer answer;
    answer.status = read_global_numbers(text).status;
    return answer;
}

inline Answers answers(const Settings& settings, std::string_view input) {
    Answers model;
    if (settings.header && settings.format == AnswerFormat::tab_separated) {
        model.rows.push_back({std::string(answer_header), -1});
    }
    std::size_t at = input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (at < input.size()) {
        const std::size_t lf = input.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? input.size() : lf + 1;
        std::string_view text = input.substr(at, (lf == std::string_view::npos ? input.size() : lf) - at);
        if (lf != std::string_view::npos && !text.empty() && text.back() == '\r') text.remove_suffix(1);
        // The stream knows a line is long when its buffer fills before the line's end is in it;
        // a last line without an LF that fills the buffer exactly is long too.
        const bool long_line = lf == std::string_view::npos ? end - at >= settings.input_capacity
                                                            : end - at > settings.input_capacity;
        model.lines.push_back({std::string(text), static_cast<std::int64_t>(end), long_line});
        at = end;
    }
    for (std::size_t i = 0; i < model.lines.size(); ++i) {
        const std::string& text = model.lines[i].text;
        const int line = static_cast<int>(i);
        EntryAnswer answer;
        if (settings.global_numbers) {
            const GlobalNumbers numbers = read_global_numbers(text);
            if (numbers.status == AnswerStatus::ok) {
                for (int g = numbers.first;; g += numbers.first <= numbers.last ? 1 : -1) {
                    EntryAnswer plan;
                    plan.status = AnswerStatus::ok;
                    plan.channel = &band_plan.channels[static_cast<std::size_t>(g)];
                    model.rows.push_back(
                        {row(settings.format, bare_text(plan.channel->transmit_text), plan), line});
                    if (g == numbers.last) break;
                }
                continue;
            }
            answer.status = numbers.status;
        } else {
            answer = answer_entry(text);
        }
        model.all_ok &= answer.status == AnswerStatus::ok;
        model.rows.push_back({row(settings.format, text, answer), line});
    }
    return model;
}

/// Where the platform leaves a seekable input for an end: after the bytes taken, or through the
/// end of the line they end inside.
inline std::int64_t input_left(std::string_view input, const AnswerStreamEnd& end) {
    if (!end.through_line_end) return end.input_taken;
    const std::size_t lf = input.find('\n', static_cast<std::size_t>(end.input_taken));
    return lf == std::string_view::npos ? static_cast<std::int64_t>(input.size())
                                        : static_cast<std::int64_t>(lf + 1);
}

// Checks what a reader would have after an end: `got` (the bytes written, then the row's close).
// Returns what is wrong, or nothing.
inline std::string check_end(const Settings& settings, const Answers& model, std::string_view input,
                             std::string_view got, const AnswerStreamEnd& end) {
    std::size_t at = 0;
    std::size_t whole = 0;
    while (whole < model.rows.size() &&
           got.substr(at, model.rows[whole].bytes.size()) == model.rows[whole].bytes) {
        at += model.rows[whole].bytes.size();
        ++whole;
    }
    int last_line = whole == 0 ? -1 : model.rows[whole - 1].line;
    if (at < got.size()) {
        // The rest must be one row begun and closed: a beginning of the text, escaped, and an end.
        if (whole == model.rows.size()) return "bytes after the last row";
        const Row& next = model.rows[whole];
        const Line& line = model.lines[static_cast<std::size_t>(next.line)];
        const std::string opening(row_opening(settings.format));
        const std::string rest(got.substr(at));
        if (rest.compare(0, opening.size(), opening) != 0) return "a row cut inside its opening";
        const std::string full = escaped(settings.format, line.text);
        std::size_t m = 0;
        while (opening.size() + m < rest.size() && m < full.size() && rest[opening.size() + m] == full[m])
            ++m;
        // The part written is a beginning of the text cut between characters, so that undoing
        // the escapes gives it back.
        // Sizes of the escapes of beginnings cut between characters grow with the beginning:
        // the first whose escape is not shorter than m is the one, if any is.
        const auto cut_at = [&](std::size_t k) {
            return whole_characters(std::string_view(line.text).substr(0, k));
        };
        const auto size_at = [&](std::size_t k) {
            const std::size_t b = k == line.text.size() ? k : cut_at(k);
            return escaped(settings.format, std::string_view(line.text).substr(0, b)).size();
        };
        std::size_t low = 0;
        std::size_t high = line.text.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (size_at(middle) < m) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        const bool found = size_at(low) == m;
        const std::size_t k = low == line.text.size() ? low : cut_at(low);
        if (!found) return "a row cut inside a character's escape";
        const std::string closing = rest.substr(opening.size() + m);
        const std::string_view part = std::string_view(line.text).substr(0, k);
        const EntryAnswer answer =
            line.long_line ? answer_alone(settings, part) : answer_alone(settings, line.text);
        if (closing != row_end(settings.format, answer)) return "a row cut is closed by '" + closing + "'";
        if (!end.row_close.empty() && closing != end.row_close) return "the close is not the end's";
        last_line = next.line;
    }
    // The input is left just after the last line with a row written, or at the start.
    const std::int64_t expected = last_line < 0 ? 0 : model.lines[static_cast<std::size_t>(last_line)].end;
    const std::int64_t left = input_left(input, end);
    if (left != expected) {
        return "input left at " + std::to_string(left) + ", not " + std::to_string(expected);
    }
    return {};
}

/// Where the input is left by an end that leaves only the first `sent` bytes of the block `end`
/// was given with, as the platform reads the end's lines.
inline std::int64_t input_left_cut(std::string_view input, const AnswerStreamEnd& end, std::size_t sent) {
    std::size_t begun = 0;
    while (begun < end.lines && end.line_at[begun] < sent) ++begun;
    if (begun == end.lines) return input_left(input, end);
    AnswerStreamEnd cut;
    cut.input_taken = begun > 0 ? end.line_taken[begun - 1] : end.taken_before;
    cut.through_line_end = begun == 0 && end.through_before;
    return input_left(input, cut);
}

// Checks the ends that leave a block of the output from `start` only in part, cut at each row's
// start and one byte after it: the input is left just after the last line a byte of whose rows
// has left. `starts` are the model's rows' starts in its output.
inline std::string check_cut_ends(const Answers& model, const std::vector<std::size_t>& starts,
                                  std::string_view input, std::size_t start, std::size_t length,
                                  const AnswerStreamEnd& end) {
    std::vector<std::size_t> cuts = {0, length};
    for (std::size_t row = 0; row < starts.size(); ++row) {
        if (starts[row] < start || starts[row] >= start + length) continue;
        cuts.push_back(starts[row] - start);
        cuts.push_back(starts[row] - start + 1);
    }
    for (const std::size_t sent : cuts) {
        const std::size_t delivered = start + sent;
        std::int64_t expected = 0;
        for (std::size_t row = 0; row < starts.size() && starts[row] < delivered; ++row) {
            const int line = model.rows[row].line;
            expected = line < 0 ? 0 : model.lines[static_cast<std::size_t>(line)].end;
        }
        const std::int64_t left = input_left_cut(input, end, sent);
        if (left != expected) {
            return "cut after " + std::to_string(delivered) + " bytes, input left at " +
                   std::to_string(left) + ", not " + std::to_string(expected);
        }
    }
    return {};
}

/// Runs the stream on `input`, fed in pieces that end at the offsets of `cuts` (ascending) as
/// well as where its room ends, and checks what an end at each block handed out would leave.
/// Returns the first fault found, or nothing.
inline std::string run_and_check(const Settings& settings, std::string_view input,
                                 const std::vector<std::size_t>& cuts) {
    const Answers model = answers(settings, input);
    std::vector<std::size_t> starts;
    std::size_t total = 0;
    for (const Row& r : model.rows) {
        starts.push_back(total);
        total += r.bytes.size();
    }
    static AnswerStream stream;
    stream = AnswerStream{};
    stream.input_capacity = settings.input_capacity;
    stream.output_capacity = settings.output_capacity;
    answer_stream_start(stream, settings.format, settings.global_numbers, settings.header, true);
    std::string written;
    std::size_t fed = 0;
    std::size_t cut = 0;
    for (int steps = 0;; ++steps) {
        if (steps > 10'000'000) return "the stream does not end";
        const AnswerWork work = answer_stream_next(stream);
        if (work == AnswerWork::done) break;
        if (work == AnswerWork::write) {
            const std::string_view block = answer_stream_output(stream);
            if (block.empty()) return "an empty block to write";
            if (block.size() > settings.output_capacity) return "a block larger than the buffer";
            const AnswerStreamEnd end = answer_stream_end(stream);
            const std::string cut_fault =
                check_cut_ends(model, starts, input, written.size(), block.size(), end);
            if (!cut_fault.empty())
                return "a block from " + std::to_string(written.size()) + ": " + cut_fault;
            written += block;
            std::string got = written;
            got += end.row_close;
            const std::string fault = check_end(settings, model, input, got, end);
            if (!fault.empty()) return "an end after " + std::to_string(written.size()) + " bytes: " + fault;
            answer_stream_written(stream);
            continue;
        }
        std::size_t room = 0;
        char* const into = answer_stream_room(stream, room);
        if (fed < input.size() && room == 0) return "no room to read into";
        while (cut < cuts.size() && cuts[cut] <= fed) ++cut;
        const std::size_t until = cut < cuts.size() ? std::min(cuts[cut], input.size()) : input.size();
        const std::size_t count = std::min(room, until - fed);
        input.copy(into, count, fed);
        fed += count;
        answer_stream_fed(stream, count);
    }
    if (fed != input.size()) return "done before the input was read";
    std::string all;
    for (const Row& r : model.rows) all += r.bytes;
    if (written != all) return "the rows differ from the model's";
    if (stream.all_ok != model.all_ok) return "the status differs from the model's";
    return {};
}

}  // namespace tolvenar::model
