// The platform layer on the Windows console. The screen is the console's screen buffer, drawn
// cell by cell from the grid with WriteConsoleOutputW; the keys are the console's key records,
// read with processed input off so that Ctrl+C arrives as a key. Without a console the screen is
// kept in memory only and never shown.
//
// What is changed for the run, and given back at every end as it was found:
//   the keyboard's input mode   no line input, echo, processed input (Ctrl+C), mouse events or
//                               terminal sequences; window events on, to wake the wait for a
//                               key when the window changes
//   the screen's output mode    processed output on, so that a bell sounds instead of showing
//   the cursor's size and       an underline in overwrite mode, half a cell in insert mode,
//   visibility                  hidden otherwise
// A control handler takes Ctrl+Break (the break key) and the console's close, logoff and
// shutdown, which end the run with standard output written and the console given back.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/platform/console_keys.hpp"
#include "console/platform/console_screen.hpp"
#include "console/platform/pc_keyboard.hpp"
#include "console/platform/cp437.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/redirected_input.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace {

constexpr std::size_t output_capacity = 1 << 16;
constexpr std::size_t input_capacity = 1 << 16;
constexpr std::size_t key_queue_capacity = 64;
constexpr DWORD records_per_read = 32;
// Long output is shown at this pace: often enough to look live, rarely enough to cost nothing.
constexpr ULONGLONG repaint_interval_milliseconds = 30;
// The clock is read only every so many touches of the grid.
constexpr unsigned touches_per_clock_check = 16;
// The cursor's size in percent of the cell: the bottom line of eight, and the lower half.
constexpr DWORD underline_percent = 13;
constexpr DWORD half_cell_percent = 50;
// The status of a process that the console's close, logoff or shutdown ended, as Windows gives
// it to a process that its console's control events end.
constexpr UINT ended_by_console_status = 0xC000013A;

// The one platform of the process; a file-static record because the control handler, which runs
// on a thread of its own, needs it.
struct WindowsPlatform {
    bool started = false;           ///< platform_start has run
    volatile bool ended = false;    ///< the console has been given back for good
    bool input_redirected = false;  ///< standard input is not the console's keyboard

    HANDLE input = INVALID_HANDLE_VALUE;     ///< standard input
    HANDLE output = INVALID_HANDLE_VALUE;    ///< standard output
    HANDLE screen = INVALID_HANDLE_VALUE;    ///< the console's screen buffer, or none
    HANDLE keyboard = INVALID_HANDLE_VALUE;  ///< the console's input, when standard input is it
    DWORD found_input_mode = 0;              ///< the keyboard's mode as found
    DWORD found_output_mode = 0;             ///< the screen's mode as found
    CONSOLE_CURSOR_INFO found_cursor{};      ///< the screen's cursor as found
    bool input_mode_taken = false;   ///< the keyboard's mode is ours, to be given back
    bool output_mode_taken = false;  ///< the screen's mode is ours, to be given back
    bool cursor_taken = false;       ///< the cursor's size and visibility are ours

    HANDLE main_thread = nullptr;  ///< stopped by the control handler before it ends the run
    CRITICAL_SECTION console_lock; ///< held around every write to the screen and to standard output
    HANDLE break_event = nullptr;  ///< set by the control handler at Ctrl+Break, to end a wait
    std::atomic<bool> break_pending{false};  ///< a break came that is not yet among the keys

    char out[output_capacity];            ///< standard output not yet written; its length is platform_output's
    volatile std::size_t out_start = 0;   ///< how much of `out` a flush has written so far

    unsigned char in[input_capacity];  ///< the block of standard input being delivered
    std::size_t in_length = 0;         ///< bytes in `in`
    std::size_t in_position = 0;       ///< the next of them to deliver
    bool input_read = false;                 ///< standard input has been read from
    bool input_seekable = false;             ///< standard input is a file
    LONGLONG in_start = 0;                   ///< its offset at start
    volatile LONGLONG consumed = 0;          ///< bytes of standard input delivered (or read, by blocks)
    volatile bool last_was_cr = false;       ///< the last byte delivered was a carriage return
    volatile LONGLONG lines_end = 0;         ///< bytes delivered up to the end of the last whole line
    volatile bool lines_end_cr = false;      ///< that line ended with a carriage return

