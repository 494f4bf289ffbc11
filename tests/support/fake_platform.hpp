#pragma once
// A platform for tests: no terminal, scripted keys and input bytes, captured output. The
// console under test links against it instead of the real platform.

#include <deque>
#include <string>
#include <vector>

#include "console/platform/platform.hpp"

namespace tolvenar {

/// Thrown by platform_exit, so a test can see the end of the program and its status.
struct FakeExit {
    int status;
};

/// Thrown when the program waits for a key and the script has none left: a test fault.
struct FakeKeysExhausted {};

/// How the cursor was shown when the program asked for a key or an input byte.
struct FakeWait {
    CursorShape shape;
    std::uint8_t row;
    std::uint8_t column;
};

struct FakePlatform {
    PlatformFacts facts;               ///< what platform_start reports
    std::deque<PcKey> keys;            ///< keys already typed; platform_discard_keys drops them
    std::deque<PcKey> later_keys;      ///< keys typed after a discard, read when `keys` is empty
    bool keys_show_waiting = true;     ///< platform_key_waiting reports the queued keys
    std::string input;                 ///< redirected standard input
    std::size_t input_position = 0;    ///< next byte of `input` to deliver
    std::string output;                ///< everything written to standard output
    int bells = 0;                     ///< bells sounded on the screen
    int presents = 0;                  ///< times the screen was brought up to date
    int discards = 0;                  ///< times the typed keys were discarded
    unsigned paused_milliseconds = 0;  ///< total of the pauses
    CursorShape cursor_shape = CursorShape::hidden;
    std::uint8_t cursor_row = 1;
    std::uint8_t cursor_column = 1;
    ScreenView screen{nullptr, 0, 0, 0};  ///< the attached grid
    std::vector<FakeWait> waits;          ///< the cursor at each read of a key or an input byte
    void (*on_wait)() = nullptr;          ///< called at each read of a key or an input byte, before it
    /// `input` offers its lines whole (up to a carriage return; each byte is delivered as itself
    /// here). Off, every byte is taken alone.
    bool input_lines_whole = true;
    std::size_t lines_taken_whole = 0;  ///< calls of platform_take_input
};

/// The one fake of the test process.
FakePlatform& fake_platform();
/// A fresh fake with these facts.
void reset_fake_platform(const PlatformFacts& facts = {});

}  // namespace tolvenar
