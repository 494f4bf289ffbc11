#pragma once
// Standard output's block as both platforms keep it: the bytes waiting, which the console appends
// to through platform_output, and how far a flush has written them, so that an end in the middle
// of a flush writes only what is still owed. Free of I/O: the platform writes, the block counts.

#include <atomic>
#include <cstddef>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// The screen batch writes about 290 bytes an entry, and the kernel's cost of a write to a file
/// falls with its size up to a few hundred KiB: 256 KiB rather than 64 takes 15% off the processor
/// time of a million entries (0.178 s to 0.151 s), for 190 KiB more peak memory (1,744 KiB).
inline constexpr std::size_t output_block_capacity = std::size_t{1} << 18;

/// Bytes the block still owes standard output.
struct OwedOutput {
    const char* bytes;
    std::size_t count;  ///< 0 when everything waiting is written
};

/// The bytes behind platform_output, and how much of them a flush has written.
struct OutputBlock {
    char bytes[output_block_capacity];
    /// Of the bytes waiting, those a flush has written. Atomic, as the buffer's length is: an end
    /// on another thread (the Windows console's control handler) writes what is owed.
    std::atomic<std::size_t> written{0};
    /// Bytes handed over past the block and not yet written, while a flush makes room for them or
    /// they are written straight: an end by a signal in the meantime writes them after the block.
    OwedOutput beyond{nullptr, 0};
};

/// What `block`, whose bytes `buffer` is, still owes: from what a flush wrote to what waits.
inline OwedOutput output_owed(const OutputBlock& block, const OutputBuffer& buffer) {
    const std::size_t written = block.written.load(std::memory_order_relaxed);
    return {block.bytes + written, buffer.length.load(std::memory_order_acquire) - written};
}

/// A flush wrote `count` more of what is owed.
inline void output_wrote(OutputBlock& block, std::size_t count) {
    block.written.store(block.written.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

/// Everything owed is written: the block is empty again.
inline void output_emptied(OutputBlock& block, OutputBuffer& buffer) {
    buffer.length.store(0, std::memory_order_relaxed);
    block.written.store(0, std::memory_order_relaxed);
}

/// Takes bytes that do not fit in the buffer: `flush` writes out what waits, then the bytes go
/// through the block in pieces, each written out before the next, so that an end meanwhile knows
/// what is owed (those not yet in the block are `beyond` it). The last piece stays in the block.
void output_through_block(OutputBlock& block, OutputBuffer& buffer, const char* bytes, std::size_t count,
                          void (*flush)());

}  // namespace tolvenar
