/*
 * Feeds a write too big for the buffer's free room through the fixed block, flushing before each
 * refill.
 */
#include "console/platform/output_block.hpp"

#include <algorithm>
#include <cstring>

namespace tolvenar {

void output_through_block(OutputBlock& block, OutputBuffer& buffer, const char* bytes, std::size_t count,
                          void (*flush)()) {
    for (;;) {
        block.beyond = {bytes, count};
        flush();
        block.beyond = {nullptr, 0};
        const std::size_t piece = std::min(count, output_block_capacity);
        // Copying to the start needs flush to have reset written to 0, since output_owed skips
        // that many bytes.
        std::memcpy(block.bytes, bytes, piece);
        buffer.length.store(piece, std::memory_order_release);
        // 150000 bytes go as 65536, 65536 and 18928, the last left waiting.
        if (piece == count) return;
        bytes += piece;
        count -= piece;
    }
}

}  // namespace tolvenar
