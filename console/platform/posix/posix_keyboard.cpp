// The keyboard on a POSIX terminal: bytes read from it and decoded into PC keys.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "console/platform/pc_keyboard.hpp"
#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

// Ctrl+L: besides its code in the editor, the terminal is repainted whole from the grid, which
// wipes what other programs wrote over the screen.
constexpr std::uint8_t repaint_character = 12;

// Takes a byte typed at the keyboard to the decoder. The terminal's suspend key instead stops the
// run's job, as the terminal does in its own mode: the stop handler gives the terminal back, and a
// continue takes it again and repaints.
void feed_key_byte(std::uint8_t byte) {
    if (byte == platform.suspend_character) {
        kill(0, SIGTSTP);
        return;
    }
    decoder_feed(platform.decoder, byte);
}

// Decodes the bytes read so far and drops their keys as they come, so the queue never fills.
void drop_buffered_keys() {
    PcKey key;
    while (platform.key_position < platform.key_length) {
        decoder_feed(platform.decoder, platform.key_bytes[platform.key_position++]);
        while (decoder_pop(platform.decoder, key)) {
        }
    }
}

// Reads what the keyboard holds into the key buffer; false when there is nothing within the time.
bool read_keyboard(int timeout_milliseconds) {
    pollfd ready{platform.keyboard, POLLIN, 0};
    if (poll(&ready, 1, timeout_milliseconds) <= 0) return false;
    const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
    if (got <= 0) return false;
    platform.key_length = static_cast<std::size_t>(got);
    platform.key_position = 0;
    return true;
}

}  // namespace

void drop_typed_keys(bool everything_waiting) {
    if (platform.keyboard < 0) return;
    drop_buffered_keys();
    if (everything_waiting) {
        while (read_keyboard(0)) drop_buffered_keys();
    }
    while (decoder_holding(platform.decoder) && read_keyboard(static_cast<int>(escape_pause_milliseconds))) {
        drop_buffered_keys();
    }
    if (decoder_holding(platform.decoder)) decoder_timeout(platform.decoder);
    PcKey key;
    while (decoder_pop(platform.decoder, key)) {
    }
}

}  // namespace posix

using namespace posix;

// A key can be taken without a wait. The bytes read are decoded first, so that a sequence the
// decoder discards (a paste bracket, a report) is not taken for a waiting key, and neither is a
// sequence still incomplete, whose rest may be long in coming: the editor then shows what is
// typed before the wait.
bool platform_key_waiting() {
    for (;;) {
        if (decoder_has_key(platform.decoder)) return true;
        if (platform.key_position < platform.key_length) {
            feed_key_byte(platform.key_bytes[platform.key_position++]);
            continue;
        }
        if (platform.keyboard < 0) return false;
        pollfd ready{platform.keyboard, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return false;
        const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
        if (got < 0 && (errno == EINTR || would_block(errno))) return false;
        // A keyboard that has hung up gives the key that ends a run, without a wait.
        if (got <= 0) return true;
        platform.key_length = static_cast<std::size_t>(got);
        platform.key_position = 0;
    }
}

PcKey platform_read_key() {
    for (;;) {
        PcKey key;
        if (decoder_pop(platform.decoder, key)) {
            platform.pacing.since = now();
            if (key.char_code == repaint_character) forget_terminal();
            return key;
        }
        if (platform.key_position < platform.key_length) {
            feed_key_byte(platform.key_bytes[platform.key_position++]);
            continue;
        }
        // No keyboard at all, or one that has hung up: the key that ends a run, Ctrl+Break.
        if (platform.keyboard < 0) return ctrl_break_key;

        act_on_ending_signal();
        pollfd ready[2] = {{platform.keyboard, POLLIN, 0}, {platform.wake[0], POLLIN, 0}};
        int count = poll(ready, 2, 0);
        if (count == 0) {
            // About to wait: everything written so far is shown first.
            flush_output();
            present(false);
            const int timeout =
                decoder_holding(platform.decoder) ? static_cast<int>(escape_pause_milliseconds) : -1;
            count = poll(ready, 2, timeout);
        }
        if (count < 0) {
            if (errno == EINTR) continue;
            return ctrl_break_key;
        }
        if (count == 0) {
            decoder_timeout(platform.decoder);
            continue;
        }
        if (ready[1].revents != 0) {
            handle_signals();
            present(false);
        }
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = read(platform.keyboard, platform.key_bytes, sizeof platform.key_bytes);
            if (got > 0) {
                platform.key_length = static_cast<std::size_t>(got);
                platform.key_position = 0;
            } else if (got == 0 || (errno != EINTR && !would_block(errno))) {
                return ctrl_break_key;
            }
        }
    }
}

void platform_discard_keys() { drop_typed_keys(true); }

}  // namespace tolvenar