    PcKey keys[key_queue_capacity];  ///< keys read from the console, not yet taken
    std::size_t key_head = 0;        ///< where the first of them is in `keys`
    std::size_t key_count = 0;       ///< how many there are

    ScreenView screen_view{nullptr};  ///< the grid the screen shows
    std::uint8_t cursor_row = 1;      ///< where the grid's cursor is, 1-based
    std::uint8_t cursor_column = 1;
    CursorShape cursor_shape = CursorShape::hidden;  ///< how it is to be shown
    bool touched = false;       ///< the grid changed since the screen was last brought up to date
    bool shown_once = false;    ///< the screen has been brought up to date in this run
    unsigned touches = 0;       ///< touches since the clock was last read
    ULONGLONG output_since = 0; ///< last update, or the end of the last wait, in milliseconds
    unsigned bells = 0;         ///< bells to sound with the next update

    // What the console is known to show. The window is where the grid is drawn; a change of it
    // (a resize, a scroll) makes the next update draw everything again.
    SMALL_RECT window{0, 0, -1, -1};
    std::uint16_t view_top = 1;  ///< on a window lower than the grid, the grid row on its first row
    ConsoleShown shown;            ///< what each row of the window shows
    COORD shown_cursor{-1, -1};    ///< where the console's cursor was put
    int shown_cursor_percent = -1;  ///< 0 hidden, else the size set; -1 not known
    CHAR_INFO cells[max_screen_height * max_screen_width];  ///< the rows of one write
};

WindowsPlatform platform;

bool is_console(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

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

// Puts standard input's offset back for the next reader of the file: just after what was
// delivered, or with `whole_lines` (an end from outside: the console closed, a reader gone, a
// failed read or write, which may fall inside a line) just after the last whole line taken, so
// that a line the run had not finished is left whole to the next reader rather than cut. The line
// feed of a last carriage return is counted in, so that the next reader starts on the next line.
void put_back_input_offset(bool whole_lines) {
    if (!platform.input_seekable || !platform.input_read) return;
    const LONGLONG taken = whole_lines ? platform.lines_end : platform.consumed;
    // After the CR of a last whole line another byte was delivered: had it been the LF of the pair,
    // it would have ended that line.
    const bool last_was_cr =
        whole_lines ? platform.lines_end_cr && taken == platform.consumed : platform.last_was_cr;
    const LONGLONG delivered_end = platform.in_start + taken;
    int next = -1;
    if (last_was_cr) {
        if (platform.in_position < platform.in_length) {
            next = platform.in[platform.in_position];
        } else {
            LARGE_INTEGER at;
            at.QuadPart = delivered_end;
            unsigned char byte = 0;
            DWORD got = 0;
            if (SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN) &&
                ReadFile(platform.input, &byte, 1, &got, nullptr) && got == 1) {
                next = byte;
            }
        }
    }
    LARGE_INTEGER at;
    at.QuadPart = offset_after_delivered(platform.in_start, taken, last_was_cr, next);
    SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN);
}

// Gives the console back as found. Safe to call more than once.
void give_back_console() {
    if (platform.cursor_taken) {
        SetConsoleCursorInfo(platform.screen, &platform.found_cursor);
        platform.cursor_taken = false;
    }
    if (platform.output_mode_taken) {
        SetConsoleMode(platform.screen, platform.found_output_mode);
        platform.output_mode_taken = false;
    }
    if (platform.input_mode_taken) {
        SetConsoleMode(platform.keyboard, platform.found_input_mode);
        platform.input_mode_taken = false;
    }
}

