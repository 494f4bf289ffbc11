#pragma once
// Redirected standard input as both platforms take it: a block read at a time, each byte delivered
// by the line-end rule, and where the next reader of a seekable input is to start when the run
// ends. Free of I/O: the platform reads, the block counts.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

inline constexpr std::size_t input_block_capacity = std::size_t{1} << 16;

/// What one byte of input is delivered as. Lines of Unix text end in a line feed alone: it ends
/// the line as a carriage return does. The line feed of a CR LF pair comes as itself, and the
/// line editor passes over it. `last_was_cr` carries the rule from one byte to the next.
constexpr std::uint8_t deliver_input_byte(std::uint8_t byte, bool& last_was_cr) {
    const bool after_cr = last_was_cr;
    last_was_cr = byte == '\r';
    return byte == '\n' && !after_cr ? std::uint8_t{'\r'} : byte;
}

/// The block of standard input being delivered, and what has been delivered of the input.
struct InputBlock {
    unsigned char bytes[input_block_capacity];
    std::size_t length = 0;    ///< bytes in `bytes`
    std::size_t position = 0;  ///< the next of them to deliver
    bool read = false;         ///< the input has been read from
    std::int64_t start = -1;   ///< its offset at start, or -1 when it cannot seek
    // Atomic: an end on another thread (the Windows console's control handler) puts the offset back.
    std::atomic<std::int64_t> delivered{0};  ///< bytes of the input delivered (or read, by blocks)
    std::atomic<bool> last_was_cr{false};    ///< the last byte delivered was a carriage return
    /// Bytes delivered up to the end of the last whole line before this block. A line ends with its
    /// carriage return or its line feed.
    std::atomic<std::int64_t> lines_end{0};
    std::atomic<bool> lines_end_cr{false};  ///< that line ended with a carriage return
};

/// Every byte of the block is delivered: the next is read first.
inline bool input_block_used_up(const InputBlock& in) { return in.position == in.length; }

/// The block's bytes, for the next block to be read into once every byte is delivered: where the
/// last whole line among them ends is noted first, so that no byte needs its own count of lines.
unsigned char* input_block_to_refill(InputBlock& in);

/// The block holds `count` bytes freshly read; 0 at the input's end.
inline void input_block_filled(InputBlock& in, std::size_t count) {
    in.read = true;
    in.length = count;
    in.position = 0;
}

