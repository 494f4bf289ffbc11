#include "console/platform/input_block.hpp"

namespace tolvenar {

std::int64_t input_offset_to_put_back(const InputBlock& in, int (*byte_at)(std::int64_t offset), bool whole_lines) {
    if (in.start < 0 || !in.read) return -1;
    const std::int64_t delivered = in.delivered.load(std::memory_order_relaxed);
    const std::int64_t taken = whole_lines ? in.lines_end.load(std::memory_order_relaxed) : delivered;
    // After the CR of a last whole line another byte was delivered: had it been the LF of the pair,
    // it would have ended that line.
    const bool last_was_cr = whole_lines ? in.lines_end_cr.load(std::memory_order_relaxed) && taken == delivered
                                         : in.last_was_cr.load(std::memory_order_relaxed);
    const std::int64_t taken_end = in.start + taken;
    if (!last_was_cr) return taken_end;
    const int next = in.position < in.length ? in.bytes[in.position] : byte_at(taken_end);
    return next == '\n' ? taken_end + 1 : taken_end;
}

}  // namespace tolvenar
