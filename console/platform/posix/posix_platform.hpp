#pragma once
// The platform layer on a POSIX terminal, shared by its files. The screen is the controlling terminal (or,
// without one, a standard output that is a terminal), drawn from the grid by the renderer. With both standard
// input and standard output redirected the terminal is left alone: the screen is kept in memory only and
// never shown, and the terminal's own keys (Ctrl+C, Ctrl+\, Ctrl+Z) act on the run as on any command.
//
// Every escape sequence sent to the terminal, and its effect:
//   ESC [ ? 25 l   ESC [ ? 25 h     hide / show the cursor (DECTCEM)
//   ESC [ ? 7 l    ESC [ ? 7 h      autowrap off for the run / on again at the end (DECAWM), so that
//                                   writing the last cell of the bottom row never scrolls
//   ESC [ 1 SP q   ESC [ 3 SP q     cursor shape (DECSCUSR): blinking block (insert mode), blinking
//   ESC [ 0 SP q                    underline (overwrite mode); 0 gives the terminal's own back
//   ESC [ m                         default colours (PC attribute 7), also at the end
//   ESC [ 0 ; f ; b (;5) m          the colours of any other PC attribute (SGR)
//   ESC [ H        ESC [ r ; c H    cursor to the top left / to row r, column c (CUP)
//   ESC [ 2 J                       clears the whole terminal, at the first update of the run and
//                                   after a resize, a return from a stop or Ctrl+L (ED)
//   ESC [ n A / B / C / D           cursor up / down / right / left by n
//   CR  LF  BS                      column 1 / down one row / left one column: output processing
//                                   is off, so they do nothing else
//   CAN                             ends a sequence cut short by a stop before the terminal is
//                                   given back
//   BEL                             the bell
// Never the alternate screen and never an extended keyboard mode: the last screen stays visible
// after the run, and the keys arrive as the terminal sends them by default.
//
// The files, each calling only those above it in this list:
//   posix_terminal.cpp   the record, the writer, the modes and the size
//   posix_signals.cpp    the handlers, and what the main flow does for them
//   posix_screen.cpp     the screen brought up to date
//   posix_ends.cpp       the ends by a signal, a failure or a reader gone
//   posix_streams.cpp    standard output and input
//   posix_keyboard.cpp   the keys
//   posix_charset.cpp    the terminal's charset, where the locale says it is not UTF-8
//   posix_start.cpp      the start and its arguments, and the normal end

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <signal.h>
#include <termios.h>

#include "console/platform/input_block.hpp"
#include "console/platform/key_decoder.hpp"
#include "console/platform/output_block.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/screen_pacing.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace tolvenar {

namespace posix {

// Ending signals (every signal whose default action ends the process and that comes from outside:
// TERM, HUP, INT, QUIT, USR1, USR2, an ALRM sent by kill, VTALRM, PROF, XCPU, IO, PWR and the
// real-time ones) only note themselves and wake the wait; the main flow ends the run at its next
// check, between two writes. It checks at every read of standard input and write of standard
// output, before every wait and at every present, so a batch meets a check at least once a block
// of input or output. A handler that wrote the rest of the output itself would run just after an
// interrupted write returned its count and before that count was added to what was written, and
// so write that part twice; blocking the signals around each write instead would leave the run
// deaf to them for as long as a slow or stopped reader holds a write. The handlers are installed
// without SA_RESTART, so a read or write blocked when the signal comes returns at once, and each
// handler starts a timer that from then on breaks every blocking call a tenth of a second, so that
// a call entered between the last check and the signal returns too, and the end can measure what
// its readers take. SIGXFSZ is ignored: a write past a file-size limit fails and is told, as any
// failed write. A fault (SEGV, BUS, ILL, FPE, TRAP, SYS, ABRT) gives the terminal back and then
// ends the process as it would have.

// The signal handlers share the record's flags with the main flow: atomics that need no lock.
static_assert(std::atomic<int>::is_always_lock_free);

inline constexpr std::size_t key_bytes_capacity = 256;

// The one platform of the process; a static record because the signal handlers need it.
struct PosixPlatform {
    bool started = false;           ///< platform_start has run
    bool ended = false;             ///< the terminal has been given back for good
    bool ending = false;            ///< an end by a signal or a failure is under way: no second one begins
    bool screen_abandoned = false;  ///< at an end, the terminal took nothing for too long: no more
                                    ///< is written to it
    int screen = -1;                ///< where the screen is drawn: the controlling terminal, else a standard
                                    ///< output that is a terminal; -1: the screen is never shown
    int keyboard = -1;              ///< where keys are read: the controlling terminal, else a standard input
                                    ///< that is a terminal; -1: no key is ever read
    int terminal = -1;  ///< the terminal whose modes the run takes: the keyboard's, else the screen's
    termios found{};    ///< its modes as found
    int suspend_character = -1;        ///< the terminal's suspend key (Ctrl+Z), which stops the run at the
                                       ///< keyboard; -1 where it has none or its signal keys were off
    std::atomic<int> modes_taken{0};   ///< the run's modes are set on `terminal` now
    bool taken_in_foreground = false;  ///< they were set while the run was the terminal's foreground
    int wake[2] = {-1, -1};            ///< written by signal handlers to end a wait