// Ends the process at once, after a failed write or read, or a closed output pipe: the console
// is given back and the input's offset put back; what standard output still owes is dropped.
[[noreturn]] void end_at_once(UINT status, const char* what, DWORD error) {
    platform.ended = true;
    give_back_console();
    put_back_input_offset(true);
    if (what != nullptr) {
        char why[256];
        error_text(error, why, sizeof why);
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

// Writes what the buffer still owes; the error of a failed write, or 0. `out_start` follows what
// is written, so that the control handler writes only what is still owed. The caller holds the
// console lock.
DWORD write_owed_output() {
    while (platform.out_start < platform_output.length) {
        DWORD written = 0;
        if (!WriteFile(platform.output, platform.out + platform.out_start,
                       static_cast<DWORD>(platform_output.length - platform.out_start), &written, nullptr)) {
            return GetLastError();
        }
        platform.out_start = platform.out_start + written;
    }
    platform_output.length = 0;
    platform.out_start = 0;
    return 0;
}

[[noreturn]] void end_on_output_error(DWORD error) {
    // The reader chose to stop: nothing is lost that anyone would read.
    if (reader_gone(error)) end_at_once(0, nullptr, 0);
    end_at_once(1, "standard output", error);
}

void flush_output_locked() {
    const DWORD error = write_owed_output();
    if (error != 0) end_on_output_error(error);
}

void flush_output() {
    EnterCriticalSection(&platform.console_lock);
    flush_output_locked();
    LeaveCriticalSection(&platform.console_lock);
}

// Writes bytes straight to standard output, past the buffer.
void write_output_through(const char* bytes, std::size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(platform.output, bytes, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)),
                       &written, nullptr)) {
            end_on_output_error(GetLastError());
        }
        bytes += written;
        count -= written;
    }
}

void write_output_directly(const char* bytes, std::size_t count) {
    EnterCriticalSection(&platform.console_lock);
    write_output_through(bytes, count);
    LeaveCriticalSection(&platform.console_lock);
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
        end_at_once(1, "standard input", error);
    }
    return got;
}

bool have_screen() { return platform.screen != INVALID_HANDLE_VALUE; }
bool have_keyboard() { return platform.keyboard != INVALID_HANDLE_VALUE; }

// The console's window now; false when it does not say.
bool console_window(SMALL_RECT& window) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(platform.screen, &info)) return false;
    window = info.srWindow;
    return true;
}

bool same_rect(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Blanks the whole window, at the first update and after a change of the window.
void blank_window(const SMALL_RECT& window) {
    const auto columns = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        DWORD done = 0;
        const COORD at{window.Left, row};
        FillConsoleOutputCharacterW(platform.screen, L' ', columns, at, &done);
        FillConsoleOutputAttribute(platform.screen, default_attribute, columns, at, &done);
    }
}

// Draws the grid rows of a run in one write.
void draw_rows(const RowRun& run, SHORT columns) {
    const ScreenView& view = platform.screen_view;
    const auto width = static_cast<SHORT>(std::min<int>(view.width, columns));
    CHAR_INFO* into = platform.cells;
    for (std::uint16_t row = run.first; row <= run.last; ++row) {
        const Cell* cells = &view.at(row, 1);
        for (SHORT c = 0; c < width; ++c) {
            into->Char.UnicodeChar = static_cast<WCHAR>(cp437_code_point(cells[c].character));
            into->Attributes = cells[c].attribute;  // the PC's attribute bits are the console's
            ++into;
        }
    }
    const auto rows = static_cast<SHORT>(run.last - run.first + 1);
    const auto top = static_cast<SHORT>(platform.window.Top + run.window_row - 1);
    SMALL_RECT region{platform.window.Left, top, static_cast<SHORT>(platform.window.Left + width - 1),
                      static_cast<SHORT>(top + rows - 1)};
    WriteConsoleOutputW(platform.screen, platform.cells, COORD{width, rows}, COORD{0, 0}, &region);
}

