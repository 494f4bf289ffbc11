// The platform layer on a POSIX terminal. The screen is the controlling terminal (or, without
// one, a standard output that is a terminal), drawn from the grid by the renderer. With both
// standard input and standard output redirected the terminal is left alone: the screen is kept
// in memory only and never shown, and the terminal's own keys (Ctrl+C, Ctrl+\, Ctrl+Z) act on
// the run as on any command.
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

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/platform/failure_text.hpp"
#include "console/platform/input_block.hpp"
#include "console/platform/key_decoder.hpp"
#include "console/platform/output_block.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/screen_pacing.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace tolvenar {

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

namespace {

constexpr std::size_t key_bytes_capacity = 256;
// At an end by a signal, a reader (of standard output, or the terminal) that takes nothing for this
// long is given up on, so that the end never hangs on a pipe that nobody reads or on a terminal
// whose output is stopped.
constexpr std::uint64_t ending_patience_nanoseconds = 1'000'000'000;
// After an ending signal, every blocking call is broken this often, so that the end can look at
// what its readers took meanwhile.
constexpr suseconds_t ending_tick_microseconds = 100'000;
// Ctrl+L: besides its code in the editor, the terminal is repainted whole from the grid, which
// wipes what other programs wrote over the screen.
constexpr std::uint8_t repaint_character = 12;

constexpr char start_sequence[] = "\x1b[?25l\x1b[?7l";
constexpr char end_sequence[] = "\x1b[m\x1b[0 q\x1b[?7h\x1b[?25h";

// The one platform of the process; a file-static record because the signal handlers need it.
struct PosixPlatform {
    bool started = false;  ///< platform_start has run
    bool ended = false;    ///< the terminal has been given back for good
    bool ending = false;   ///< an end by a signal or a failure is under way: no second one begins
    bool screen_abandoned = false;  ///< at an end, the terminal took nothing for too long: no more
                                    ///< is written to it
    int screen = -1;       ///< where the screen is drawn: the controlling terminal, else a standard
                           ///< output that is a terminal; -1: the screen is never shown
    int keyboard = -1;     ///< where keys are read: the controlling terminal, else a standard input
                           ///< that is a terminal; -1: no key is ever read
    int terminal = -1;     ///< the terminal whose modes the run takes: the keyboard's, else the screen's
    termios found{};       ///< its modes as found
    int suspend_character = -1;  ///< the terminal's suspend key (Ctrl+Z), which stops the run at the
                                 ///< keyboard; -1 where it has none or its signal keys were off
    volatile sig_atomic_t modes_taken = 0;  ///< the run's modes are set on `terminal` now
    int wake[2] = {-1, -1};                 ///< written by signal handlers to end a wait

    volatile sig_atomic_t ending_signal = 0;  ///< an ending signal came: the main flow ends with it
    volatile sig_atomic_t resized = 0;        ///< SIGWINCH came: the size is to be read again
    volatile sig_atomic_t continued = 0;      ///< SIGCONT came: the modes are to be taken again
    volatile sig_atomic_t stopped = 0;        ///< the terminal was given back for a stop

    OutputBlock out;  ///< standard output not yet written; its length is platform_output's
    InputBlock in;    ///< standard input being delivered

    KeyDecoder decoder{};
    unsigned char key_bytes[key_bytes_capacity];  ///< read from the keyboard, not yet decoded
    std::size_t key_length = 0;
    std::size_t key_position = 0;

    ScreenPacing pacing;
    TerminalRenderer renderer;
};

PosixPlatform platform;

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// The monotonic clock, in nanoseconds.
std::uint64_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(t.tv_nsec);
}

// Bytes written to `fd` that its reader has not taken yet, where the system tells: a terminal's or
// a socket's output queue, what a pipe holds; -1 where it does not.
int bytes_not_taken(int fd) {
    int count = 0;
    if (ioctl(fd, TIOCOUTQ, &count) == 0 || ioctl(fd, FIONREAD, &count) == 0) return count;
    return -1;
}

