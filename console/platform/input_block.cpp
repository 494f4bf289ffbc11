#include "console/platform/input_block.hpp"

namespace tolvenar {

std::int64_t input_offset_to_put_back(const InputBlock& in, int (*byte_at)(std::int64_t offset)) {
    if (in.start < 0 || !in.read) return -1;
    const std::int64_t delivered_end = in.start + in.delivered.load(std::memory_order_relaxed);
    if (!in.last_was_cr.load(std::memory_order_relaxed)) return delivered_end;
    const int next = in.position < in.length ? in.bytes[in.position] : byte_at(delivered_end);
    return next == '\n' ? delivered_end + 1 : delivered_end;
}

}  // namespace tolvenar
