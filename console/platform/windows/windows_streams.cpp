// Standard output and input on Windows: the output block written out, the input block read,
// the blocks the answer lines read and write, and the end of a run whose output or input fails.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "console/platform/failure_text.hpp"
#include "console/platform/windows/windows_platform.hpp"

namespace tolvenar {

namespace windows {

namespace {

// Writes a text to standard error, as a last word before the process ends.
void write_error(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// The system's text for an error, without its closing period and line end.
void error_text(DWORD error, char* into, DWORD size) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), into, size, nullptr);
    while (length > 0 && (into[length - 1] == '\r' || into[length - 1] == '\n' || into[length - 1] == ' ' ||
                          into[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        std::strcpy(into, "error ");
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + error % 10);
            error /= 10;
        } while (error != 0);
        std::size_t at = std::strlen(into);
        while (n > 0) into[at++] = digits[--n];
        into[at] = 0;
        return;
    }
    into[length] = 0;
}

// The C library's error number that a failure of `stream` with a Windows error stands for, so that
// it is told in the words of the one table, as on POSIX; 0 where none does.
int c_error_number(DWORD error, HANDLE stream) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_ACCESS_DENIED:
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_GEN_FAILURE:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_CRC:
        case ERROR_NOT_READY:
            return EIO;
        case ERROR_INVALID_FUNCTION: {
            // What a read of a directory gives.
            FILE_BASIC_INFO information{};
            const bool directory =
                GetFileInformationByHandleEx(stream, FileBasicInfo, &information, sizeof information) != 0 &&
                (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            return directory ? EISDIR : EINVAL;
        }
        default:
            return 0;
    }
}

// The byte of standard input at an offset, or -1.
int input_byte_at(std::int64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    unsigned char byte = 0;
    DWORD got = 0;
    if (SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN) &&
        ReadFile(platform.input, &byte, 1, &got, nullptr) && got == 1) {
        return byte;
    }
    return -1;
}

// Reads standard input at an offset, for the end of a line not read yet.
std::size_t input_read_at(std::int64_t offset, unsigned char* into, std::size_t capacity) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    if (SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN) &&
        ReadFile(platform.input, into, static_cast<DWORD>(capacity), &got, nullptr)) {
        return got;
    }
    return 0;
}

}  // namespace

void put_back_input_offset(bool whole_lines) {
    LARGE_INTEGER at;
    // The answer lines read by blocks, so the block is free to look for the end of a line. A line
    // whose answer has not wholly left is left whole to the next reader.
    if (platform.lines_answered) {
        at.QuadPart = lines_offset_to_put_back(platform.in, platform.lines_end,
                                               platform.lines_block - platform.out.beyond.count,
                                               input_read_at, platform.in.bytes);
    } else if (whole_lines && platform.answering) {
        at.QuadPart = input_offset_of_last_line(platform.in);
    } else {
        at.QuadPart = input_offset_to_put_back(platform.in, input_byte_at, whole_lines);
    }
    if (at.QuadPart >= 0) SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN);
}