// Writes everything to `fd`, going on after interruptions and waiting for room where it is
// non-blocking; false when not everything could be written. A write that fails is given up: the
// reader has gone (a terminal's hang-up ends the run). Once an ending signal has come, a reader
// that takes nothing for a second is given up on too. What it takes is seen in the bytes written
// and in those still waiting for it, not in room to write: a pipe shows room only for a whole
// page, which a slow reader may take many seconds to free. Only async-signal-safe calls: the stop
// handler uses it.
bool write_fully(int fd, const char* bytes, std::size_t count) {
    bool watched = false;  // an ending signal has come: the reader's progress is watched
    std::uint64_t last_progress = 0;
    int not_taken = -1;
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            if (watched) {
                last_progress = now();
                not_taken = bytes_not_taken(fd);
            }
            continue;
        }
        if (written < 0 && errno != EINTR && !would_block(errno)) return false;
        if (platform.ending_signal != 0) {
            const std::uint64_t t = now();
            const int left = bytes_not_taken(fd);
            if (!watched || (left >= 0 && left < not_taken)) {
                watched = true;
                last_progress = t;
            } else if (t - last_progress >= ending_patience_nanoseconds) {
                return false;
            }
            not_taken = left;
        }
        if (written < 0 && would_block(errno)) {
            // Broken by the ending timer once an ending signal has come.
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, -1);
        }
    }
    return true;
}

// Writes to the terminal. Once the screen has been given up at an end, nothing more is written
// to it, so that a terminal whose output is stopped costs the end its patience once.
void write_terminal(int fd, const char* bytes, std::size_t count) {
    if (fd == platform.screen && platform.screen_abandoned) return;
    if (!write_fully(fd, bytes, count) && fd == platform.screen) platform.screen_abandoned = true;
}

void write_text(int fd, const char* text) { write_terminal(fd, text, std::strlen(text)); }

// The byte of standard input at an offset, or -1.
int input_byte_at(std::int64_t offset) {
    unsigned char byte = 0;
    return pread(STDIN_FILENO, &byte, 1, static_cast<off_t>(offset)) == 1 ? byte : -1;
}

// Puts standard input's offset where the next reader of the file is to start. `whole_lines`: an
// end from outside (a signal, a reader gone, a failed read or write), which may fall inside a line.
void put_back_input_offset(bool whole_lines) {
    const std::int64_t offset = input_offset_to_put_back(platform.in, input_byte_at, whole_lines);
    if (offset >= 0) lseek(STDIN_FILENO, static_cast<off_t>(offset), SEEK_SET);
}

// A stop for output to the terminal (SIGTTOU, when the run has lost its foreground) must not hold
// an end: with the signal blocked the terminal takes the writes and the modes given back.
void block_terminal_stops() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void take_terminal_modes() {
    if (platform.terminal < 0) return;
    termios modes = platform.found;
    if (platform.keyboard >= 0) {
        // No canonical mode, echo or signal keys, no flow control, no CR/NL translation either way.
        modes.c_iflag &=
            ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        modes.c_cflag |= CS8;
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
    } else {
        // No key is read: the terminal keeps its signal keys and its line editing. Drawing needs
        // output processing off (a line feed only moves down) and no echo, which would write the
        // keys typed meanwhile over the screen.
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    }
    int result = 0;
    do {
        result = tcsetattr(platform.terminal, TCSANOW, &modes);
    } while (result != 0 && errno == EINTR);
    if (result == 0) platform.modes_taken = 1;
    if (platform.screen >= 0) write_text(platform.screen, start_sequence);
}

