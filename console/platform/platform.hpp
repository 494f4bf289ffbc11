#pragma once
// The platform layer: everything the console needs from the machine it runs on. The console
// calls only these functions; a port to another platform replaces their implementation and
// nothing else. The process has one platform, so its state is the implementation's own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolvenar {

inline constexpr std::uint8_t max_screen_width = 80;
inline constexpr std::uint8_t max_screen_height = 50;
inline constexpr std::uint8_t default_attribute = 7;  // light grey on black

/// One character cell: the byte shown as a glyph (code page 437) and its PC text attribute.
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = default_attribute;
};

/// The grid of cells the screen shows, as the console hands it over: `height` rows of `width`
/// cells, row r (1-based) starting `stride` cells after row r-1.
struct ScreenView {
    const Cell* cells = nullptr;
    std::uint8_t width = 80;
    std::uint8_t height = 25;
    std::uint16_t stride = max_screen_width;

    /// The cell at row r, column c, both 1-based.
    const Cell& at(std::uint16_t row, std::uint16_t column) const {
        return cells[std::size_t{row - 1u} * stride + (column - 1u)];
    }
};

/// What the platform tells the console at start. Fixed for the run.
struct PlatformFacts {
    std::uint8_t screen_width = 80;   ///< 80, or 40 on a narrow terminal
    std::uint8_t screen_height = 25;  ///< 25, 43 or 50
    bool input_redirected = false;    ///< standard input is not the keyboard terminal
    bool output_redirected = false;   ///< standard output is not the terminal
    std::uint8_t version_major = 3;   ///< the system version the start-up checks
    std::uint8_t version_minor = 30;
};

/// A key as the PC keyboard gives it: character code and scan code.
struct PcKey {
    std::uint8_t char_code = 0;
    std::uint8_t scan_code = 0;
};

/// How the cursor is shown while a key is awaited.
enum class CursorShape : std::uint8_t {
    hidden,     ///< not shown
    underline,  ///< overwrite mode
    block,      ///< insert mode
};

/// Makes the standard streams fit for a run that writes through them, before anything else is
/// opened: a closed one is held so that no file takes its place, they carry bytes as they are,
/// and a reader of standard output that goes away shows as a failed write, not as a signal.
/// platform_start does it too; a run that needs no console calls it alone.
void platform_prepare_standard_streams();

/// For a run that writes one short text to standard output and does nothing else (the usage
/// text, the version): writes it whole, in place of platform_prepare_standard_streams. No signal
/// or control event is taken, so an end from outside ends the run at once, as it ends any program
/// that leaves them at their defaults. A reader that went away ends the run with status 0, a
/// failed write with the failure told and status 1.
void platform_write_text_alone(const char* bytes, std::size_t count);

/// The program's arguments.
struct ProgramArguments {
    int count;                  ///< as argc
    const char* const* values;  ///< as argv, each in UTF-8
};
/// The program's arguments in UTF-8, as a POSIX system passes them. On Windows they are taken
/// from the system's wide-character command line, not from the C library's narrow copy of it,
/// which keeps only what the code page holds.
ProgramArguments platform_arguments(int argc, const char* const* argv);

// Standard input and output by blocks, for a run that needs no console: the same rules as the
// console's own reads and writes. A descriptor left non-blocking is waited for; a reader of
// standard output that has gone ends the run quietly with status 0, as it chose to stop; a read or
// write that fails ends it with "tolvenar: standard input: why" (or output) and status 1.

/// What an end from outside (a signal, the console closing, a reader gone, a failed read or
/// write) must leave of a run that answers lines, once the bytes it has handed over are written:
/// where the next reader of a seekable standard input is to start, and what closes a row that
/// those bytes leave open, which an end by a signal or by the console writes after them so that
/// the reader's last row is whole.
inline constexpr std::size_t max_row_close = 128;
struct StreamEnd {
    std::int64_t input_taken =
        0;  ///< bytes of standard input, from where the run found it, read and answered
    bool through_line_end = false;     ///< and so does the rest of the line they end inside, up to its LF
    std::size_t row_close_length = 0;  ///< 0: the bytes end at a row's end
    char row_close[max_row_close];
    // For an end at which only a part of the bytes has left (their reader went away, or took
    // nothing): a line counts as read once a byte of its rows has left. Of each line whose rows
    // begin in the bytes, in order: where they begin in them and the input taken once they have.
    // Until the first has begun to leave, the input taken is `taken_before`. The arrays stay the
    // caller's, unchanged until the next call.
    std::int64_t taken_before = 0;
    bool through_before = false;  ///< and the rest of the line it ends inside
    std::size_t lines = 0;
    const std::uint32_t* line_at = nullptr;
    const std::int64_t* line_taken = nullptr;
};

