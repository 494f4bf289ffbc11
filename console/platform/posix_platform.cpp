// The platform layer on a POSIX terminal. The screen is the controlling terminal, drawn from the
// grid by the renderer; without one the screen is kept in memory only and never shown.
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
//                                   after a resize or a return from a stop (ED)
//   ESC [ n A / B / C / D           cursor up / down / right / left by n
//   CR  LF  BS                      column 1 / down one row / left one column: output processing
//                                   is off, so they do nothing else
//   CAN                             ends a sequence cut short by a signal before the terminal is
//                                   given back
//   BEL                             the bell
// Never the alternate screen and never an extended keyboard mode: the last screen stays visible
// after the run, and the keys arrive as the terminal sends them by default.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/platform/key_decoder.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace {

constexpr std::size_t output_capacity = 1 << 16;
constexpr std::size_t input_capacity = 1 << 16;
constexpr std::size_t key_bytes_capacity = 256;
// Long output is shown at this pace: often enough to look live, rarely enough to cost nothing.
constexpr long repaint_interval_nanoseconds = 30'000'000;
// The clock is read only every so many touches of the grid.
constexpr unsigned touches_per_clock_check = 16;

constexpr char start_sequence[] = "\x1b[?25l\x1b[?7l";
constexpr char end_sequence[] = "\x1b[m\x1b[0 q\x1b[?7h\x1b[?25h";

// The one platform of the process; a file-static record because the signal handlers need it.
struct PosixPlatform {
    bool started = false;           ///< platform_start has run
    bool ended = false;             ///< the terminal has been given back for good
    int screen = -1;                ///< the controlling terminal, or -1: the screen is never shown
    int keyboard = -1;              ///< where keys are read: the screen's terminal, else a terminal stdin
    termios found{};                ///< the keyboard terminal's modes as found
    volatile sig_atomic_t raw = 0;  ///< the keyboard terminal is in raw mode now
    int wake[2] = {-1, -1};         ///< written by signal handlers to end a wait

    volatile sig_atomic_t resized = 0;    ///< SIGWINCH came: the size is to be read again
    volatile sig_atomic_t continued = 0;  ///< SIGCONT came: raw mode is to be taken again
    volatile sig_atomic_t stopped = 0;    ///< the terminal was given back for a stop

    char out[output_capacity];           ///< standard output not yet written; its length is platform_output's
    volatile std::size_t out_start = 0;  ///< how much of `out` a flush has written so far

    unsigned char in[input_capacity];  ///< the block of standard input being delivered
    std::size_t in_length = 0;
    std::size_t in_position = 0;
    bool input_read = false;                ///< standard input has been read from
    off_t in_start = -1;                    ///< its offset at start, or -1 when it cannot seek
    volatile off_t consumed = 0;            ///< bytes of standard input delivered
    volatile sig_atomic_t last_was_cr = 0;  ///< the last byte delivered was a carriage return

    KeyDecoder decoder{};
    unsigned char key_bytes[key_bytes_capacity];  ///< read from the keyboard, not yet decoded
    std::size_t key_length = 0;
    std::size_t key_position = 0;

    ScreenView screen_view{nullptr};  ///< the grid the screen shows
    std::uint8_t cursor_row = 1;
    std::uint8_t cursor_column = 1;
    CursorShape cursor_shape = CursorShape::hidden;
    bool touched = false;     ///< the grid changed since the screen was last brought up to date
    bool shown_once = false;  ///< the screen has been brought up to date in this run
    unsigned touches = 0;     ///< touches since the clock was last read
    timespec output_since{};  ///< last update, or the end of the last wait
    unsigned bells = 0;       ///< bells to sound with the next update

    TerminalRenderer renderer;
};

PosixPlatform platform;

// Writes everything, going on after interruptions; a write that fails is given up silently, as
// the console's writes to redirected output are.
void write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void write_text(int fd, const char* text) { write_all(fd, text, std::strlen(text)); }

// Writes the buffer. `out_start` follows what is written, so that an ending signal's handler
// writes only what is still owed.
void flush_output() {
    while (platform.out_start < platform_output.length) {
        const ssize_t written = write(STDOUT_FILENO, platform.out + platform.out_start,
                                      platform_output.length - platform.out_start);
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        platform.out_start = platform.out_start + static_cast<std::size_t>(written);
    }
    platform_output.length = 0;
    platform.out_start = 0;
}