// Gives the terminal back as found. `from_stop`: called from the stop handler, perhaps in the
// middle of an update, so only async-signal-safe calls and a sequence cut short is ended first.
void give_back_terminal(bool from_stop) {
    // Given back already for a stop, and not taken again since.
    if (platform.screen >= 0 && platform.stopped == 0) {
        if (from_stop) write_terminal(platform.screen, "\x18", 1);
        write_text(platform.screen, end_sequence);
    }
    if (platform.modes_taken != 0) {
        // Drained first, so that the end sequence is drawn under the run's modes; but not on a
        // terminal that took nothing, nor beyond an ending signal's next tick.
        if (from_stop || platform.screen_abandoned) {
            tcsetattr(platform.terminal, TCSANOW, &platform.found);
        } else {
            while (tcsetattr(platform.terminal, TCSADRAIN, &platform.found) != 0 && errno == EINTR) {
                if (platform.ending_signal != 0) {
                    tcsetattr(platform.terminal, TCSANOW, &platform.found);
                    break;
                }
            }
        }
        platform.modes_taken = 0;
    }
}

// Every handler runs with SIGTTOU blocked: one that gives the terminal back must not be stopped
// by it.
void install_action(int number, struct sigaction action, struct sigaction* found) {
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTTOU);
    sigaction(number, &action, found);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    install_action(number, action, nullptr);
}

void install_with_information(int number, void (*handler)(int, siginfo_t*, void*), struct sigaction* found) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    install_action(number, action, found);
}

void wake_the_wait() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(platform.wake[1], &byte, 1);
}

void on_ending_signal(int number) {
    const int saved_errno = errno;
    if (platform.ending_signal == 0) platform.ending_signal = number;
    wake_the_wait();
    const itimerval tick{{0, ending_tick_microseconds}, {0, ending_tick_microseconds}};
    setitimer(ITIMER_REAL, &tick, nullptr);
    errno = saved_errno;
}

// The run's own ticks only interrupt: see the comment above the namespace. An alarm sent from
// outside ends the run, as it would by default, unless the run began with it ignored.
bool alarm_ignored = false;
void on_alarm(int number, siginfo_t* info, void*) {
    if (info->si_code <= 0 && !alarm_ignored) on_ending_signal(number);
}

// A fault or an abort: the terminal is given back, then the signal acts as it would have, at once
// where it was sent (raised again, it comes when the handler returns) or, for a fault, as the
// faulting instruction runs again.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};
struct sigaction fault_actions_found[std::size(fault_signals)];
void on_fault(int number, siginfo_t* info, void*) {
    give_back_terminal(true);
    for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
        if (fault_signals[i] == number) sigaction(number, &fault_actions_found[i], nullptr);
    }
    if (info->si_code <= 0) raise(number);
}