/// Delivers the next byte of the block, which is not used up.
inline std::uint8_t input_take_byte(InputBlock& in) {
    bool last_was_cr = in.last_was_cr.load(std::memory_order_relaxed);
    const std::uint8_t byte = deliver_input_byte(in.bytes[in.position++], last_was_cr);
    in.last_was_cr.store(last_was_cr, std::memory_order_relaxed);
    in.delivered.store(in.delivered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return byte;
}

/// The next line of the block, when the block holds its end: its bytes up to and including the
/// first byte delivered as a carriage return (a CR, or a line feed not after one), and whether it
/// is plain. Every byte before that is delivered as itself. A count of 0 when the block holds no
/// such byte.
inline InputLine input_line_ahead(const InputBlock& in) {
    std::size_t i = in.position;
    // The line feed of a CR LF pair whose CR ended the line before: delivered as itself.
    if (i < in.length && in.bytes[i] == '\n' && in.last_was_cr.load(std::memory_order_relaxed)) ++i;
    // One pass finds the end and sees whether the line is plain, which spares the line editor its
    // own look at the bytes of nearly every line: the screen batch of 34,000 entries takes 36.2M
    // instructions so, against 38.5M looking twice.
    while (i < in.length && in.bytes[i] >= lowest_plain_byte) ++i;
    bool plain = true;
    for (; i < in.length && in.bytes[i] != '\r' && in.bytes[i] != '\n'; ++i) plain = false;
    if (i == in.length) return {};
    return {in.bytes + in.position, i + 1 - in.position, plain};
}

/// Delivers the next `count` bytes of the block at once (at least one, and no more than it holds),
/// with the same count and line-end rule as byte by byte. True when the last of them ends a line,
/// being delivered as a carriage return: a CR, or a line feed not after one.
inline bool input_take_bytes(InputBlock& in, std::size_t count) {
    const bool after_cr = count > 1 ? in.bytes[in.position + count - 2] == '\r'
                                    : in.last_was_cr.load(std::memory_order_relaxed);
    in.position += count;
    const std::uint8_t last = in.bytes[in.position - 1];
    in.last_was_cr.store(last == '\r', std::memory_order_relaxed);
    in.delivered.store(in.delivered.load(std::memory_order_relaxed) + static_cast<std::int64_t>(count),
                       std::memory_order_relaxed);
    return last == '\r' || (last == '\n' && !after_cr);
}

/// `count` more bytes of the input were read by blocks, for a caller that takes the lines itself
/// (the answer lines) and says how much of them it took (StreamEnd).
inline void input_read_by_blocks(InputBlock& in, std::size_t count) {
    in.read = true;
    in.delivered.store(in.delivered.load(std::memory_order_relaxed) + static_cast<std::int64_t>(count),
                       std::memory_order_relaxed);
}

/// Where the next reader of the input is to start: just after the bytes delivered or, with
/// `whole_lines` (an end from outside, which may fall inside a line: a signal, a reader gone, a
/// failed read or write), just after the last whole line taken, so that a line the run had not
/// finished is left whole to the next reader rather than cut. The line feed of a last carriage
/// return is counted in, so that the next reader starts on the next line. -1 when the offset is
/// left alone: the input cannot seek or was never read. `byte_at` reads the byte of the input at an
/// offset, -1 when there is none; it is called only when the block does not hold the byte after a
/// last carriage return.
std::int64_t input_offset_to_put_back(const InputBlock& in, int (*byte_at)(std::int64_t offset),
                                      bool whole_lines);

/// Where the next reader of the input is to start after the answer lines, which read it by blocks,
/// once `sent` bytes of the last block handed over with `end` have left: just after the bytes they
/// took, or through the end of the line those end inside, which `read_at` looks for: it reads the
/// input at an offset into `scratch` (input_block_capacity bytes) and returns the count, 0 at the
/// input's end or where it fails. -1 when the offset is left alone: the input cannot seek or was
/// never read.
std::int64_t lines_offset_to_put_back(const InputBlock& in, const StreamEnd& end, std::size_t sent,
                                      std::size_t (*read_at)(std::int64_t offset, unsigned char* into,
                                                             std::size_t capacity),
                                      unsigned char* scratch);

/// Where the line whose end is the last byte delivered begins: for an end from outside while the
/// answer to that line is still leaving, which leaves the line whole to the next reader rather than
/// half answered. (Its start follows the LF of a CR LF before it, which ends the line before.) -1
/// as input_offset_to_put_back, and when no byte of the block is delivered.
std::int64_t input_offset_of_last_line(const InputBlock& in);

/// Lines whose answers are complete but may still wait in the output block, oldest first, so that
/// an end that gives the reader up leaves the first line whose answer did not wholly leave to the
/// next reader. Every one has left once the block is emptied, so they are all of the block now.
/// This many hold every line of a block of output whose answers take 64 bytes or more on average
/// (an entry's, with the screen after it, takes about 290); where they are full the platform
/// empties the block first, so that lines of shorter answers cost a write each this many lines.
inline constexpr std::size_t answered_lines_capacity = 4096;

/// A line whose answer is complete. (No initializers: the platform's static record is zero
/// already, and its start then clears no more than it must. Whether the line ended with the CR of
/// a CR LF is read back from the input at an end, so that a line costs two stores.)
struct AnsweredLine {
    std::size_t answer_end;  ///< bytes of the output block through the line's answer
    std::int64_t line_end;   ///< bytes of the input delivered through the line's end
};

struct AnsweredLines {
    AnsweredLine lines[answered_lines_capacity];
    AnsweredLine* next = lines;  ///< just after the newest
    /// The newest line whose answer is known to have left: the next reader starts after it at the
    /// latest. At first, the input's start.
    AnsweredLine settled{};
};

inline bool answered_lines_full(const AnsweredLines& lines) {
    return lines.next == lines.lines + answered_lines_capacity;
}

/// The line that ended with the last byte delivered of `in` is answered: its answer ends after
/// `answer_end` bytes of the output block. The lines are not full.
inline void answered_line(AnsweredLines& lines, const InputBlock& in, std::size_t answer_end) {
    *lines.next++ = {answer_end, in.delivered.load(std::memory_order_relaxed)};
}

/// The output block is emptied: every answer kept has left.
inline void answered_lines_left(AnsweredLines& lines) {
    if (lines.next == lines.lines) return;
    lines.settled = lines.next[-1];
    lines.next = lines.lines;
}

/// Where the next reader of the input is to start when only the first `left` bytes of the output
/// block have left: at the start of the first line whose answer did not wholly leave, which is
/// just after the last line whose answer did (and after the LF of its CR LF; `byte_at` as for
/// input_offset_to_put_back, asked for the line's last byte and the one after it). -1 as
/// input_offset_to_put_back.
std::int64_t answered_offset_to_put_back(const InputBlock& in, const AnsweredLines& lines, std::size_t left,
                                         int (*byte_at)(std::int64_t offset));

}  // namespace tolvenar