void present_locked(bool place_cursor) {
    const ScreenView& view = platform.screen_view;
    SMALL_RECT window;
    if (!console_window(window)) return;
    if (!same_rect(window, platform.window)) {
        platform.window = window;
        blank_window(window);
        console_shown_reset(platform.shown);
        platform.shown_cursor = COORD{-1, -1};
    }
    const auto window_rows = static_cast<std::uint16_t>(window.Bottom - window.Top + 1);
    const auto window_columns = static_cast<SHORT>(window.Right - window.Left + 1);
    const std::uint16_t cursor_row = std::clamp<std::uint16_t>(platform.cursor_row, 1, view.height);
    const std::uint16_t view_top = view_top_for(platform.view_top, cursor_row, view.height, window_rows);
    platform.view_top = view_top;

    // Only the rows that changed are written; neighbouring ones go in one write.
    RowRun run;
    for (std::uint16_t from = 1; next_changed_run(platform.shown, view, view_top, window_rows, from, run);
         from = static_cast<std::uint16_t>(run.last + 1)) {
        draw_rows(run, window_columns);
    }

    const int percent = platform.cursor_shape == CursorShape::hidden      ? 0
                        : platform.cursor_shape == CursorShape::underline ? static_cast<int>(underline_percent)
                                                                          : static_cast<int>(half_cell_percent);
    const std::uint16_t cursor_at = terminal_row_of(cursor_row, view.height, window_rows, view_top);
    if ((percent != 0 || place_cursor) && cursor_at != 0) {
        const int column = std::min<int>(std::min<int>(platform.cursor_column, view.width), window_columns);
        const COORD to{static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + cursor_at - 1)};
        if (to.X != platform.shown_cursor.X || to.Y != platform.shown_cursor.Y) {
            SetConsoleCursorPosition(platform.screen, to);
            platform.shown_cursor = to;
        }
    }
    if (percent != platform.shown_cursor_percent) {
        CONSOLE_CURSOR_INFO info{percent == 0 ? platform.found_cursor.dwSize : static_cast<DWORD>(percent),
                                 percent != 0 ? TRUE : FALSE};
        if (SetConsoleCursorInfo(platform.screen, &info)) {
            platform.cursor_taken = true;
            platform.shown_cursor_percent = percent;
        }
    }
    if (platform.bells > 0) {
        // A row of bells sounds as one; a few are enough.
        DWORD written = 0;
        WriteConsoleW(platform.screen, L"\a\a\a\a", std::min(platform.bells, 4u), &written, nullptr);
    }
    platform.bells = 0;
}

void present(bool place_cursor) {
    if (!have_screen() || platform.screen_view.cells == nullptr) return;
    EnterCriticalSection(&platform.console_lock);
    present_locked(place_cursor);
    LeaveCriticalSection(&platform.console_lock);
    platform.touched = false;
    platform.shown_once = true;
    platform.output_since = GetTickCount64();
}

void push_key(PcKey key) {
    if (platform.key_count == key_queue_capacity) return;  // a full buffer drops keys, as the PC's does
    platform.keys[(platform.key_head + platform.key_count) % key_queue_capacity] = key;
    ++platform.key_count;
}

// Takes in the console's waiting input records without waiting, as keys, while there is room.
void take_waiting_records() {
    if (!have_keyboard()) return;
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(platform.keyboard, &waiting) || waiting == 0) return;
        const std::size_t room = key_queue_capacity - platform.key_count;
        if (room == 0) return;
        INPUT_RECORD records[records_per_read];
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>({waiting, room, records_per_read}));
        if (!ReadConsoleInputW(platform.keyboard, records, want, &got) || got == 0) return;
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
            const ConsoleKeyRecord record{event.bKeyDown != FALSE, event.wVirtualKeyCode, event.wVirtualScanCode,
                                          static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
            PcKey key;
            if (!console_key_to_pc(record, key)) continue;
            for (WORD n = std::max<WORD>(event.wRepeatCount, 1); n > 0; --n) push_key(key);
        }
    }
}

bool take_break() {
    if (!platform.break_pending.exchange(false)) return false;
    ResetEvent(platform.break_event);
    return true;
}