void on_stop(int) {
    const int saved_errno = errno;
    give_back_terminal(true);
    platform.stopped = 1;
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Here again after SIGCONT, or at once where the stop does not happen (a process group with
    // no shell to continue it is not stopped); either way the run takes its modes again, repainted.
    platform.continued = 1;
    wake_the_wait();
    install(SIGTSTP, on_stop, SA_RESTART);
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    platform.continued = 1;
    wake_the_wait();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    platform.resized = 1;
    wake_the_wait();
    errno = saved_errno;
}

// A signal ignored when the run began (nohup, a background job of a shell without job control)
// stays ignored.
bool ignored_at_start(int number) {
    struct sigaction found {};
    return sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

// The terminal's size now; 80 x 25 when it does not say.
void terminal_size(std::uint16_t& rows, std::uint16_t& columns) {
    rows = 25;
    columns = 80;
    winsize size{};
    if (platform.screen >= 0 && ioctl(platform.screen, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
}

void forget_terminal() {
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    terminal_size(rows, columns);
    renderer_reset(platform.renderer, rows, columns);
}

// The run's process group is the terminal's foreground, which alone may take its modes.
bool in_foreground() { return tcgetpgrp(platform.terminal) == getpgrp(); }

// What the signal handlers asked for, but an end: a new size, or the modes again after a stop.
// Continued in the background (bg), the run leaves the terminal as given back, and takes it when
// it is continued in the foreground (fg).
void handle_signals() {
    if (platform.wake[0] >= 0) {
        char drain[64];
        while (read(platform.wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (platform.continued != 0) {
        platform.continued = 0;
        if (platform.terminal < 0 || in_foreground()) {
            platform.stopped = 0;
            take_terminal_modes();
            forget_terminal();
        }
    }
    if (platform.resized != 0) {
        platform.resized = 0;
        forget_terminal();
    }
}

// Waits until `fd` is ready, or a signal handler wakes the wait.
void wait_until_ready(int fd, short events) {
    pollfd ready[2] = {{fd, events, 0}, {platform.wake[0], POLLIN, 0}};
    if (poll(ready, 2, -1) > 0 && ready[1].revents != 0) handle_signals();
}

void present(bool place_cursor) {
    handle_signals();
    ScreenPacing& pacing = platform.pacing;
    if (platform.screen < 0 || pacing.view.cells == nullptr || platform.stopped != 0) return;
    RenderFrame frame;
    frame.screen = pacing.view;
    frame.cursor_row = pacing.cursor_row;
    frame.cursor_column = pacing.cursor_column;
    frame.cursor_shape = pacing.cursor_shape;
    frame.place_cursor = place_cursor;
    const std::size_t count = render_update(platform.renderer, frame);
    write_terminal(platform.screen, platform.renderer.out, count);
    static constexpr char bells[most_bells_per_update] = {'\a', '\a', '\a', '\a'};
    write_terminal(platform.screen, bells, pacing_take_bells(pacing));
    pacing_shown(pacing, now());
}

// The reader of standard output has gone. It chose to stop, so the run ends at once, and well.
[[noreturn]] void end_on_closed_output() {
    platform.ending = true;
    platform.ended = true;
    block_terminal_stops();
    give_back_terminal(false);
    put_back_input_offset(true);
    _exit(0);
}

// Standard input or output failed: nothing more can be trusted to arrive, so the run stops and
// says why.
[[noreturn]] void end_on_failure(const char* what, int error) {
    platform.ending = true;
    platform.ended = true;
    block_terminal_stops();
    give_back_terminal(false);
    put_back_input_offset(true);
    const char* const known = stream_failure_text(error);
    const char* const parts[] = {"tolvenar: ", what, ": ", known != nullptr ? known : std::strerror(error), "\n"};
    for (const char* part : parts) write_text(STDERR_FILENO, part);
    _exit(1);
}

// What standard output is owed at an end by a signal: what waits in the block, then what was
// handed over past it. Given up when the reader takes nothing for a while or has gone.
void write_owed_output_at_end() {
    const OwedOutput owed = output_owed(platform.out, platform_output);
    if (write_fully(STDOUT_FILENO, owed.bytes, owed.count)) {
        write_fully(STDOUT_FILENO, platform.out.beyond.bytes, platform.out.beyond.count);
    }
}

[[noreturn]] void end_on_signal(int number) {
    platform.ending = true;
    const bool shown = platform.started && !platform.ended && pacing_owes_last_screen(platform.pacing);
    platform.ended = true;
    block_terminal_stops();
    if (platform.screen >= 0 && shown) present(true);
    write_owed_output_at_end();
    give_back_terminal(false);
    put_back_input_offset(true);
    const itimerval no_tick{};
    setitimer(ITIMER_REAL, &no_tick, nullptr);
    // The same signal again, now with its default action, so that the parent sees how the run ended.
    signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
    _exit(128 + number);
}

inline void act_on_ending_signal() {
    if (platform.ending_signal != 0 && !platform.ending) end_on_signal(platform.ending_signal);
}

// Writes some of the bytes to standard output and returns how many: none after an interruption
// or a wait for room. A reader that has gone, or a write that fails, ends the run.
std::size_t write_output_some(const char* bytes, std::size_t count) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written >= 0) return static_cast<std::size_t>(written);
    if (would_block(errno)) {
        wait_until_ready(STDOUT_FILENO, POLLOUT);
    } else if (errno == EPIPE) {
        end_on_closed_output();
    } else if (errno != EINTR) {
        end_on_failure("standard output", errno);
    }
    return 0;
}

// Writes the buffer. The block follows what is written, so that an end by a signal in the middle
// writes only what is still owed.
void flush_output() {
    act_on_ending_signal();
    for (OwedOutput owed = output_owed(platform.out, platform_output); owed.count > 0;
         owed = output_owed(platform.out, platform_output)) {
        output_wrote(platform.out, write_output_some(owed.bytes, owed.count));
        act_on_ending_signal();
    }
    output_emptied(platform.out, platform_output);
}

// Reads standard input into `into` and returns the count, 0 at its end; waits while there is
// nothing yet. A read that fails ends the run.
std::size_t read_input_some(void* into, std::size_t capacity) {
    for (;;) {
        act_on_ending_signal();
        const ssize_t got = read(STDIN_FILENO, into, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (would_block(errno)) {
            wait_until_ready(STDIN_FILENO, POLLIN);
        } else if (errno != EINTR) {
            end_on_failure("standard input", errno);
        }
    }
}

// Takes a byte typed at the keyboard to the decoder. The terminal's suspend key instead stops the
// run's job, as the terminal does in its own mode: the stop handler gives the terminal back, and a
// continue takes it again and repaints.
void feed_key_byte(std::uint8_t byte) {
    if (byte == platform.suspend_character) {
        kill(0, SIGTSTP);
        return;
    }
    decoder_feed(platform.decoder, byte);
}

// Decodes the bytes read so far and drops their keys as they come, so the queue never fills.
void drop_buffered_keys() {
    PcKey key;
    while (platform.key_position < platform.key_length) {
        decoder_feed(platform.decoder, platform.key_bytes[platform.key_position++]);
        while (decoder_pop(platform.decoder, key)) {
        }
    }
}

// Reads what the keyboard holds into the key buffer; false when there is nothing within the time.
bool read_keyboard(int timeout_milliseconds) {
    pollfd ready{platform.keyboard, POLLIN, 0};
    if (poll(&ready, 1, timeout_milliseconds) <= 0) return false;
    const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
    if (got <= 0) return false;
    platform.key_length = static_cast<std::size_t>(got);
    platform.key_position = 0;
    return true;
}

// Takes in the rest of a key sequence already begun, so that no half of one is left in the
// terminal's input, then drops every key read.
void drop_typed_keys(bool everything_waiting) {
    if (platform.keyboard < 0) return;
    drop_buffered_keys();
    if (everything_waiting) {
        while (read_keyboard(0)) drop_buffered_keys();
    }
    while (decoder_holding(platform.decoder) && read_keyboard(static_cast<int>(escape_pause_milliseconds))) {
        drop_buffered_keys();
    }
    if (decoder_holding(platform.decoder)) decoder_timeout(platform.decoder);
    PcKey key;
    while (decoder_pop(platform.decoder, key)) {
    }
}

void end_run() {
    if (!platform.started || platform.ended) return;
    platform.ended = true;
    block_terminal_stops();
    if (platform.screen >= 0 && pacing_owes_last_screen(platform.pacing)) present(true);
    drop_typed_keys(false);
    give_back_terminal(false);
    flush_output();
    put_back_input_offset(false);
}

// Reads the next block of standard input; false at its end.
bool read_input_block() {
    // Whoever feeds this input may wait for what was written before it, and whoever watches the
    // screen sees everything written before a wait for more.
    flush_output();
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {platform.wake[0], POLLIN, 0}};
    if (poll(ready, 1, 0) == 0) {
        // A stop, a continue or a resize during the wait is answered at once, not at the next input.
        for (;;) {
            act_on_ending_signal();
            present(false);
            const int count = poll(ready, 2, -1);
            if ((count < 0 && errno != EINTR) || (count > 0 && ready[0].revents != 0)) break;
        }
    }
    const std::size_t got = read_input_some(platform.in.bytes, sizeof platform.in.bytes);
    input_block_filled(platform.in, got);
    return got > 0;
}

}  // namespace

OutputBuffer platform_output{platform.out.bytes, output_block_capacity, 0};

// A closed standard descriptor is held by /dev/null, for reading only, so that no file of the run
// takes its number. A closed standard input then reads as an empty file, and a closed standard
// output fails its first write, which is reported.
void platform_prepare_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free number is this one: those below it are open.
            [[maybe_unused]] const int held = open("/dev/null", O_RDONLY);
        }
    }
    // A write to a closed pipe fails with EPIPE, which ends the run with status 0; one past a
    // file-size limit fails with EFBIG, which is told.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    platform.in.start = lseek(STDIN_FILENO, 0, SEEK_CUR);

    if (pipe(platform.wake) == 0) {
        for (int fd : platform.wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction alarm_found {};
    install_with_information(SIGALRM, on_alarm, &alarm_found);
    alarm_ignored = alarm_found.sa_handler == SIG_IGN;
    for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU}) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#ifdef __linux__
    for (const int s : {SIGIO, SIGPWR, SIGSTKFLT}) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#endif
}

ProgramArguments platform_arguments(int argc, const char* const* argv) { return {argc, argv}; }

std::size_t platform_read_input_block(char* into, std::size_t capacity) {
    const std::size_t got = read_input_some(into, capacity);
    input_read_by_blocks(platform.in, got);
    return got;
}

void platform_input_unanswered(std::size_t count) { input_unanswered(platform.in, count); }

void platform_write_output_block(const char* bytes, std::size_t count) {
    // What is owed is known to an end by a signal, which writes it.
    OwedOutput& owed = platform.out.beyond;
    owed = {bytes, count};
    act_on_ending_signal();
    while (owed.count > 0) {
        const std::size_t written = write_output_some(owed.bytes, owed.count);
        owed.bytes += written;
        owed.count -= written;
        act_on_ending_signal();
    }
}

PlatformFacts platform_start() {
    platform_prepare_standard_streams();
    PlatformFacts facts;
    facts.input_redirected = isatty(STDIN_FILENO) == 0;
    facts.output_redirected = isatty(STDOUT_FILENO) == 0;

    // With both redirected the run needs nothing of the terminal, and takes nothing of it.
    if (!facts.input_redirected || !facts.output_redirected) {
        int controlling = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios modes{};
        if (controlling >= 0 && tcgetattr(controlling, &modes) != 0) {
            close(controlling);
            controlling = -1;
        }
        // Without a controlling terminal (setsid), the standard descriptors that are terminals.
        if (controlling >= 0) {
            platform.screen = controlling;
        } else if (!facts.output_redirected) {
            platform.screen = STDOUT_FILENO;
        }
        if (!facts.input_redirected) platform.keyboard = controlling >= 0 ? controlling : STDIN_FILENO;
        platform.terminal = platform.keyboard >= 0 ? platform.keyboard : platform.screen;
        if (platform.terminal >= 0 && tcgetattr(platform.terminal, &platform.found) != 0)
            platform.terminal = -1;
        // A terminal that cannot move its cursor would show the drawing as noise.
        const char* const type = std::getenv("TERM");
        if (platform.screen >= 0 && type != nullptr && std::strcmp(type, "dumb") == 0) {
            write_text(STDERR_FILENO,
                       "tolvenar: terminal: TERM=dumb cannot show the screen; for answer lines, use "
                       "'tolvenar FREQUENCY...' or 'tolvenar -'\n");
            _exit(1);
        }
    }

    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    terminal_size(rows, columns);
    facts_for_size(facts, rows, columns);
    renderer_reset(platform.renderer, rows, columns);

    if (platform.terminal >= 0) {
        if (!ignored_at_start(SIGTSTP)) install(SIGTSTP, on_stop, SA_RESTART);
        install(SIGCONT, on_continue, SA_RESTART);
        for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
            install_with_information(fault_signals[i], on_fault, &fault_actions_found[i]);
        }
        // The key that stops a job where the terminal's signal keys are on; where it has none, or
        // they are off (stty -isig), Ctrl+Z is the character 26.
        if (platform.keyboard >= 0 && (platform.found.c_lflag & ISIG) != 0 &&
            platform.found.c_cc[VSUSP] != _POSIX_VDISABLE) {
            platform.suspend_character = platform.found.c_cc[VSUSP];
        }
    }
    if (platform.screen >= 0) install(SIGWINCH, on_resize, SA_RESTART);

    take_terminal_modes();
    platform.pacing.since = now();
    platform.started = true;
    std::atexit(end_run);
    return facts;
}