namespace {

// Ends the process at once, after a failed write or read of `stream`, or a closed output pipe:
// the console is given back and the input's offset put back; what standard output still owes is
// dropped. The failure is told in the words of the one table, else in the system's.
[[noreturn]] void end_at_once(UINT status, const char* what, DWORD error, HANDLE stream) {
    platform.ended = true;
    give_back_console();
    put_back_input_offset(true);
    if (what != nullptr) {
        char system_words[256];
        const char* why = stream_failure_text(c_error_number(error, stream));
        if (why == nullptr) {
            error_text(error, system_words, sizeof system_words);
            why = system_words;
        }
        write_error("tolvenar: ");
        write_error(what);
        write_error(": ");
        write_error(why);
        write_error("\n");
    }
    ExitProcess(status);
}

// A reader that has gone: the pipe is closed, or being closed. Wine reports a Unix pipe with no
// reader as one not connected.
bool reader_gone(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

[[noreturn]] void end_on_output_error(DWORD error) {
    // The reader chose to stop: nothing is lost that anyone would read.
    if (reader_gone(error)) end_at_once(0, nullptr, 0, platform.output);
    end_at_once(1, "standard output", error, platform.output);
}

void flush_output_locked() {
    const DWORD error = write_owed_output();
    if (error != 0) end_on_output_error(error);
}

// Writes the bytes handed over past the buffer (`beyond`) straight to standard output, a write at
// a time under the console lock, so that the control handler writes only what is still owed.
void write_output_through(const char* bytes, std::size_t count) {
    while (count > 0) {
        EnterCriticalSection(&platform.console_lock);
        DWORD written = 0;
        const BOOL wrote =
            WriteFile(platform.output, bytes, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)),
                      &written, nullptr);
        bytes += written;
        count -= written;
        platform.out.beyond = {bytes, count};
        platform.output_written.fetch_add(written, std::memory_order_relaxed);
        LeaveCriticalSection(&platform.console_lock);
        if (!wrote) end_on_output_error(GetLastError());
    }
}

// Reads standard input into `into` and returns the count: 0 at its end, or where it is closed.
// A read that fails ends the run.
std::size_t read_input_some(void* into, std::size_t capacity) {
    if (platform.input == nullptr || platform.input == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    if (!ReadFile(platform.input, into, static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30)), &got,
                  nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has gone has ended.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        end_at_once(1, "standard input", error, platform.input);
    }
    return got;
}

}  // namespace

// The block follows what is written, so that the control handler writes only what is still owed.
DWORD write_owed_output() {
    for (OwedOutput owed = output_owed(platform.out, platform_output); owed.count > 0;
         owed = output_owed(platform.out, platform_output)) {
        DWORD written = 0;
        if (!WriteFile(platform.output, owed.bytes, static_cast<DWORD>(owed.count), &written, nullptr)) {
            return GetLastError();
        }
        output_wrote(platform.out, written);
        platform.output_written.fetch_add(written, std::memory_order_relaxed);
    }
    output_emptied(platform.out, platform_output);
    return 0;
}

void flush_output() {
    EnterCriticalSection(&platform.console_lock);
    flush_output_locked();
    LeaveCriticalSection(&platform.console_lock);
}

bool write_owed_at_end() {
    if (write_owed_output() != 0) return false;
    // What leaves of the bytes handed over is kept, for the lines counted as read.
    OwedOutput& beyond = platform.out.beyond;
    while (beyond.count > 0) {
        DWORD written = 0;
        if (!WriteFile(platform.output, beyond.bytes, static_cast<DWORD>(beyond.count), &written, nullptr) ||
            written == 0) {
            return false;
        }
        beyond = {beyond.bytes + written, beyond.count - written};
    }
    const StreamEnd& end = platform.lines_end;
    DWORD written = 0;
    return end.row_close_length == 0 ||
           (WriteFile(platform.output, end.row_close, static_cast<DWORD>(end.row_close_length), &written,
                      nullptr) &&
            written == end.row_close_length);
}

// The C library's standard descriptors carry bytes as they are, as on POSIX, for what the program
// writes through them (a usage error's report): no CR is put before each LF.
void take_standard_streams() {
    for (const int descriptor : {0, 1, 2}) _setmode(descriptor, _O_BINARY);
    platform.input = GetStdHandle(STD_INPUT_HANDLE);
    platform.output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetFileType(platform.input) == FILE_TYPE_DISK) {
        LARGE_INTEGER at;
        if (SetFilePointerEx(platform.input, LARGE_INTEGER{}, &at, FILE_CURRENT))
            platform.in.start = at.QuadPart;
    }
}

}  // namespace windows

using namespace windows;

OutputBuffer platform_output{platform.out.bytes, output_block_capacity, 0};