// A break from the control handler joins the keys behind those typed before it, as the PC's
// break key puts its key at the end of the keyboard's buffer. A full queue gives up its last key.
void queue_break() {
    if (!take_break()) return;
    take_waiting_records();
    if (platform.key_count == key_queue_capacity) --platform.key_count;
    push_key(ctrl_break_key);
}

void end_run() {
    if (!platform.started || platform.ended) return;
    platform.ended = true;
    if (have_screen() && (platform.touched || platform.shown_once)) present(true);
    give_back_console();
    flush_output();
    put_back_input_offset(false);
}

BOOL WINAPI on_control_event(DWORD event) {
    // Ctrl+C comes as a key while the keyboard is read, but a console in a Unix terminal (wine's)
    // may send it as this event still: it is the break key then too.
    if (event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT) {
        if (!platform.input_redirected) {
            // The break key, read in turn by the one who waits for keys.
            platform.break_pending = true;
            SetEvent(platform.break_event);
            return TRUE;
        }
    }
    // The console closes, the user logs off, the system shuts down, or a break comes while the
    // keys are not read: the run ends as a hangup ends it elsewhere. The main thread is stopped
    // outside any write first, so that nothing is written twice.
    EnterCriticalSection(&platform.console_lock);
    SuspendThread(platform.main_thread);
    // The main thread may have been stopped in the middle of its own end: the last screen is its
    // to draw once, but what is owed is written and the console given back either way, which
    // does nothing twice. A failed write here only ends the writing.
    if (!platform.ended) {
        platform.ended = true;
        if (have_screen() && (platform.touched || platform.shown_once)) present_locked(true);
    }
    give_back_console();
    write_owed_output();
    put_back_input_offset(true);
    // Not ExitProcess: its clean-up would wait for locks the stopped thread may hold.
    TerminateProcess(GetCurrentProcess(), ended_by_console_status);
    return TRUE;
}

}  // namespace

OutputBuffer platform_output{platform.out, output_capacity, 0};

// The C library's standard descriptors carry bytes as they are, as on POSIX, for the parts of
// the program that write through them (the answer lines): no CR is put before each LF.
void platform_prepare_standard_streams() {
    for (const int descriptor : {0, 1, 2}) _setmode(descriptor, _O_BINARY);
    platform.input = GetStdHandle(STD_INPUT_HANDLE);
    platform.output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetFileType(platform.input) == FILE_TYPE_DISK) {
        LARGE_INTEGER at;
        if (SetFilePointerEx(platform.input, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
            platform.input_seekable = true;
            platform.in_start = at.QuadPart;
        }
    }
}

std::size_t platform_read_input_block(char* into, std::size_t capacity) {
    const std::size_t got = read_input_some(into, capacity);
    platform.input_read = true;
    platform.consumed = platform.consumed + static_cast<LONGLONG>(got);
    return got;
}

void platform_input_unanswered(std::size_t count) {
    platform.lines_end = platform.consumed - static_cast<LONGLONG>(count);
}

void platform_write_output_block(const char* bytes, std::size_t count) { write_output_through(bytes, count); }