void platform_attach_screen(ScreenView screen) { platform.pacing.view = screen; }

void platform_screen_touched() {
    if (!pacing_touch(platform.pacing) || platform.screen < 0) return;
    if (platform.resized != 0 || platform.continued != 0 || pacing_due(platform.pacing, now())) present(false);
}

void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    platform.pacing.cursor_row = row;
    platform.pacing.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { platform.pacing.cursor_shape = shape; }

void platform_present() {
    act_on_ending_signal();
    present(false);
}

void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    output_through_block(platform.out, platform_output, bytes, count, flush_output);
}

void platform_bell() {
    if (platform.screen >= 0) ++platform.pacing.bells;
}

// A key can be taken without a wait. The bytes read are decoded first, so that a sequence the
// decoder discards (a paste bracket, a report) is not taken for a waiting key, and neither is a
// sequence still incomplete, whose rest may be long in coming: the editor then shows what is
// typed before the wait.
bool platform_key_waiting() {
    for (;;) {
        if (decoder_has_key(platform.decoder)) return true;
        if (platform.key_position < platform.key_length) {
            feed_key_byte(platform.key_bytes[platform.key_position++]);
            continue;
        }
        if (platform.keyboard < 0) return false;
        pollfd ready{platform.keyboard, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return false;
        const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
        if (got < 0 && (errno == EINTR || would_block(errno))) return false;
        // A keyboard that has hung up gives the key that ends a run, without a wait.
        if (got <= 0) return true;
        platform.key_length = static_cast<std::size_t>(got);
        platform.key_position = 0;
    }
}

PcKey platform_read_key() {
    for (;;) {
        PcKey key;
        if (decoder_pop(platform.decoder, key)) {
            platform.pacing.since = now();
            if (key.char_code == repaint_character) forget_terminal();
            return key;
        }
        if (platform.key_position < platform.key_length) {
            feed_key_byte(platform.key_bytes[platform.key_position++]);
            continue;
        }
        // No keyboard at all, or one that has hung up: the key that ends a run, Ctrl+Break.
        if (platform.keyboard < 0) return ctrl_break_key;

        act_on_ending_signal();
        pollfd ready[2] = {{platform.keyboard, POLLIN, 0}, {platform.wake[0], POLLIN, 0}};
        int count = poll(ready, 2, 0);
        if (count == 0) {
            // About to wait: everything written so far is shown first.
            flush_output();
            present(false);
            const int timeout =
                decoder_holding(platform.decoder) ? static_cast<int>(escape_pause_milliseconds) : -1;
            count = poll(ready, 2, timeout);
        }
        if (count < 0) {
            if (errno == EINTR) continue;
            return ctrl_break_key;
        }
        if (count == 0) {
            decoder_timeout(platform.decoder);
            continue;
        }
        if (ready[1].revents != 0) {
            handle_signals();
            present(false);
        }
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
            if (got > 0) {
                platform.key_length = static_cast<std::size_t>(got);
                platform.key_position = 0;
            } else if (got == 0 || (errno != EINTR && !would_block(errno))) {
                return ctrl_break_key;
            }
        }
    }
}

void platform_discard_keys() { drop_typed_keys(true); }

int platform_read_input_byte() {
    if (input_block_used_up(platform.in) && !read_input_block()) return -1;
    return input_take_byte(platform.in);
}

void platform_pause_milliseconds(unsigned milliseconds) {
    flush_output();
    present(false);
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1'000'000L};
    for (;;) {
        act_on_ending_signal();
        if (nanosleep(&left, &left) == 0 || errno != EINTR) return;
    }
}

void platform_exit(int status) {
    end_run();
    std::exit(status);
}

}  // namespace tolvenar
