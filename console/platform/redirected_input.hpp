#pragma once
// Redirected standard input as the console takes it, the same on every platform: the byte
// delivered for each byte read, and where the next reader of a seekable input is to start.

#include <cstdint>

/// What one byte of input is delivered as. Lines of Unix text end in a line feed alone: it ends
/// the line as a carriage return does. The line feed of a CR LF pair comes as itself, and the
/// line editor passes over it. `last_was_cr` carries the rule from one byte to the next.
constexpr std::uint8_t deliver_input_byte(std::uint8_t byte, bool& last_was_cr) {
    const bool after_cr = last_was_cr;
    last_was_cr = byte == '\r';
    return byte == '\n' && !after_cr ? std::uint8_t{'\r'} : byte;
}

/// Whether a byte read ends a line: a line ends with its carriage return (a lone line feed is
/// delivered as one) and takes the line feed of a CR LF with it. `after_cr`: the byte before was
/// a carriage return.
constexpr bool ends_line(std::uint8_t read, std::uint8_t delivered, bool after_cr) {
    return delivered == '\r' || (after_cr && read == '\n');
}

/// The offset at which the next reader starts: just after the bytes delivered, with the line feed
/// of a last carriage return counted in, so that it starts on the next line. `next_byte` is the
/// byte after the delivered ones, or -1 at the end.
constexpr std::int64_t offset_after_delivered(std::int64_t start, std::int64_t delivered, bool last_was_cr,
                                              int next_byte) {
    return start + delivered + (last_was_cr && next_byte == '\n' ? 1 : 0);
}