PlatformFacts platform_start() {
    platform_prepare_standard_streams();
    PlatformFacts facts;
    InitializeCriticalSection(&platform.console_lock);
    platform.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &platform.main_thread,
                    THREAD_SUSPEND_RESUME, FALSE, 0);

    DWORD mode = 0;
    facts.input_redirected = !is_console(platform.input, mode);
    if (!facts.input_redirected) {
        platform.keyboard = platform.input;
        platform.found_input_mode = mode;
    }
    facts.output_redirected = !is_console(platform.output, mode);
    if (!facts.output_redirected) {
        platform.screen = platform.output;
        platform.found_output_mode = mode;
    } else {
        // The console's screen, where there is one, shows the grid while output goes elsewhere.
        HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (is_console(screen, mode)) {
            platform.screen = screen;
            platform.found_output_mode = mode;
        } else if (screen != INVALID_HANDLE_VALUE) {
            CloseHandle(screen);
        }
    }

    std::uint16_t rows = 25;
    std::uint16_t columns = 80;
    SMALL_RECT window;
    if (have_screen() && console_window(window)) {
        rows = static_cast<std::uint16_t>(window.Bottom - window.Top + 1);
        columns = static_cast<std::uint16_t>(window.Right - window.Left + 1);
    }
    facts.screen_width = columns >= 80 ? 80 : 40;
    facts.screen_height = rows >= 50 ? 50 : rows >= 43 ? 43 : 25;

    if (have_keyboard()) {
        // Window events only wake the wait for a key, so that a resized window is drawn again.
        const DWORD raw =
            (platform.found_input_mode & ENABLE_QUICK_EDIT_MODE) | ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT;
        platform.input_mode_taken = SetConsoleMode(platform.keyboard, raw) != 0;
    }
    if (have_screen()) {
        platform.output_mode_taken =
            SetConsoleMode(platform.screen, platform.found_output_mode | ENABLE_PROCESSED_OUTPUT) != 0;
        if (!GetConsoleCursorInfo(platform.screen, &platform.found_cursor)) {
            platform.found_cursor = CONSOLE_CURSOR_INFO{25, TRUE};
        }
    }
    platform.input_redirected = facts.input_redirected;
    SetConsoleCtrlHandler(on_control_event, TRUE);
    platform.output_since = GetTickCount64();
    platform.started = true;
    std::atexit(end_run);
    return facts;
}

void platform_attach_screen(ScreenView screen) { platform.screen_view = screen; }

void platform_screen_touched() {
    platform.touched = true;
    if (!have_screen()) return;
    if (++platform.touches < touches_per_clock_check) return;
    platform.touches = 0;
    if (GetTickCount64() - platform.output_since >= repaint_interval_milliseconds) present(false);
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
        write_output_directly(bytes, count);
        return;
    }
    std::memcpy(platform.out, bytes, count);
    platform_output.length = count;
}

void platform_bell() {
    if (have_screen()) ++platform.bells;
}

bool platform_key_waiting() {
    if (platform.key_count > 0 || platform.break_pending) return true;
    take_waiting_records();
    return platform.key_count > 0;
}

PcKey platform_read_key() {
    for (;;) {
        queue_break();
        if (platform.key_count > 0) {
            const PcKey key = platform.keys[platform.key_head];
            platform.key_head = (platform.key_head + 1) % key_queue_capacity;
            --platform.key_count;
            platform.output_since = GetTickCount64();
            return key;
        }
        // No keyboard at all: the key that ends a run, Ctrl+Break.
        if (!have_keyboard()) return ctrl_break_key;
        take_waiting_records();
        if (platform.key_count > 0) continue;
        // About to wait: everything written so far is shown first.
        flush_output();
        present(false);
        const HANDLE waits[2] = {platform.keyboard, platform.break_event};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_FAILED) return ctrl_break_key;
    }
}

void platform_discard_keys() {
    if (have_keyboard()) FlushConsoleInputBuffer(platform.keyboard);
    take_break();
    platform.key_count = 0;
    platform.key_head = 0;
}

int platform_read_input_byte() {
    if (platform.in_position == platform.in_length) {
        // Whoever feeds this input may wait for what was written before it.
        flush_output();
        platform.input_read = true;
        const std::size_t got = read_input_some(platform.in, sizeof platform.in);
        if (got == 0) return -1;
        platform.in_length = got;
        platform.in_position = 0;
    }
    const bool after_cr = platform.last_was_cr;
    bool last_was_cr = after_cr;
    const std::uint8_t read = platform.in[platform.in_position++];
    const std::uint8_t byte = deliver_input_byte(read, last_was_cr);
    platform.consumed = platform.consumed + 1;
    platform.last_was_cr = last_was_cr;
    if (ends_line(read, byte, after_cr)) {
        platform.lines_end = platform.consumed;
        platform.lines_end_cr = read == '\r';
    }
    return byte;
}

void platform_pause_milliseconds(unsigned milliseconds) {
    flush_output();
    present(false);
    Sleep(milliseconds);
}

void platform_exit(int status) {
    end_run();
    std::exit(status);
}