std::size_t platform_read_input_block(char* into, std::size_t capacity) {
    platform.lines_answered = true;
    const std::size_t got = read_input_some(into, capacity);
    input_read_by_blocks(platform.in, got);
    return got;
}

void platform_write_output_block(const char* bytes, std::size_t count, const StreamEnd& after) {
    // Under the console lock, as every write is, so that the control handler finds what is owed
    // and what an end leaves as the last write left them.
    EnterCriticalSection(&platform.console_lock);
    platform.lines_end = after;
    platform.lines_answered = true;
    platform.lines_block = count;
    platform.out.beyond = {bytes, count};
    LeaveCriticalSection(&platform.console_lock);
    write_output_through(bytes, count);
}

// No control event is taken: Ctrl+C ends the run as it ends any console program.
void platform_write_text_alone(const char* bytes, std::size_t count) {
    platform.prepared = true;
    take_standard_streams();
    InitializeCriticalSection(&platform.console_lock);
    write_output_through(bytes, count);
}

void platform_write_error(const char* bytes, std::size_t count) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(error, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0) return;
        bytes += written;
        count -= written;
    }
}

// As output_through_block, but each hand-over is made under the console lock: the control handler
// finds either the block written out with every byte still beyond it, or the next piece in the
// block and the rest beyond, never a piece between the two.
void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    EnterCriticalSection(&platform.console_lock);
    platform.out.beyond = {bytes, count};
    LeaveCriticalSection(&platform.console_lock);
    for (;;) {
        flush_output();
        const std::size_t piece = std::min(count, output_block_capacity);
        EnterCriticalSection(&platform.console_lock);
        std::memcpy(platform.out.bytes, bytes, piece);
        platform_output.length.store(piece, std::memory_order_release);
        bytes += piece;
        count -= piece;
        platform.out.beyond = {bytes, count};
        LeaveCriticalSection(&platform.console_lock);
        if (count == 0) return;
    }
}

namespace {

// Stops the main thread for the end the control handler asked for, here where what is written and
// what is taken agree; the handler ends the process.
[[noreturn]] void stop_for_end() {
    SetEvent(platform.stopped_for_end);
    for (;;) Sleep(INFINITE);
}

// At every request of input: the answer to the line before is whole by now, and an end waiting
// for it comes here.
void input_asked_for() {
    if (platform.answering.load(std::memory_order_relaxed))
        platform.answering.store(false, std::memory_order_relaxed);
    if (platform.end_asked.load(std::memory_order_relaxed)) stop_for_end();
}

// Reads the next block of standard input when every byte of the last has been delivered; false at
// the input's end.
bool input_ready() {
    if (!input_block_used_up(platform.in)) return true;
    // Whoever feeds this input may wait for what was written before it.
    flush_output();
    unsigned char* const into = input_block_to_refill(platform.in);
    // While the read waits the control handler may stop the thread and end the run: the block
    // then shows every byte delivered, from where the last line ended, and none of those the read
    // puts in its place.
    platform.in.length = 0;
    platform.in.position = 0;
    platform.reading_input.store(true, std::memory_order_seq_cst);
    const std::size_t got = read_input_some(into, input_block_capacity);
    platform.reading_input.store(false, std::memory_order_seq_cst);
    input_block_filled(platform.in, got);
    return got > 0;
}

}  // namespace

int platform_read_input_byte() {
    input_asked_for();
    if (!input_ready()) return -1;
    const std::uint8_t byte = input_take_byte(platform.in);
    if (byte == '\r') platform.answering.store(true, std::memory_order_relaxed);
    return byte;
}

InputLine platform_peek_input_line() {
    input_asked_for();
    if (!input_ready()) return {};
    return input_line_ahead(platform.in);
}

void platform_take_input(std::size_t count) {
    // Taken through a line's end, as byte by byte: its answer is now being written.
    if (input_take_bytes(platform.in, count)) platform.answering.store(true, std::memory_order_relaxed);
}

}  // namespace tolvenar
