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
#include "console/platform/input_block.hpp"
#include "console/platform/output_block.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/screen_pacing.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace {

constexpr std::size_t key_queue_capacity = 64;
constexpr DWORD records_per_read = 32;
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
    std::atomic<bool> ended{false};  ///< the console has been given back for good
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

    OutputBlock out;  ///< standard output not yet written; its length is platform_output's
    InputBlock in;    ///< standard input being delivered

    PcKey keys[key_queue_capacity];  ///< keys read from the console, not yet taken
    std::size_t key_head = 0;        ///< where the first of them is in `keys`
    std::size_t key_count = 0;       ///< how many there are

    ScreenPacing pacing;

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

// Puts standard input's offset where the next reader of the file is to start. `whole_lines`: an
// end from outside (the console closed, a reader gone, a failed read or write), which may fall
// inside a line.
void put_back_input_offset(bool whole_lines) {
    LARGE_INTEGER at;
    at.QuadPart = input_offset_to_put_back(platform.in, input_byte_at, whole_lines);
    if (at.QuadPart >= 0) SetFilePointerEx(platform.input, at, nullptr, FILE_BEGIN);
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

// Writes what the buffer still owes; the error of a failed write, or 0. The block follows what is
// written, so that the control handler writes only what is still owed. The caller holds the
// console lock.
DWORD write_owed_output() {
    for (OwedOutput owed = output_owed(platform.out, platform_output); owed.count > 0;
         owed = output_owed(platform.out, platform_output)) {
        DWORD written = 0;
        if (!WriteFile(platform.output, owed.bytes, static_cast<DWORD>(owed.count), &written, nullptr)) {
            return GetLastError();
        }
        output_wrote(platform.out, written);
    }
    output_emptied(platform.out, platform_output);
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
    const ScreenView& view = platform.pacing.view;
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
    ScreenPacing& pacing = platform.pacing;
    const ScreenView& view = pacing.view;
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
    const std::uint16_t cursor_row = std::clamp<std::uint16_t>(pacing.cursor_row, 1, view.height);
    const std::uint16_t view_top = view_top_for(platform.view_top, cursor_row, view.height, window_rows);
    platform.view_top = view_top;

    // Only the rows that changed are written; neighbouring ones go in one write.
    RowRun run;
    for (std::uint16_t from = 1; next_changed_run(platform.shown, view, view_top, window_rows, from, run);
         from = static_cast<std::uint16_t>(run.last + 1)) {
        draw_rows(run, window_columns);
    }

    const int percent = pacing.cursor_shape == CursorShape::hidden      ? 0
                        : pacing.cursor_shape == CursorShape::underline ? static_cast<int>(underline_percent)
                                                                        : static_cast<int>(half_cell_percent);
    const std::uint16_t cursor_at = terminal_row_of(cursor_row, view.height, window_rows, view_top);
    if ((percent != 0 || place_cursor) && cursor_at != 0) {
        const int column = std::min<int>(std::min<int>(pacing.cursor_column, view.width), window_columns);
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
    if (const unsigned bells = pacing_take_bells(pacing); bells > 0) {
        static constexpr WCHAR bell_characters[most_bells_per_update] = {L'\a', L'\a', L'\a', L'\a'};
        DWORD written = 0;
        WriteConsoleW(platform.screen, bell_characters, bells, &written, nullptr);
    }
}

// The tick count, in the pacing's nanoseconds.
std::uint64_t now() { return GetTickCount64() * 1'000'000U; }

void present(bool place_cursor) {
    if (!have_screen() || platform.pacing.view.cells == nullptr) return;
    EnterCriticalSection(&platform.console_lock);
    present_locked(place_cursor);
    LeaveCriticalSection(&platform.console_lock);
    pacing_shown(platform.pacing, now());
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
    if (have_screen() && pacing_owes_last_screen(platform.pacing)) present(true);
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
        if (have_screen() && pacing_owes_last_screen(platform.pacing)) present_locked(true);
    }
    give_back_console();
    write_owed_output();
    put_back_input_offset(true);
    // Not ExitProcess: its clean-up would wait for locks the stopped thread may hold.
    TerminateProcess(GetCurrentProcess(), ended_by_console_status);
    return TRUE;
}

}  // namespace

OutputBuffer platform_output{platform.out.bytes, output_block_capacity, 0};

// The C library's standard descriptors carry bytes as they are, as on POSIX, for the parts of
// the program that write through them (the answer lines): no CR is put before each LF.
void platform_prepare_standard_streams() {
    for (const int descriptor : {0, 1, 2}) _setmode(descriptor, _O_BINARY);
    platform.input = GetStdHandle(STD_INPUT_HANDLE);
    platform.output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetFileType(platform.input) == FILE_TYPE_DISK) {
        LARGE_INTEGER at;
        if (SetFilePointerEx(platform.input, LARGE_INTEGER{}, &at, FILE_CURRENT)) platform.in.start = at.QuadPart;
    }
}

std::size_t platform_read_input_block(char* into, std::size_t capacity) {
    const std::size_t got = read_input_some(into, capacity);
    input_read_by_blocks(platform.in, got);
    return got;
}

void platform_input_unanswered(std::size_t count) { input_unanswered(platform.in, count); }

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
    facts_for_size(facts, rows, columns);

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
    platform.pacing.since = now();
    platform.started = true;
    std::atexit(end_run);
    return facts;
}

void platform_attach_screen(ScreenView screen) { platform.pacing.view = screen; }

void platform_screen_touched() {
    if (pacing_touch(platform.pacing) && have_screen() && pacing_due(platform.pacing, now())) present(false);
}

void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    platform.pacing.cursor_row = row;
    platform.pacing.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { platform.pacing.cursor_shape = shape; }

void platform_present() { present(false); }

void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    output_through_block(platform.out, platform_output, bytes, count, flush_output);
}

void platform_bell() {
    if (have_screen()) ++platform.pacing.bells;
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
            platform.pacing.since = now();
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
    if (input_block_used_up(platform.in)) {
        // Whoever feeds this input may wait for what was written before it.
        flush_output();
        const std::size_t got = read_input_some(platform.in.bytes, sizeof platform.in.bytes);
        input_block_filled(platform.in, got);
        if (got == 0) return -1;
    }
    return input_take_byte(platform.in);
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
