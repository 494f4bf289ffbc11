#include "identify/answer_stream.hpp"

#include <cstring>

namespace tolvenar {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::uint64_t out_position(const AnswerStream& s) { return s.handed + s.out_length; }
std::size_t room_left(const AnswerStream& s) { return s.output_capacity - s.out_length; }

// The room a row needs, built whole, for a text of `length` bytes.
std::size_t whole_row_room(std::size_t length) {
    return max_row_opening + length * max_escaped_per_character + max_row_end;
}

// A long line's row begins only with room for more of its text than a typed line holds, so that
// the part of it written before its block is handed out is never a global number of its own: its
// row is closed as what that part is, an entry too long to be one.
constexpr std::size_t long_row_room =
    max_row_opening + (text_capacity + 4) * max_escaped_per_character + max_row_end;
static_assert(long_row_room <= answer_least_output);
// The first part of a long line is the input buffer but its last byte and a character begun.
static_assert(answer_least_input - 4 > text_capacity);

// The input's offset of a place in `in`.
std::int64_t offset_of(const AnswerStream& s, std::size_t at) {
    return s.fed - static_cast<std::int64_t>(s.in_end - at);
}

// A line's text without the CR of a CR LF.
std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A line of the input whose rows begin at the end of the output so far, and the input taken once
// they have begun to leave. A long line's end is not known yet, but its block is handed out
// before more input is read: it is its block's last.
void note_line_rows(AnswerStream& s, std::int64_t taken) {
    s.block_line_at[s.block_lines] = static_cast<std::uint32_t>(s.out_length);
    s.block_line_taken[s.block_lines] = taken;
    ++s.block_lines;
}

void put_whole_row(AnswerStream& s, std::string_view text, const EntryAnswer& answer) {
    s.out_length += write_whole_row(s.format, text, answer, s.out + s.out_length);
    s.all_ok &= answer.status == AnswerStatus::ok;
}

void keep_row_close(AnswerStream& s, const EntryAnswer& answer) {
    s.answer = answer;
    s.row_close_length = write_row_end(s.format, answer, s.row_close);
}

// A row whose text is written in pieces begins: its opening, and what closes it.
void begin_row(AnswerStream& s, const EntryAnswer& answer) {
    s.row_open = true;
    s.row_begun = out_position(s);
    keep_row_close(s, answer);
    const std::string_view opening = row_opening(s.format);
    std::memcpy(s.out + s.out_length, opening.data(), opening.size());
    s.out_length += opening.size();
}

// The answer to a long line's text as written so far, as an entry of its own: a global number's
// text is never this long.
EntryAnswer long_line_answer(AnswerStream& s) {
    if (s.global_numbers) {
        EntryAnswer answer;
        answer.status = s.head_length == 0 ? AnswerStatus::empty : AnswerStatus::not_a_number;
        return answer;
    }
    return answer_entry_beginning({s.head, s.head_length}, s.blanks_after);
}

// Keeps what a typed line would hold of a part of a long line, and whether the rest is blanks.
void note_long_line_part(AnswerStream& s, std::string_view part) {
    const std::size_t keep = text_capacity - s.head_length;
    const std::size_t n = part.size() < keep ? part.size() : keep;
    std::memcpy(s.head + s.head_length, part.data(), n);
    s.head_length += n;
    if (s.blanks_after) s.blanks_after = only_blanks(slice(part, n));
}

// Writes what the room takes of the row's text, each piece cut where escaping it alone escapes
// it as a whole does. False when the output is full; true when the text is written, or all but
// a character begun at its end whose next bytes are still to come.
bool put_text(AnswerStream& s) {
    while (!s.text.empty()) {
        const std::size_t fits = room_left(s) / max_escaped_per_character;
        std::size_t piece = fits < s.text.size() ? fits : s.text.size();
        if (piece < s.text.size() || !s.text_complete) piece = whole_characters(slice(s.text, 0, piece));
        if (piece == 0) return fits >= s.text.size();
        const std::string_view part = slice(s.text, 0, piece);
        s.out_length += write_escaped_text(s.format, part, s.out + s.out_length);
        s.text.remove_prefix(piece);
        if (s.long_line) {
            note_long_line_part(s, part);
            keep_row_close(s, long_line_answer(s));
        }
    }
    return true;
}

bool end_row(AnswerStream& s) {
    if (room_left(s) < s.row_close_length) return false;
    std::memcpy(s.out + s.out_length, s.row_close, s.row_close_length);
    s.out_length += s.row_close_length;
    s.all_ok &= s.answer.status == AnswerStatus::ok;
    s.row_open = false;
    s.row_begun = answer_nowhere;
    s.row_close_length = 0;
    return true;
}

// The band plan's rows of the range being answered; false when the output is full.
bool put_plan_rows(AnswerStream& s) {
    while (s.next_global != 0) {
        EntryAnswer answer;
        answer.status = AnswerStatus::ok;
        answer.channel = &band_plan.channels[static_cast<std::size_t>(s.next_global)];
        const std::string_view text = bare_text(answer.channel->transmit_text);
        if (whole_row_room(text.size()) > room_left(s)) return false;
        put_whole_row(s, text, answer);
        s.next_global = s.next_global == s.last_global  ? 0
                        : s.next_global < s.last_global ? s.next_global + 1
                                                        : s.next_global - 1;
    }
    return true;
}

// Every row of the line being answered is written.
void end_line(AnswerStream& s) {
    s.line_open = false;
    s.line_rows = answer_nowhere;
    s.long_line = false;
    s.head_length = 0;
    s.blanks_after = true;
    if (s.line_from_input) {
        s.in_start = s.line_end_at;
        s.taken = s.line_end;
    }
}

// Begins to answer a line whose text is all known; false when the output must be written first.
// A row that fits the output is built whole, at once.
bool begin_line(AnswerStream& s, std::string_view text) {
    const std::size_t need = whole_row_room(text.size());
    const bool whole = need <= s.output_capacity;
    if (need > room_left(s) && (whole || room_left(s) < long_row_room)) return false;
    s.line_open = true;
    s.line_rows = out_position(s);
    if (s.line_from_input) note_line_rows(s, s.line_end);
    EntryAnswer answer;
    if (s.global_numbers) {
        const GlobalNumbers numbers = read_global_numbers(text);
        if (numbers.status == AnswerStatus::ok) {
            s.next_global = numbers.first;
            s.last_global = numbers.last;
            return true;
        }
        answer.status = numbers.status;
    } else {
        answer = answer_entry(text);
    }
    if (whole) {
        put_whole_row(s, text, answer);
        end_line(s);
        return true;
    }
    begin_row(s, answer);
    s.text = text;
    s.text_complete = true;
    return true;
}

// What became of a look for the next line of the input.
enum class Look : std::uint8_t {
    begun,  ///< a line is being answered
    full,   ///< the output must be written first
    none,   ///< no line yet: more input is needed, or there is none
};

// Skips a byte-order mark at the very start of the input, once its bytes are in; false while
// the bytes so far may still be one.
bool past_byte_order_mark(AnswerStream& s) {
    if (!s.mark_possible) return true;
    const std::size_t held = s.in_end - s.in_start;
    const std::size_t n = held < byte_order_mark.size() ? held : byte_order_mark.size();
    const bool begun = std::memcmp(s.in + s.in_start, byte_order_mark.data(), n) == 0;
    if (begun && n == byte_order_mark.size()) s.in_start += n;
    // Settled once the bytes differ, are all there, or are all there will be.
    s.mark_possible = begun && n < byte_order_mark.size() && !s.input_ended;
    return !s.mark_possible;
}

// Answers the lines whose ends are in the input and whose rows fit the output, one after another,
// each left as end_line leaves it: 64 instructions an entry fewer in `tolvenar -` (515 to 451, 12%)
// than each line opened and ended through the books.
void answer_whole_lines(AnswerStream& s) {
    for (;;) {
        const char* const from = s.in + s.in_start;
        const std::size_t held = s.in_end - s.in_start;
        const void* const found = held == 0 ? nullptr : std::memchr(from, '\n', held);
        if (found == nullptr) return;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - from);
        if (whole_row_room(length) > room_left(s)) return;
        const std::string_view line = without_carriage_return({from, length});
        const std::size_t line_end_at = s.in_start + length + 1;
        const std::int64_t line_end = offset_of(s, line_end_at);
        s.line_from_input = true;
        note_line_rows(s, line_end);
        put_whole_row(s, line, answer_entry(line));
        s.in_start = line_end_at;
        s.taken = line_end;
    }
}

