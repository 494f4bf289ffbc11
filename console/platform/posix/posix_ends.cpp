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
// handed over past it. Given up when the reader takes nothing for a while or has gone: false.
// What leaves of the bytes handed over is kept, for the lines counted as read.
bool write_owed_output_at_end() {
    const OwedOutput owed = output_owed(platform.out, platform_output);
    const std::size_t written = write_most(STDOUT_FILENO, owed.bytes, owed.count);
    output_wrote(platform.out, written);
    if (written != owed.count) return false;
    OwedOutput& beyond = platform.out.beyond;
    const std::size_t sent = write_most(STDOUT_FILENO, beyond.bytes, beyond.count);
    beyond = {beyond.bytes + sent, beyond.count - sent};
    return beyond.count == 0 &&
           write_fully(STDOUT_FILENO, platform.lines_end.row_close, platform.lines_end.row_close_length);
}

// Reads standard input at an offset, for the end of a line not read yet.
std::size_t input_read_at(std::int64_t offset, unsigned char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = pread(STDIN_FILENO, into, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

// Once an ending signal has come while an answer is being written: whether standard output's
// reader has taken anything within the end's patience, in bytes written or in those it has not
// taken yet, as write_fully judges it. A reader that takes nothing does not hold the end.
bool reader_still_taking() {
    static bool watched = false;
    static std::uint64_t last_progress = 0;
    static std::uint64_t written = 0;
    static int not_taken = -1;
    const std::uint64_t t = now();
    const int left = bytes_not_taken(STDOUT_FILENO);
    if (!watched || platform.output_written != written || (left >= 0 && left < not_taken)) {
        watched = true;
        last_progress = t;
    }
    written = platform.output_written;
    not_taken = left;
    return t - last_progress < ending_patience_nanoseconds;
}

[[noreturn]] void end_on_signal(int number) {
    platform.ending = true;
    const bool shown = platform.started && !platform.ended && pacing_owes_last_screen(platform.pacing);
    platform.ended = true;
    block_terminal_stops();
    if (platform.screen >= 0 && shown) present(true);
    // A line's answer under way while its output waited on the reader, which took nothing for
    // the end's patience, was not finished: though what it had come to may yet leave, the line is
    // left to the next reader, which answers it whole. Where the run itself was busy instead, the
    // answer that has left as far as it had come counts as given.
    const bool held_up = platform.answering && platform.writing_output;
    if (write_owed_output_at_end() && !held_up) platform.answering = false;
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
    // The answer lines read by blocks, so the block is free to look for the end of a line. In the
    // screen batch, a line whose answer has not wholly left is left whole to the next reader: where
    // output is given up on, from the first line whose answer it held.
    std::int64_t offset = 0;
    const bool output_left_whole =
        output_owed(platform.out, platform_output).count == 0 && platform.out.beyond.count == 0;
    if (platform.lines_answered) {
        offset = lines_offset_to_put_back(platform.in, platform.lines_end,
                                          platform.lines_block - platform.out.beyond.count, input_read_at,
                                          platform.in.bytes);
    } else if (whole_lines && !output_left_whole) {
        offset =
            answered_offset_to_put_back(platform.in, platform.answered,
                                        platform.out.written.load(std::memory_order_relaxed), input_byte_at);
    } else if (whole_lines && platform.answering) {
        offset = input_offset_of_last_line(platform.in);
    } else {
        offset = input_offset_to_put_back(platform.in, input_byte_at, whole_lines);
    }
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

// The answer to a line whose end has been taken is finished first, so that the line is either
// answered whole or left whole to the next reader.
void act_on_ending_signal() {
    if (platform.ending_signal == 0 || platform.ending) return;
    if (platform.answering && reader_still_taking()) return;
    end_on_signal(platform.ending_signal);
}

}  // namespace posix

}  // namespace tolvenar