    std::atomic<int> ending_signal{0};  ///< an ending signal came: the main flow ends with it
    std::atomic<int> resized{0};        ///< SIGWINCH came: the size is to be read again
    std::atomic<int> continued{0};      ///< SIGCONT came: the modes are to be taken again
    std::atomic<int> stopped{0};        ///< the terminal was given back for a stop

    OutputBlock out;              ///< standard output not yet written; its length is platform_output's
    InputBlock in;                ///< standard input being delivered
    StreamEnd lines_end;          ///< what an end leaves of the answer lines, as they last said
    bool lines_answered = false;  ///< the answer lines write standard output: `lines_end` holds
    std::size_t lines_block = 0;  ///< the length of their last block; `out.beyond` is what has not left
    /// The last byte delivered ended a line, and no byte has been asked for since: its answer is
    /// still being written. An ending signal waits for the next byte to be asked for, while standard
    /// output's reader takes what is written; any other end leaves the line to the next reader.
    bool answering = false;
    bool writing_output = false;       ///< standard output's block is being written, waiting on its reader
    AnsweredLines answered;            ///< the lines whose answers may still wait in standard output
    std::uint64_t output_written = 0;  ///< bytes written to standard output, for the reader's progress

    KeyDecoder decoder{};
    unsigned char key_bytes[key_bytes_capacity];  ///< read from the keyboard, not yet decoded
    std::size_t key_length = 0;
    std::size_t key_position = 0;

