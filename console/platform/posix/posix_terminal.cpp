// The POSIX platform's record, the writer to the terminal, the terminal's modes taken and given
// back, and what is known of its size.

#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

constexpr char start_sequence[] = "\x1b[?25l\x1b[?7l";

constexpr char end_sequence[] = "\x1b[m\x1b[0 q\x1b[?7h\x1b[?25h";

}  // namespace

constinit PlatformRoom platform_room;

int bytes_not_taken(int fd) {
    int count = 0;
    if (ioctl(fd, TIOCOUTQ, &count) == 0 || ioctl(fd, FIONREAD, &count) == 0) return count;
    return -1;
}

std::uint64_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(t.tv_nsec);
}

std::size_t write_most(int fd, const char* bytes, std::size_t count) {
    const std::size_t all = count;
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
        const bool no_room = written < 0 && would_block(errno);
        if (written < 0 && errno != EINTR && !no_room) return all - count;
        if (platform.ending_signal != 0) {
            const std::uint64_t t = now();
            const int left = bytes_not_taken(fd);
            if (!watched || (left >= 0 && left < not_taken)) {
                watched = true;
                last_progress = t;
            } else if (t - last_progress >= ending_patience_nanoseconds) {
                return all - count;
            }
            not_taken = left;
        }
        if (no_room) {
            // Broken by the ending timer once an ending signal has come.
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, -1);
        }
    }
    return all;
}

void write_terminal(int fd, const char* bytes, std::size_t count) {
    if (fd == platform.screen && platform.screen_abandoned) return;
    if (!write_fully(fd, bytes, count) && fd == platform.screen) platform.screen_abandoned = true;
}

void write_text(int fd, const char* text) { write_terminal(fd, text, std::strlen(text)); }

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
    if (result == 0) {
        platform.modes_taken = 1;
        platform.taken_in_foreground = in_foreground();
    }
    if (platform.screen >= 0) write_text(platform.screen, start_sequence);
}

bool in_foreground() { return tcgetpgrp(platform.terminal) == getpgrp(); }

void leave_terminal_to_another() {
    if (platform.stopped != 0 || platform.modes_taken == 0 || !platform.taken_in_foreground ||
        in_foreground()) {
        return;
    }
    platform.modes_taken = 0;
    platform.stopped = 1;
}

void give_back_terminal(bool from_stop) {
    // A continue not yet seen to by the main flow (an end, or a read stopped by SIGTTIN, came
    // first) may be one into the background, after SIGSTOP.
    if (platform.continued != 0) leave_terminal_to_another();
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

}  // namespace posix

}  // namespace tolvenar
