#pragma once
// The answer lines as a stream, with no I/O: fed the lines of an input by blocks (or entries one
// at a time), it builds their rows in its output buffer and hands the buffer out to be written.
// At any moment it says what an end from outside must leave: the bytes that close a row begun,
// and how much of the input counts as read. The caller only moves the blocks.
//
// A line counts as read once any of its rows has been handed out, so that an end repeats no row:
// an end inside the rows of a range loses the rest of them. A line longer than the input buffer
// has its row written in parts before its end is read; it counts as read, up to its end, once
// that row has begun to be handed out, and the bytes that close the row answer its text as
// written so far, so that every row the reader gets is whole and gives its text back.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identify/answer_line.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

/// The buffers' sizes: large enough that a million entries take a few hundred blocks. Output
/// blocks of 128 KiB rather than 64 take 8% off `-` and 12% off `--json -` for a million entries
/// (0.033 s to 0.030 s, 0.055 s to 0.049 s), for a peak of 1,832 KiB; at 256 KiB the peak
/// passes 2 MiB.
inline constexpr std::size_t answer_input_capacity = std::size_t{1} << 16;
inline constexpr std::size_t answer_output_capacity = std::size_t{1} << 17;

/// What the stream needs next.
enum class AnswerWork : std::uint8_t {
    write,  ///< its output block is to be written (answer_stream_output), then answer_stream_written
    read,   ///< more input: answer_stream_fed after a read into answer_stream_room, or an entry
    done,   ///< the input has ended and every row has been handed out
};

/// What an end from outside must leave once every block handed out has been written.
struct AnswerStreamEnd {
    std::int64_t input_taken = 0;   ///< bytes of the input, from its start, that count as read
    bool through_line_end = false;  ///< and so does the rest of the line they end inside, not yet read
    std::string_view row_close;     ///< closes the row those blocks leave open; empty at a row's end

    // For an end that leaves the block to write now only in part (its reader went away or took
    // nothing): a line counts as read once a byte of its rows has left. Of each line whose rows
    // begin in the block, in order: where they begin in it and the input taken once they have.
    // The input taken while no such line has begun to leave is `taken_before`.
    std::int64_t taken_before = 0;
    bool through_before = false;  ///< and the rest of the line it ends inside
    std::size_t lines = 0;
    const std::uint32_t* line_at = nullptr;
    const std::int64_t* line_taken = nullptr;
};

/// The least sizes the buffers may be given: room for a long line's row to begin with more of its
/// text than a typed line holds, and for its first part to be that long.
inline constexpr std::size_t answer_least_input = 300;
inline constexpr std::size_t answer_least_output = 1700;

/// The most lines whose rows can begin in one block, one of them at its end: every row holds at
/// least seven tabs, a status and an LF, 10 bytes.
inline constexpr std::size_t answer_most_lines = answer_output_capacity / 8;

/// "No such place": a row or a line whose rows have not begun.
inline constexpr std::uint64_t answer_nowhere = ~std::uint64_t{0};

/// The stream. Its sizes may be made smaller than the buffers (for tests that reach every
/// boundary with short inputs), never larger.
struct AnswerStream {
    AnswerFormat format = AnswerFormat::tab_separated;
    bool global_numbers = false;  ///< the entries are global numbers or ranges of them
    bool reads_input = true;      ///< the entries are the input's lines, not entries given one by one
    bool all_ok = true;           ///< every row so far has the status ok

    std::size_t input_capacity = answer_input_capacity;    ///< at least answer_least_input
    std::size_t output_capacity = answer_output_capacity;  ///< at least answer_least_output

