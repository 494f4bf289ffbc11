// The Windows console's keyboard: its key records taken in as PC keys, in a queue as the PC's
// keyboard buffer holds them, with the break key of the control handler among them.

#include <algorithm>

#include "console/platform/pc_keyboard.hpp"
#include "console/platform/windows/windows_key_records.hpp"
#include "console/platform/windows/windows_platform.hpp"

namespace tolvenar {

namespace windows {

namespace {

constexpr DWORD records_per_read = 32;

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
            const ConsoleKeyRecord record{
                event.bKeyDown != FALSE, event.wVirtualKeyCode, event.wVirtualScanCode,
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

}  // namespace

}  // namespace windows

using namespace windows;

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

}  // namespace tolvenar
