// The start of a run on the Windows console, its arguments, the control handler, and the ends.

#include <cstdlib>

#include "console/platform/windows/windows_platform.hpp"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tolvenar {

namespace windows {

namespace {

// The status of a process that the console's close, logoff or shutdown ended, as Windows gives
// it to a process that its console's control events end.
constexpr UINT ended_by_console_status = 0xC000013A;

bool is_console(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void end_run() {
    if (!platform.started || platform.ended) return;
    platform.ended = true;
    if (have_screen() && pacing_owes_last_screen(platform.pacing)) present(true);
    give_back_console();
    flush_output();
    put_back_input_offset(false);
}

// Stops the main thread and returns with it stopped and the console lock held. Where it delivers
// redirected input it is stopped where what it has written and what it has taken agree: it stops
// itself at its next request of input, the answer to the line before whole, or it is stopped in a
// read of the next block. That is waited for while standard output's reader takes what is
// written, and while a write is under way (the lock waits for it in any case); once the reader has
// taken nothing for the end's patience, the thread is stopped wherever it is.
void stop_main_thread() {
    const bool at_a_request = platform.started && platform.input_redirected && !platform.lines_answered;
    if (at_a_request) platform.end_asked.store(true, std::memory_order_seq_cst);
    std::uint64_t written = platform.output_written.load(std::memory_order_relaxed);
    ULONGLONG progress_at = GetTickCount64();
    for (;;) {
        const bool stopped =
            !at_a_request || WaitForSingleObject(platform.stopped_for_end, 20) == WAIT_OBJECT_0;
        const bool reading = platform.reading_input.load(std::memory_order_seq_cst);
        bool waited_enough = stopped || reading || platform.ended;
        if (!waited_enough) {
            const std::uint64_t now_written = platform.output_written.load(std::memory_order_relaxed);
            const bool writing = TryEnterCriticalSection(&platform.console_lock) == 0;
            if (!writing) LeaveCriticalSection(&platform.console_lock);
            if (writing || now_written != written) {
                written = now_written;
                progress_at = GetTickCount64();
            }
            waited_enough = GetTickCount64() - progress_at >= ending_patience_milliseconds;
        }
        if (!waited_enough) continue;
        EnterCriticalSection(&platform.console_lock);
        SuspendThread(platform.main_thread);
        // The suspension is asked for, and is sure only once the thread's context can be read.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(platform.main_thread, &context);
        // Stopped in the read, or past it and going on to its next request.
        if (stopped || !reading || platform.reading_input.load(std::memory_order_seq_cst)) return;
        ResumeThread(platform.main_thread);
        LeaveCriticalSection(&platform.console_lock);
    }
}

BOOL WINAPI on_control_event(DWORD event) {
    // Ctrl+C comes as a key while the keyboard is read, but a console in a Unix terminal (wine's)
    // may send it as this event still: it is the break key then too.
    if (event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT) {
        if (platform.started && !platform.input_redirected) {
            // The break key, read in turn by the one who waits for keys.
            platform.break_pending = true;
            SetEvent(platform.break_event);
            return TRUE;
        }
    }
    // The console closes, the user logs off, the system shuts down, or a break comes while the
    // keys are not read (the answer lines read none): the run ends as a hangup ends it elsewhere. The main
    // thread is stopped outside any write first, so that nothing is written twice.
    stop_main_thread();
    // The main thread may have been stopped in the middle of its own end: the last screen is its
    // to draw once, but what is owed is written and the console given back either way, which
    // does nothing twice. A failed write here only ends the writing.
    if (!platform.ended) {
        platform.ended = true;
        if (have_screen() && pacing_owes_last_screen(platform.pacing)) present_locked(true);
    }
    give_back_console();
    // A line's answer that has left as far as it had come counts as given; one that could not
    // leave is not, and its line is left to the next reader.
    if (write_owed_at_end()) platform.answering = false;
    put_back_input_offset(true);
    // Not ExitProcess: its clean-up would wait for locks the stopped thread may hold.
    TerminateProcess(GetCurrentProcess(), ended_by_console_status);
    return TRUE;
}

}  // namespace

}  // namespace windows

using namespace windows;

ProgramArguments platform_arguments(int argc, const char* const* argv) {
    // A command line holds at most 32,767 UTF-16 units, each at most 3 bytes of UTF-8 (a pair, 4),
    // and an argument takes at least one unit and its end.
    constexpr int most_units = 32'768;
    static char text[3 * most_units + most_units];
    static const char* values[most_units];
    int count = 0;
    LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argc, argv};
    std::size_t used = 0;
    for (int i = 0; i < count && i < most_units; ++i) {
        const int room = static_cast<int>(sizeof text - used);
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text + used, room, nullptr, nullptr);
        if (length <= 0) {
            LocalFree(wide);
            return {argc, argv};
        }
        values[i] = text + used;
        used += static_cast<std::size_t>(length);
    }
    LocalFree(wide);
    return {count < most_units ? count : most_units, values};
}

// Every form of a run takes the control events: an end by one writes what is owed.
void platform_prepare_standard_streams() {
    if (platform.prepared) return;
    platform.prepared = true;
    take_standard_streams();
    InitializeCriticalSection(&platform.console_lock);
    platform.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform.stopped_for_end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &platform.main_thread,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    SetConsoleCtrlHandler(on_control_event, TRUE);
}

PlatformFacts platform_start() {
    platform_prepare_standard_streams();
    PlatformFacts facts;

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
        HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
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
        const DWORD raw = (platform.found_input_mode & ENABLE_QUICK_EDIT_MODE) | ENABLE_EXTENDED_FLAGS |
                          ENABLE_WINDOW_INPUT;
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
    platform.pacing.since = now();
    platform.started = true;
    std::atexit(end_run);
    return facts;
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

}  // namespace tolvenar
