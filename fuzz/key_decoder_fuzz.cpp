// Arbitrary terminal bytes and pauses through the key decoder and the key translation: no
// crash, no sanitizer report, and every key and event well-formed.
//
// Input: bytes to feed, where 0xFF starts a pair: 0xFF 0xFF feeds 0xFF, 0xFF 0xFE is the
// timeout, and 0xFF n lets n milliseconds pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console_state.hpp"
#include "console/key_acquisition.hpp"
#include "console/platform/key_decoder.hpp"
#include "tests/support/fake_platform.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_event(const KeyEvent& event) {
    switch (event.kind) {
        case KeyEvent::Kind::character:
            check(event.code >= 1);
            break;
        case KeyEvent::Kind::editing_code:
            check((event.code >= 2 && event.code <= 31) || event.code == 127);
            break;
        case KeyEvent::Kind::function_key:
            check(event.code >= 1 && event.code <= 12);
            break;
        case KeyEvent::Kind::special_key:
            break;
        case KeyEvent::Kind::end_of_input:
            std::abort();  // no key gives it
    }
}

void check_key(PcKey key) {
    // {0, 0} is Ctrl+Break, which no terminal byte stands for (Ctrl+C is byte 3).
    check(key.char_code != 0 || key.scan_code != 0);
    // A character beyond ASCII comes from UTF-8 and carries no scan code; Esc only as itself.
    if (key.char_code >= 0x80) check(key.scan_code == 0);
    if (key.char_code == 0x1B) check(key.scan_code == 0x01);
    KeyEvent event;
    if (translate_key(key, enhanced_keyboard, event)) check_event(event);
}

ConsoleState console;

// Takes the decoded keys as the platform would, and hands them on to next_key_event.
void take_keys(KeyDecoder& decoder, std::size_t& keys_out) {
    PcKey key;
    FakePlatform& fake = fake_platform();
    fake.keys.clear();
    while (decoder_pop(decoder, key)) {
        check_key(key);
        fake.keys.push_back(key);
        ++keys_out;
    }
    try {
        while (!fake.keys.empty()) check_event(next_key_event(console));
    } catch (const FakeKeysExhausted&) {
        // the last keys were all discarded: the wait would go on
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder{};
    std::size_t bytes_fed = 0;
    std::size_t keys_out = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!decoder_can_take(decoder)) take_keys(decoder, keys_out);
        if (data[i] != 0xFF || i + 1 == size) {
            decoder_feed(decoder, data[i]);
            ++bytes_fed;
            continue;
        }
        const std::uint8_t next = data[++i];
        if (next == 0xFF) {
            decoder_feed(decoder, 0xFF);
            ++bytes_fed;
        } else if (next == 0xFE) {
            decoder_timeout(decoder);
            check(!decoder_holding(decoder));
        } else {
            const bool held = decoder_holding(decoder);
            const unsigned before = decoder.quiet_milliseconds;
            decoder_elapse(decoder, next);
            if (held && before + next >= escape_pause_milliseconds) check(!decoder_holding(decoder));
            take_keys(decoder, keys_out);
        }
        check(decoder.queue_count <= decoder_queue_capacity);
    }
    decoder_timeout(decoder);
    check(!decoder_holding(decoder));
    take_keys(decoder, keys_out);
    // One byte makes at most two keys, and a lone Esc at most one more.
    check(keys_out <= 2 * bytes_fed + 1);
    return 0;
}