Look look_for_line(AnswerStream& s) {
    if (!past_byte_order_mark(s)) return Look::none;
    if (!s.global_numbers) answer_whole_lines(s);
    const char* const from = s.in + s.in_start;
    const std::size_t held = s.in_end - s.in_start;
    const void* const found = held == 0 ? nullptr : std::memchr(from, '\n', held);
    if (found != nullptr || (s.input_ended && held > 0)) {
        const std::size_t length =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : held;
        // A CR is taken off only as the first half of a CR LF: a last line that ends in a lone CR
        // keeps it, as the same text given as an argument does.
        const std::string_view line =
            found != nullptr ? without_carriage_return({from, length}) : std::string_view(from, length);
        s.line_from_input = true;
        s.line_end_at = s.in_start + (found != nullptr ? length + 1 : length);
        s.line_end = offset_of(s, s.line_end_at);
        return begin_line(s, line) ? Look::begun : Look::full;
    }
    if (s.in_start != 0 || s.in_end != s.input_capacity) return Look::none;
    // A line longer than the buffer: its row is written as its text comes.
    if (room_left(s) < long_row_room) return Look::full;
    s.line_open = true;
    s.line_from_input = true;
    s.long_line = true;
    s.line_end = -1;
    s.line_rows = out_position(s);
    note_line_rows(s, s.fed);
    begin_row(s, long_line_answer(s));
    s.text_complete = false;
    s.text = {};
    return Look::begun;
}