    // The input: lines not yet answered are in `in`, from `in_start` to `in_end`.
    std::size_t in_start = 0;
    std::size_t in_end = 0;
    bool input_ended = false;
    bool mark_possible = true;     ///< the input's first bytes may yet be a byte-order mark
    std::int64_t fed = 0;          ///< bytes of the input fed so far
    std::int64_t taken = 0;        ///< bytes of the input whose lines are all answered
    std::int64_t line_end = 0;     ///< of the line being answered, just after it; -1 while unknown
    std::size_t line_end_at = 0;   ///< where the line being answered ends in `in`, once known
    bool line_from_input = false;  ///< the line being answered is one of the input's
    std::string_view entry;        ///< an entry given, waiting to be answered
    bool entry_waiting = false;

    // The rows of the line being answered still to write.
    bool line_open = false;      ///< a line is being answered
    bool row_open = false;       ///< its row is begun: its text is being written
    bool text_complete = false;  ///< `text` runs to the end of the row's text
    bool long_line = false;      ///< the line is longer than the input buffer
    std::string_view text;       ///< of the row begun, its text still to be written
    int next_global = 0;         ///< of a range, the next row's global number; 0 when none is left
    int last_global = 0;
    /// Of a long line, as much as a typed line holds: all the conversion sees.
    char head[text_capacity] = {};
    std::size_t head_length = 0;
    bool blanks_after = true;  ///< the long line's text written after `head` is blanks only

    // The output: rows not yet handed out.
    std::size_t out_length = 0;
    std::uint64_t handed = 0;  ///< bytes handed out before those in `out`
    /// Where the rows of the line being answered begin, counted in bytes from the first row's.
    std::uint64_t line_rows = answer_nowhere;
    std::uint64_t row_begun = answer_nowhere;  ///< where the row begun begins, likewise
    EntryAnswer answer;                        ///< the row begun's, as its text stands written

    // Of the input's lines whose rows begin in `out`: where, and the input taken once they have
    // begun to leave; and what an end leaves when none of `out` leaves (with `through_before`).
    std::size_t block_lines = 0;
    std::int64_t taken_before = 0;
    // Written before they are read, and not set up: zeroed, all their 192 KiB would be touched,
    // and the peak of `--json -` over a million entries was up to 1,980 KiB, now up to 1,756.
    std::int64_t block_line_taken[answer_most_lines];
    std::uint32_t block_line_at[answer_most_lines];

    std::size_t row_close_length = 0;
    char row_close[max_row_end] = {};  ///< what ends the row begun as its text stands written

    char in[answer_input_capacity];
    char out[answer_output_capacity];
    bool through_before = false;  ///< after the buffers, where it takes no padding
};

/// Starts a stream; the tab-separated form with `header` begins with the header row. With
/// `reads_input` its entries are the lines of an input fed to it, else entries given one by one.
void answer_stream_start(AnswerStream& stream, AnswerFormat format, bool global_numbers, bool header,
                         bool reads_input);

/// Does all it can with what it holds, and says what it needs to go on.
AnswerWork answer_stream_next(AnswerStream& stream);

/// Where the next read of input goes, and how many bytes it may take there (at least one while
/// the input has not ended). Only when answer_stream_next asked for input.
char* answer_stream_room(AnswerStream& stream, std::size_t& capacity);
/// `count` bytes were read into the room; 0 at the input's end.
void answer_stream_fed(AnswerStream& stream, std::size_t count);

/// An entry given whole (an argument) rather than a line of the input: its rows come next. Only
/// when answer_stream_next asked for input; the text stays the caller's until it is answered.
void answer_stream_entry(AnswerStream& stream, std::string_view entry);
/// The band plan's rows of the global numbers `first` to `last` (1 to 666), as an entry.
void answer_stream_plan(AnswerStream& stream, int first, int last);

/// The block to write now.
inline std::string_view answer_stream_output(const AnswerStream& stream) {
    return {stream.out, stream.out_length};
}
/// The block has been written.
void answer_stream_written(AnswerStream& stream);

/// What an end must leave once the block to write now has been written too.
AnswerStreamEnd answer_stream_end(const AnswerStream& stream);

}  // namespace tolvenar
