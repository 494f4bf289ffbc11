#pragma once
// The platform layer on the Windows console, shared by its files. The screen is the console's
// screen buffer, drawn cell by cell from the grid with WriteConsoleOutputW; the keys are the
// console's key records, read with processed input off so that Ctrl+C arrives as a key. Without a
// console the screen is kept in memory only and never shown.
//
// What is changed for the run, and given back at every end as it was found:
//   the keyboard's input mode   no line input, echo, processed input (Ctrl+C), mouse events or
//                               terminal sequences; window events on, to wake the wait for a
//                               key when the window changes
//   the screen's output mode    processed output on, so that a bell sounds instead of showing
//   the cursor's size and       an underline in overwrite mode, half a cell in insert mode,
//   visibility                  hidden otherwise
// A control handler, installed for every form of a run, takes Ctrl+Break (the break key), and
// Ctrl+C where no key is read, and the console's close, logoff and shutdown, which end the run
// with standard output written, a row begun closed and the console given back. Where redirected
// input is delivered byte by byte or line by line, the end waits for the answer to the line being
// answered, so that a line is either answered whole or left whole to the next reader.
//
// The files, each calling only those above it in this list:
//   windows_console.cpp   the record, and the console given back
//   windows_drawing.cpp   the screen brought up to date with the grid
//   windows_streams.cpp   standard output and input, and the end when one of them fails
//   windows_keys.cpp      the keyboard
//   windows_start.cpp     the start and its arguments, the control handler and the ends

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <windows.h>

#include "console/platform/input_block.hpp"
#include "console/platform/output_block.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/screen_pacing.hpp"
#include "console/platform/windows/windows_screen_rows.hpp"

namespace tolvenar {

namespace windows {

inline constexpr std::size_t key_queue_capacity = 64;

// The one platform of the process; a static record because the control handler, which runs on a
// thread of its own, needs it. What that thread reads while the main thread runs is atomic; the
// rest it reads only with the main thread stopped.
struct WindowsPlatform {
    bool started = false;            ///< platform_start has run
    std::atomic<bool> ended{false};  ///< the console has been given back for good
    bool input_redirected = false;   ///< standard input is not the console's keyboard

    HANDLE input = INVALID_HANDLE_VALUE;     ///< standard input
    HANDLE output = INVALID_HANDLE_VALUE;    ///< standard output
    HANDLE screen = INVALID_HANDLE_VALUE;    ///< the console's screen buffer, or none
    HANDLE keyboard = INVALID_HANDLE_VALUE;  ///< the console's input, when standard input is it
    DWORD found_input_mode = 0;              ///< the keyboard's mode as found
    DWORD found_output_mode = 0;             ///< the screen's mode as found
    CONSOLE_CURSOR_INFO found_cursor{};      ///< the screen's cursor as found
    bool input_mode_taken = false;           ///< the keyboard's mode is ours, to be given back
    bool output_mode_taken = false;          ///< the screen's mode is ours, to be given back
    bool cursor_taken = false;               ///< the cursor's size and visibility are ours

    HANDLE main_thread = nullptr;            ///< stopped by the control handler before it ends the run
    CRITICAL_SECTION console_lock;           ///< held around every write to the screen and to standard output
    HANDLE break_event = nullptr;            ///< set by the control handler at Ctrl+Break, to end a wait
    std::atomic<bool> break_pending{false};  ///< a break came that is not yet among the keys

    OutputBlock out;      ///< standard output not yet written; its length is platform_output's
    InputBlock in;        ///< standard input being delivered
    StreamEnd lines_end;  ///< what an end leaves of the answer lines, as they last said
    std::atomic<bool> lines_answered{false};  ///< the answer lines write standard output: `lines_end` holds
    std::size_t lines_block = 0;  ///< the length of their last block; `out.beyond` is what has not left
    bool prepared = false;        ///< platform_prepare_standard_streams has run

    // An end by the control handler while redirected input is delivered byte by byte or line by
    // line: the main thread stops itself at its next request of input, where the answer to the
    // line before is whole, or is stopped in a read of the next block.
    /// The last line delivered has ended, and no input has been asked for since: its answer is
    /// still being written. An end that cannot wait for it leaves the line to the next reader.
    std::atomic<bool> answering{false};
    std::atomic<bool> end_asked{false};      ///< the control handler waits for the main thread to stop
    HANDLE stopped_for_end = nullptr;        ///< set by the main thread once it has stopped for it
    std::atomic<bool> reading_input{false};  ///< in a read of the next block: every byte delivered, none read
    std::atomic<std::uint64_t> output_written{
        0};  ///< bytes written to standard output, for the reader's progress

    PcKey keys[key_queue_capacity];  ///< keys read from the console, not yet taken
    std::size_t key_head = 0;        ///< where the first of them is in `keys`
    std::size_t key_count = 0;       ///< how many there are

    ScreenPacing pacing;

    // What the console is known to show. The window is where the grid is drawn; a change of it
    // (a resize, a scroll) makes the next update draw everything again.
    SMALL_RECT window{0, 0, -1, -1};
    std::uint16_t view_top = 1;     ///< on a window lower than the grid, the grid row on its first row
    ConsoleShown shown;             ///< what each row of the window shows
    COORD shown_cursor{-1, -1};     ///< where the console's cursor was put
    int shown_cursor_percent = -1;  ///< 0 hidden, else the size set; -1 not known
    CHAR_INFO cells[max_screen_height * max_screen_width];  ///< the rows of one write
};

extern WindowsPlatform platform;

inline bool have_screen() { return platform.screen != INVALID_HANDLE_VALUE; }
inline bool have_keyboard() { return platform.keyboard != INVALID_HANDLE_VALUE; }

// windows_console.cpp
/// Gives the console back as found. Safe to call more than once.
void give_back_console();
/// The console's window now; false when it does not say.
bool console_window(SMALL_RECT& window);

// windows_drawing.cpp
/// The tick count, in the pacing's nanoseconds.
std::uint64_t now();
/// Brings the screen up to date; the caller holds the console lock.
void present_locked(bool place_cursor);
/// Brings the screen up to date, where there is one.
void present(bool place_cursor);

// windows_streams.cpp
/// Puts standard input's offset where the next reader of the file is to start. `whole_lines`: an
/// end from outside (the console closed, a reader gone, a failed read or write), which may fall
/// inside a line.
void put_back_input_offset(bool whole_lines);
/// Writes what the output block still owes; the error of a failed write, or 0. The caller holds
/// the console lock.
DWORD write_owed_output();
/// Writes what the output block owes; a failed write ends the run.
void flush_output();
/// At an end by the control handler: writes what is owed, the block's and what was handed over
/// past it, then the close of a row those leave open; false when not all of it could be written.
/// A failed write only ends the writing.
bool write_owed_at_end();
/// Takes the standard handles, and where standard input starts.
void take_standard_streams();
/// At an end by the control handler, a reader of standard output that takes nothing for this long
/// while no write is under way no longer holds the end for the answer being written.
inline constexpr ULONGLONG ending_patience_milliseconds = 1'000;

}  // namespace windows

}  // namespace tolvenar