// The same from a signal handler, which must not hang on a reader that no longer reads: it writes
// no more than the pipe is sure to take at once and gives up after a second without room.
void flush_output_from_signal() {
    while (platform.out_start < platform_output.length) {
        pollfd room{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&room, 1, 1000) <= 0) return;
        const std::size_t chunk = std::min<std::size_t>(platform_output.length - platform.out_start, 4096);
        const ssize_t written = write(STDOUT_FILENO, platform.out + platform.out_start, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        platform.out_start = platform.out_start + static_cast<std::size_t>(written);
    }
}

// Puts standard input's offset just after what was delivered, with the line feed of a last
// carriage return counted in, so that the next reader of the file starts on the next line.
void put_back_input_offset() {
    if (platform.in_start < 0 || !platform.input_read) return;
    off_t at = platform.in_start + platform.consumed;
    if (platform.last_was_cr != 0) {
        unsigned char next = 0;
        if (platform.in_position < platform.in_length) {
            next = platform.in[platform.in_position];
        } else if (pread(STDIN_FILENO, &next, 1, at) != 1) {
            next = 0;
        }
        if (next == '\n') ++at;
    }
    lseek(STDIN_FILENO, at, SEEK_SET);
}

void take_raw_mode() {
    if (platform.keyboard < 0) return;
    termios raw = platform.found;
    // No canonical mode, echo or signal keys, no flow control, no CR/NL translation either way.
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(platform.keyboard, TCSANOW, &raw) == 0) platform.raw = 1;
    if (platform.screen >= 0) write_text(platform.screen, start_sequence);
}

// Gives the terminal back as found. Only async-signal-safe calls: the signal handlers use it.
void give_back_terminal(bool from_signal) {
    if (platform.screen >= 0) {
        if (from_signal) write_all(platform.screen, "\x18", 1);
        write_text(platform.screen, end_sequence);
    }
    if (platform.raw != 0) {
        tcsetattr(platform.keyboard, from_signal ? TCSANOW : TCSADRAIN, &platform.found);
        platform.raw = 0;
    }
}

void wake_the_wait() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(platform.wake[1], &byte, 1);
}