// The next part of a long line's text, once the last is written: up to its end where that is in
// the buffer; else, with the buffer full, all of it but the last byte, which may be the CR of a
// CR LF. False while more input is needed.
bool next_long_line_part(AnswerStream& s) {
    // The bytes of the last part not written: a character begun at its end and the byte kept.
    if (s.text.data() != nullptr) s.in_start = static_cast<std::size_t>(s.text.data() - s.in);
    s.text = {};
    const char* const from = s.in + s.in_start;
    const std::size_t held = s.in_end - s.in_start;
    const void* const found = held == 0 ? nullptr : std::memchr(from, '\n', held);
    if (found != nullptr) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - from);
        s.text = without_carriage_return({from, length});
        s.text_complete = true;
        s.line_end_at = s.in_start + length + 1;
        s.line_end = offset_of(s, s.line_end_at);
        return true;
    }
    if (s.input_ended) {
        s.text = {from, held};
        s.text_complete = true;
        s.line_end_at = s.in_end;
        s.line_end = s.fed;
        return true;
    }
    if (s.in_start != 0 || s.in_end != s.input_capacity) return false;
    s.text = {from, held - 1};
    return true;
}

}  // namespace

void answer_stream_start(AnswerStream& stream, AnswerFormat format, bool global_numbers, bool header,
                         bool reads_input) {
    stream.format = format;
    stream.global_numbers = global_numbers;
    stream.reads_input = reads_input;
    if (header && format == AnswerFormat::tab_separated) {
        std::memcpy(stream.out, answer_header.data(), answer_header.size());
        stream.out_length = answer_header.size();
    }
}

AnswerWork answer_stream_next(AnswerStream& s) {
    for (;;) {
        if (s.line_open) {
            if (!put_plan_rows(s)) return AnswerWork::write;
            if (s.row_open) {
                if (!put_text(s)) return AnswerWork::write;
                if (!s.text_complete) {
                    if (next_long_line_part(s)) continue;
                    break;
                }
                if (!end_row(s)) return AnswerWork::write;
            }
            end_line(s);
            continue;
        }
        if (s.entry_waiting) {
            if (!begin_line(s, s.entry)) return AnswerWork::write;
            s.entry_waiting = false;
            continue;
        }
        if (!s.reads_input) break;
        const Look look = look_for_line(s);
        if (look == Look::full) return AnswerWork::write;
        if (look == Look::none) break;
    }
    if (s.input_ended && !s.line_open) return s.out_length > 0 ? AnswerWork::write : AnswerWork::done;
    // What is answered is handed out before a wait for more, so that whoever feeds the input may
    // see it first.
    if (s.reads_input && s.out_length > 0) return AnswerWork::write;
    return AnswerWork::read;
}

char* answer_stream_room(AnswerStream& stream, std::size_t& capacity) {
    if (stream.in_start > 0) {
        std::memmove(stream.in, stream.in + stream.in_start, stream.in_end - stream.in_start);
        stream.in_end -= stream.in_start;
        stream.in_start = 0;
    }
    capacity = stream.input_capacity - stream.in_end;
    return stream.in + stream.in_end;
}

void answer_stream_fed(AnswerStream& stream, std::size_t count) {
    stream.in_end += count;
    stream.fed += static_cast<std::int64_t>(count);
    stream.input_ended = count == 0;
}

void answer_stream_entry(AnswerStream& stream, std::string_view entry) {
    stream.entry = entry;
    stream.entry_waiting = true;
    stream.line_from_input = false;
}

void answer_stream_plan(AnswerStream& stream, int first, int last) {
    stream.line_open = true;
    stream.line_from_input = false;
    stream.line_rows = out_position(stream);
    stream.next_global = first;
    stream.last_global = last;
}

void answer_stream_written(AnswerStream& stream) {
    // A line noted at the block's end has its rows begin in the next.
    const bool carried =
        stream.block_lines > 0 && stream.block_line_at[stream.block_lines - 1] == stream.out_length;
    if (carried) {
        stream.block_line_taken[0] = stream.block_line_taken[stream.block_lines - 1];
        stream.block_line_at[0] = 0;
    }
    stream.block_lines = carried ? 1 : 0;
    stream.handed += stream.out_length;
    stream.out_length = 0;
    const AnswerStreamEnd before = answer_stream_end(stream);
    stream.taken_before = before.input_taken;
    stream.through_before = before.through_line_end;
}

AnswerStreamEnd answer_stream_end(const AnswerStream& stream) {
    const std::uint64_t end = out_position(stream);
    const bool line_counts = stream.line_rows < end && stream.line_from_input;
    AnswerStreamEnd left;
    left.input_taken = !line_counts ? stream.taken : stream.line_end >= 0 ? stream.line_end : stream.fed;
    left.through_line_end = line_counts && stream.line_end < 0;
    if (stream.row_begun < end) left.row_close = {stream.row_close, stream.row_close_length};
    left.taken_before = stream.taken_before;
    left.through_before = stream.through_before;
    left.lines = stream.block_lines;
    left.line_at = stream.block_line_at;
    left.line_taken = stream.block_line_taken;
    return left;
}

}  // namespace tolvenar