/// Reads what standard input has next, at most `capacity` bytes, waiting for it; 0 at its end.
std::size_t platform_read_input_block(char* into, std::size_t capacity);
/// Writes all the bytes to standard output. `after` is what an end leaves once they are written,
/// from the moment they are handed over until the next call, also while standard input is read.
void platform_write_output_block(const char* bytes, std::size_t count, const StreamEnd& after);
/// Writes a text to standard error, for a word about the run before it starts (a usage error). A
/// failure to write it is not told: there is nowhere left to tell it.
void platform_write_error(const char* bytes, std::size_t count);
/// Takes the terminal for the run (raw mode, signals) and returns the facts of the machine.
PlatformFacts platform_start();
/// The grid the screen shows; the platform reads it whenever it brings the screen up to date.
void platform_attach_screen(ScreenView screen);
/// The grid has changed; the platform may bring the screen up to date if it has not lately.
void platform_screen_touched();
/// Where the cursor is shown, 1-based.
void platform_set_cursor(std::uint8_t row, std::uint8_t column);
/// How the cursor is shown.
void platform_set_cursor_shape(CursorShape shape);
/// Brings the screen up to date now.
void platform_present();

/// Standard output's buffer, which the console appends to in place: a batch run writes some 26
/// short pieces per entry, and a call into the platform for each costs more than the copy. The
/// platform writes the buffer out when it is full, before any wait for input and at every end.
struct OutputBuffer {
    char* bytes;           ///< the buffer
    std::size_t capacity;  ///< its size; 0 sends every write through the platform
    /// Bytes waiting in it. Atomic, and stored with release after the bytes, because an end on
    /// another thread (the Windows console's control handler) writes what waits.
    std::atomic<std::size_t> length;
};
extern OutputBuffer platform_output;

/// Takes bytes that do not fit in the buffer: writes the buffer out first, then them.
void platform_write_output_past_buffer(const char* bytes, std::size_t count);

/// Appends bytes to standard output.
inline void platform_write_output(const char* bytes, std::size_t count) {
    const std::size_t used = platform_output.length.load(std::memory_order_relaxed);
    if (count <= platform_output.capacity - used) {
        std::memcpy(platform_output.bytes + used, bytes, count);
        platform_output.length.store(used + count, std::memory_order_release);
    } else {
        platform_write_output_past_buffer(bytes, count);
    }
}
/// Sounds the bell of the screen.
void platform_bell();

/// A key is waiting on the keyboard, without taking it.
bool platform_key_waiting();
/// Waits for the next key of the keyboard and takes it.
PcKey platform_read_key();
/// Discards every key already typed.
void platform_discard_keys();
/// The next byte of redirected standard input, or -1 at its end.
int platform_read_input_byte();
/// A line of redirected standard input that has been read whole: its bytes, the last the one that
/// ends it (delivered as a carriage return), each other delivered as the byte it is.
struct InputLine {
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;  ///< 0: the line's end has not been read yet, or the input has ended
    /// No byte before the last is below lowest_plain_byte, but the LF of a CR LF whose CR ended
    /// the line before, which is the first when it is there.
    bool plain = false;
};
/// The lowest byte of a plain line: every byte below it is a control code.
inline constexpr std::uint8_t lowest_plain_byte = 32;
/// The line that redirected standard input delivers next, when what has been read holds its end;
/// when every byte read has been delivered, the next block is read first (as the next byte would
/// be). Nothing is taken: the bytes stay valid until the next peek or read, past taking them.
InputLine platform_peek_input_line();
/// Takes the first `count` bytes (1 or more) of the line just peeked, as `count` calls of
/// platform_read_input_byte would.
void platform_take_input(std::size_t count);
/// Waits a short fixed time.
void platform_pause_milliseconds(unsigned milliseconds);

/// Gives the terminal back as it was found and ends the process with the status.
[[noreturn]] void platform_exit(int status);

}  // namespace tolvenar
