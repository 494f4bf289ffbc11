// The ends of a POSIX run other than its normal end: by a signal, by a failed read or write, and
// by a reader of standard output that has gone.

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include "console/platform/failure_text.hpp"
#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

// The byte of standard input at an offset, or -1.
int input_byte_at(std::int64_t offset) {
    unsigned char byte = 0;
    return pread(STDIN_FILENO, &byte, 1, static_cast<off_t>(offset)) == 1 ? byte : -1;
}

// What standard output is owed at an end by a signal: what waits in the block, then what was
// handed over past it. Given up when the reader takes nothing for a while or has gone.
void write_owed_output_at_end() {
    const OwedOutput owed = output_owed(platform.out, platform_output);
    if (write_fully(STDOUT_FILENO, owed.bytes, owed.count) &&
        write_fully(STDOUT_FILENO, platform.out.beyond.bytes, platform.out.beyond.count)) {
        write_fully(STDOUT_FILENO, platform.lines_end.row_close, platform.lines_end.row_close_length);
    }
}

// Reads standard input at an offset, for the end of a line not read yet.
std::size_t input_read_at(std::int64_t offset, unsigned char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = pread(STDIN_FILENO, into, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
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
    raise_by_default(number);
    _exit(128 + number);
}

}  // namespace

void put_back_input_offset(bool whole_lines) {
    // The answer lines read by blocks, so the block is free to look for the end of a line.
    const std::int64_t offset =
        platform.lines_answered
            ? lines_offset_to_put_back(platform.in, platform.lines_end, input_read_at, platform.in.bytes)
            : input_offset_to_put_back(platform.in, input_byte_at, whole_lines);
    if (offset >= 0) lseek(STDIN_FILENO, static_cast<off_t>(offset), SEEK_SET);
}

[[noreturn]] void end_on_closed_output() {
    platform.ending = true;
    platform.ended = true;
    block_terminal_stops();
    give_back_terminal(false);
    put_back_input_offset(true);
    _exit(0);
}

[[noreturn]] void end_on_failure(const char* what, int error) {
    platform.ending = true;
    platform.ended = true;
    block_terminal_stops();
    give_back_terminal(false);
    put_back_input_offset(true);
    const char* const known = stream_failure_text(error);
    const char* const parts[] = {"tolvenar: ", what, ": ", known != nullptr ? known : std::strerror(error),
                                 "\n"};
    for (const char* part : parts) write_text(STDERR_FILENO, part);
    _exit(1);
}

void act_on_ending_signal() {
    if (platform.ending_signal != 0 && !platform.ending) end_on_signal(platform.ending_signal);
}

}  // namespace posix

}  // namespace tolvenar
