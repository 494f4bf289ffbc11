#include "console/platform/input_block.hpp"

#include <cstring>

namespace tolvenar {

namespace {

// Where the last whole line among the first `delivered` bytes of the block ends, and whether with
// a carriage return: the last CR or LF among them, else the last line end before the block. (A
// lone LF is delivered as a CR; the LF of a CR LF ends the line after its CR.)
struct LinesEnd {
    std::int64_t taken;
    bool at_cr;
};
LinesEnd last_lines_end(const InputBlock& in, std::size_t delivered) {
    for (std::size_t i = delivered; i > 0; --i) {
        const unsigned char byte = in.bytes[i - 1];
        if (byte == '\r' || byte == '\n') {
            const std::int64_t block_start =
                in.delivered.load(std::memory_order_relaxed) - static_cast<std::int64_t>(in.position);
            return {block_start + static_cast<std::int64_t>(i), byte == '\r'};
        }
    }
    return {in.lines_end.load(std::memory_order_relaxed), in.lines_end_cr.load(std::memory_order_relaxed)};
}

}  // namespace

unsigned char* input_block_to_refill(InputBlock& in) {
    const LinesEnd end = last_lines_end(in, in.position);
    in.lines_end.store(end.taken, std::memory_order_relaxed);
    in.lines_end_cr.store(end.at_cr, std::memory_order_relaxed);
    return in.bytes;
}

std::int64_t input_offset_to_put_back(const InputBlock& in, int (*byte_at)(std::int64_t offset),
                                      bool whole_lines) {
    if (in.start < 0 || !in.read) return -1;
    const std::int64_t delivered = in.delivered.load(std::memory_order_relaxed);
    const LinesEnd lines = whole_lines ? last_lines_end(in, in.position)
                                       : LinesEnd{delivered, in.last_was_cr.load(std::memory_order_relaxed)};
    // After the CR of a last whole line another byte was delivered: had it been the LF of the pair,
    // it would have ended that line.
    const bool last_was_cr = lines.at_cr && lines.taken == delivered;
    const std::int64_t taken_end = in.start + lines.taken;
    if (!last_was_cr) return taken_end;
    const int next = in.position < in.length ? in.bytes[in.position] : byte_at(taken_end);
    return next == '\n' ? taken_end + 1 : taken_end;
}

std::int64_t lines_offset_to_put_back(const InputBlock& in, const StreamEnd& end, std::size_t sent,
                                      std::size_t (*read_at)(std::int64_t offset, unsigned char* into,
                                                             std::size_t capacity),
                                      unsigned char* scratch) {
    if (in.start < 0 || !in.read) return -1;
    std::size_t begun = 0;
    while (begun < end.lines && end.line_at[begun] < sent) ++begun;
    const bool all = begun == end.lines;
    std::int64_t offset = in.start + (all         ? end.input_taken
                                      : begun > 0 ? end.line_taken[begun - 1]
                                                  : end.taken_before);
    if (!(all ? end.through_line_end : begun == 0 && end.through_before)) return offset;
    for (;;) {
        const std::size_t got = read_at(offset, scratch, input_block_capacity);
        if (got == 0) return offset;
        const void* const found = std::memchr(scratch, '\n', got);
        if (found != nullptr) return offset + (static_cast<const unsigned char*>(found) - scratch) + 1;
        offset += static_cast<std::int64_t>(got);
    }
}

std::int64_t input_offset_of_last_line(const InputBlock& in) {
    if (in.start < 0 || !in.read || in.position == 0) return -1;
    return in.start + last_lines_end(in, in.position - 1).taken;
}

}  // namespace tolvenar