void on_ending_signal(int number) {
    flush_output_from_signal();
    give_back_terminal(true);
    put_back_input_offset();
    signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
    _exit(128 + number);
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
    // no shell to continue it is not stopped); either way the run goes on in raw mode, repainted.
    platform.continued = 1;
    wake_the_wait();
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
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

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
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

// What the signal handlers asked for: a new size, or raw mode again after a stop.
void handle_signals() {
    if (platform.wake[0] >= 0) {
        char drain[64];
        while (read(platform.wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (platform.continued != 0) {
        platform.continued = 0;
        platform.stopped = 0;
        take_raw_mode();
        forget_terminal();
    }
    if (platform.resized != 0) {
        platform.resized = 0;
        forget_terminal();
    }
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

long nanoseconds_between(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1'000'000'000L + (to.tv_nsec - from.tv_nsec);
}

void present(bool place_cursor) {
    handle_signals();
    if (platform.screen < 0 || platform.screen_view.cells == nullptr || platform.stopped != 0) return;
    RenderFrame frame;
    frame.screen = platform.screen_view;
    frame.cursor_row = platform.cursor_row;
    frame.cursor_column = platform.cursor_column;
    frame.cursor_shape = platform.cursor_shape;
    frame.place_cursor = place_cursor;
    const std::size_t count = render_update(platform.renderer, frame);
    write_all(platform.screen, platform.renderer.out, count);
    // A row of bells sounds as one; a few are enough.
    static constexpr char bells[] = "\a\a\a\a";
    if (platform.bells > 0) write_all(platform.screen, bells, std::min<std::size_t>(platform.bells, 4));
    platform.bells = 0;
    platform.touched = false;
    platform.shown_once = true;
    platform.output_since = now();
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
    if (platform.screen >= 0 && (platform.touched || platform.shown_once)) present(true);
    drop_typed_keys(false);
    give_back_terminal(false);
    flush_output();
    put_back_input_offset();
}

}  // namespace

OutputBuffer platform_output{platform.out, output_capacity, 0};

PlatformFacts platform_start() {
    PlatformFacts facts;
    facts.input_redirected = isatty(STDIN_FILENO) == 0;
    facts.output_redirected = isatty(STDOUT_FILENO) == 0;

    platform.screen = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (platform.screen >= 0 && tcgetattr(platform.screen, &platform.found) != 0) {
        close(platform.screen);
        platform.screen = -1;
    }
    if (platform.screen >= 0) {
        platform.keyboard = platform.screen;
    } else if (!facts.input_redirected && tcgetattr(STDIN_FILENO, &platform.found) == 0) {
        platform.keyboard = STDIN_FILENO;
    }

    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    terminal_size(rows, columns);
    facts.screen_width = columns >= 80 ? 80 : 40;
    facts.screen_height = rows >= 50 ? 50 : rows >= 43 ? 43 : 25;
    renderer_reset(platform.renderer, rows, columns);

    if (pipe(platform.wake) == 0) {
        for (int fd : platform.wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // A write to a closed pipe fails quietly instead of ending the run.
    signal(SIGPIPE, SIG_IGN);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) install(s, on_ending_signal);
    if (platform.keyboard >= 0) {
        install(SIGTSTP, on_stop);
        install(SIGCONT, on_continue);
    }
    if (platform.screen >= 0) install(SIGWINCH, on_resize);

    if (facts.input_redirected) platform.in_start = lseek(STDIN_FILENO, 0, SEEK_CUR);
    take_raw_mode();
    platform.output_since = now();
    platform.started = true;
    std::atexit(end_run);
    return facts;
}

void platform_attach_screen(ScreenView screen) { platform.screen_view = screen; }

void platform_screen_touched() {
    platform.touched = true;
    if (platform.screen < 0) return;
    if (++platform.touches < touches_per_clock_check) return;
    platform.touches = 0;
    if (platform.resized != 0 || platform.continued != 0 ||
        nanoseconds_between(platform.output_since, now()) >= repaint_interval_nanoseconds) {
        present(false);
    }
}

void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    platform.cursor_row = row;
    platform.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { platform.cursor_shape = shape; }

void platform_present() { present(false); }

void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    flush_output();
    if (count >= output_capacity) {
        write_all(STDOUT_FILENO, bytes, count);
        return;
    }
    std::memcpy(platform.out, bytes, count);
    platform_output.length = count;
}

void platform_bell() {
    if (platform.screen >= 0) ++platform.bells;
}

bool platform_key_waiting() {
    if (decoder_has_key(platform.decoder) || decoder_holding(platform.decoder) ||
        platform.key_position < platform.key_length) {
        return true;
    }
    if (platform.keyboard < 0) return false;
    pollfd ready{platform.keyboard, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

PcKey platform_read_key() {
    for (;;) {
        PcKey key;
        if (decoder_pop(platform.decoder, key)) {
            platform.output_since = now();
            return key;
        }
        if (platform.key_position < platform.key_length) {
            decoder_feed(platform.decoder, platform.key_bytes[platform.key_position++]);
            continue;
        }
        // No keyboard at all, or one that has hung up: the key that ends a run, Ctrl+Break.
        if (platform.keyboard < 0) return PcKey{0, 0};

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
            return PcKey{0, 0};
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
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                return PcKey{0, 0};
            }
        }
    }
}

void platform_discard_keys() { drop_typed_keys(true); }

int platform_read_input_byte() {
    if (platform.in_position == platform.in_length) {
        // Whoever feeds this input may wait for what was written before it.
        flush_output();
        ssize_t got = 0;
        do {
            got = read(STDIN_FILENO, platform.in, sizeof platform.in);
        } while (got < 0 && errno == EINTR);
        platform.input_read = true;
        if (got <= 0) return -1;
        platform.in_length = static_cast<std::size_t>(got);
        platform.in_position = 0;
    }
    unsigned char byte = platform.in[platform.in_position++];
    platform.consumed = platform.consumed + 1;
    // Lines of Unix text end in a line feed alone: it ends the line as a carriage return does. The
    // line feed of a CR LF pair comes as itself, and the line editor passes over it.
    const bool after_cr = platform.last_was_cr != 0;
    platform.last_was_cr = byte == '\r' ? 1 : 0;
    if (byte == '\n' && !after_cr) byte = '\r';
    return byte;
}

void platform_pause_milliseconds(unsigned milliseconds) {
    flush_output();
    present(false);
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1'000'000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void platform_exit(int status) {
    end_run();
    std::exit(status);
}