    ScreenPacing pacing;
    TerminalRenderer renderer;
    char charset_glyphs[256] = {};         ///< the renderer's glyphs in a charset other than UTF-8
    std::uint8_t charset_bytes[128] = {};  ///< the decoder's table for such a charset
};

/// Room for the one platform record, made in it by platform_prepare_standard_streams, the first
/// call of every run that uses it. A record made before main would fill with its defaults pages
/// that a --version run never touches: 8 page faults, 2% of that run's processor time.
union PlatformRoom {
    constexpr PlatformRoom() : unmade{} {}
    char unmade;
    PosixPlatform record;
};
extern constinit PlatformRoom platform_room;
inline constexpr PosixPlatform& platform = platform_room.record;

inline bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// posix_terminal.cpp
/// At an end by a signal, a reader (of standard output, or the terminal) that takes nothing for this
/// long is given up on, so that the end never hangs on a pipe that nobody reads or on a terminal
/// whose output is stopped.
inline constexpr std::uint64_t ending_patience_nanoseconds = 1'000'000'000;
/// The monotonic clock, in nanoseconds.
std::uint64_t now();
/// Bytes written to `fd` that its reader has not taken yet, where the system tells: a terminal's or
/// a socket's output queue, what a pipe holds; -1 where it does not.
int bytes_not_taken(int fd);
/// Writes everything to `fd`, going on after interruptions and waiting for room where it is
/// non-blocking; false when not everything could be written. A write that fails is given up: the
/// reader has gone (a terminal's hang-up ends the run). Once an ending signal has come, a reader
/// that takes nothing for a second is given up on too. What it takes is seen in the bytes written
/// and in those still waiting for it, not in room to write: a pipe shows room only for a whole
/// page, which a slow reader may take many seconds to free. Only async-signal-safe calls: the stop
/// handler uses it. Returns how many bytes were written: all, or as many as left before it gave up.
std::size_t write_most(int fd, const char* bytes, std::size_t count);
inline bool write_fully(int fd, const char* bytes, std::size_t count) {
    return write_most(fd, bytes, count) == count;
}
/// Writes to the terminal. Once the screen has been given up at an end, nothing more is written
/// to it, so that a terminal whose output is stopped costs the end its patience once.
void write_terminal(int fd, const char* bytes, std::size_t count);
/// Writes a text to the terminal, as write_terminal does.
void write_text(int fd, const char* text);
/// Sets the run's modes on the terminal, and begins its drawing.
void take_terminal_modes();
/// The run's process group is the terminal's foreground, which alone may take its modes.
bool in_foreground();
/// For a continue in the background where the run had not given the terminal back (it was
/// stopped by SIGSTOP, which it cannot catch): the terminal is another job's now, in the modes
/// its shell set, and the run takes it as given back, without a byte or a mode sent to it. A
/// foreground lost without a stop leaves the terminal the run's to give back. Async-signal-safe.
void leave_terminal_to_another();
/// Gives the terminal back as found. `from_stop`: called from the stop handler, perhaps in the
/// middle of an update, so only async-signal-safe calls and a sequence cut short is ended first.
void give_back_terminal(bool from_stop);
/// The terminal's size now; 80 x 25 when it does not say.
void terminal_size(std::uint16_t& rows, std::uint16_t& columns);
/// Forgets what the terminal shows: the next update clears it and draws it whole, on its size now.
void forget_terminal();

// posix_signals.cpp
/// A stop for output to the terminal (SIGTTOU, when the run has lost its foreground) must not hold
/// an end: with the signal blocked the terminal takes the writes and the modes given back.
void block_terminal_stops();
/// What the signal handlers asked for, but an end: a new size, or the modes again after a stop.
/// Continued in the background (bg), the run leaves the terminal as given back, and takes it when
/// it is continued in the foreground (fg).
void handle_signals();
/// Waits until `fd` is ready, or a signal handler wakes the wait.
void wait_until_ready(int fd, short events);
/// Takes the ending signals, with the pipe their handlers wake the wait through.
void take_ending_signals();
/// Takes the signals of a run at a terminal: the stop and the continue, the faults that must give
/// the terminal back, and a resize of the screen.
void take_terminal_signals();
/// Raises the signal again with its default action, and unblocked, so that it acts as it would
/// have without the run's handler. Async-signal-safe: the stop handler uses it.
void raise_by_default(int number);

// posix_screen.cpp
/// Brings the screen up to date, but while the terminal is given back for a stop.
void present(bool place_cursor);

// posix_ends.cpp
/// Puts standard input's offset where the next reader of the file is to start. `whole_lines`: an
/// end from outside (a signal, a reader gone, a failed read or write), which may fall inside a line.
void put_back_input_offset(bool whole_lines);
/// The reader of standard output has gone. It chose to stop, so the run ends at once, and well.
[[noreturn]] void end_on_closed_output();
/// Standard input or output failed: nothing more can be trusted to arrive, so the run stops and
/// says why.
[[noreturn]] void end_on_failure(const char* what, int error);
/// Ends the run by the ending signal that came, if one did and no end is under way yet.
void act_on_ending_signal();

// posix_streams.cpp
/// Writes the buffer. The block follows what is written, so that an end by a signal in the middle
/// writes only what is still owed.
void flush_output();

// posix_keyboard.cpp
/// Takes in the rest of a key sequence already begun, so that no half of one is left in the
/// terminal's input, then drops every key read.
void drop_typed_keys(bool everything_waiting);

// posix_charset.cpp
/// Where the locale's charset is not UTF-8, has the screen written and the keys read in it.
void take_terminal_charset();

}  // namespace posix

}  // namespace tolvenar
