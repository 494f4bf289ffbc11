// Standard output and input on POSIX: the output block written out, the input block read, and the
// blocks the answer lines read and write.

#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "console/platform/failure_text.hpp"
#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

// Writes some of the bytes to standard output and returns how many: none after an interruption
// or a wait for room. A reader that has gone, or a write that fails, ends the run.
std::size_t write_output_some(const char* bytes, std::size_t count) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written >= 0) {
        platform.output_written += static_cast<std::size_t>(written);
        return static_cast<std::size_t>(written);
    }
    if (would_block(errno)) {
        wait_until_ready(STDOUT_FILENO, POLLOUT);
    } else if (errno == EPIPE) {
        end_on_closed_output();
    } else if (errno != EINTR) {
        end_on_failure("standard output", errno);
    }
    return 0;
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
    const std::size_t got = read_input_some(input_block_to_refill(platform.in), input_block_capacity);
    input_block_filled(platform.in, got);
    return got > 0;
}

}  // namespace

void flush_output() {
    act_on_ending_signal();
    platform.writing_output = true;
    for (OwedOutput owed = output_owed(platform.out, platform_output); owed.count > 0;
         owed = output_owed(platform.out, platform_output)) {
        output_wrote(platform.out, write_output_some(owed.bytes, owed.count));
        act_on_ending_signal();
    }
    platform.writing_output = false;
    output_emptied(platform.out, platform_output);
    answered_lines_left(platform.answered);
}

}  // namespace posix

using namespace posix;

OutputBuffer platform_output{platform.out.bytes, output_block_capacity, 0};

// A closed standard descriptor is held by /dev/null, for reading only, so that no file of the run
// takes its number. A closed standard input then reads as an empty file, and a closed standard
// output fails its first write, which is reported.
void platform_prepare_standard_streams() {
    ::new (static_cast<void*>(&platform_room.record)) PosixPlatform;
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
    take_ending_signals();
}

// Nothing is opened or read, and no signal taken, so the platform's record is not made: no stream
// needs holding, the input's offset is not asked for. The ending signals' 89 system calls were 6%
// of a --version process.
void platform_write_text_alone(const char* bytes, std::size_t count) {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written >= 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (errno == EPIPE) {
            _exit(0);
        } else if (would_block(errno)) {
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            poll(&room, 1, -1);
        } else if (errno != EINTR) {
            const int error = errno;
            const char* const known = stream_failure_text(error);
            for (const char* part :
                 {"tolvenar: standard output: ", known != nullptr ? known : std::strerror(error), "\n"}) {
                for (std::size_t left = std::strlen(part); left > 0;) {
                    const ssize_t put = write(STDERR_FILENO, part, left);
                    if (put < 0 && errno == EINTR) continue;
                    if (put <= 0) break;
                    part += put;
                    left -= static_cast<std::size_t>(put);
                }
            }
            _exit(1);
        }
    }
}

std::size_t platform_read_input_block(char* into, std::size_t capacity) {
    platform.lines_answered = true;
    const std::size_t got = read_input_some(into, capacity);
    input_read_by_blocks(platform.in, got);
    return got;
}

void platform_write_output_block(const char* bytes, std::size_t count, const StreamEnd& after) {
    // What is owed is known to an end by a signal, which writes it, then the row's close.
    platform.lines_end = after;
    platform.lines_answered = true;
    platform.lines_block = count;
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

void platform_write_error(const char* bytes, std::size_t count) { write_fully(STDERR_FILENO, bytes, count); }

void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    output_through_block(platform.out, platform_output, bytes, count, flush_output);
}

namespace {

// Input is asked for: the answer to the line before is whole, and noted, so an end that waited
// for it comes now; then the next block is read once every byte of the last has been delivered.
// False at the input's end.
bool input_ready() {
    if (platform.answering) {
        platform.answering = false;
        // Kept until its answer has left, for an end that gives the reader up before then.
        if (answered_lines_full(platform.answered)) flush_output();
        answered_line(platform.answered, platform.in, platform_output.length.load(std::memory_order_relaxed));
        act_on_ending_signal();
    }
    return !input_block_used_up(platform.in) || read_input_block();
}

}  // namespace

int platform_read_input_byte() {
    if (!input_ready()) return -1;
    const std::uint8_t byte = input_take_byte(platform.in);
    platform.answering = byte == '\r';
    return byte;
}

InputLine platform_peek_input_line() {
    if (!input_ready()) return {};
    return input_line_ahead(platform.in);
}

void platform_take_input(std::size_t count) {
    // Taken through a line's end, as byte by byte: its answer is now being written.
    platform.answering = input_take_bytes(platform.in, count);
}

}  // namespace tolvenar
