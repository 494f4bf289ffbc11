#pragma once
// Decoding the bytes a terminal sends into PC keys (character code and scan code). Free of
// I/O: feed it bytes and the passing of time, take keys out.
//
// The keys come out as the PC's enhanced keyboard service gives them: a character key as its
// character code and the scan code of its key (Ctrl+A is {1, 0x1E}, 'a' {0x61, 0x1E}), an
// extended key with character code 0 (Home {0, 0x47}, Ctrl+Left {0, 0x73}, F1 {0, 0x3B},
// Shift+F1 {0, 0x54}, Alt+A {0, 0x1E}, Shift+Tab {0, 0x0F}), Ctrl+2 and Ctrl+Space {0, 0x03}.
// Backspace is {8, 0x0E} whether the terminal sends 127 or 8, Enter {13, 0x1C}, Esc {27, 0x01}.
// A typed character beyond ASCII is its code page 437 byte with scan code 0 (é is {130, 0}), from
// UTF-8 or, where the terminal's charset is another, through a table of that charset's bytes.

#include <cstddef>
#include <cstdint>

#include "console/platform/pc_keyboard.hpp"
#include "console/platform/platform.hpp"

namespace tolvenar {

/// How long the decoder waits for the rest of a sequence after an Esc before it settles for a
/// lone Esc.
// A terminal writes a whole sequence at once, but a network link (ssh over a slow or busy
// route) can deliver its bytes in pieces some tens of milliseconds apart; 75 ms leaves room
// above gaps of 50 ms. It stays below a tenth of a second, so a lone Esc still acts at once to
// the eye, and below the time between two key presses of a quick typist, so an Esc followed by
// a typed key is still read as two keys.
inline constexpr unsigned escape_pause_milliseconds = 75;

/// What the decoder gives for a typed character that has no byte in code page 437, and for
/// bytes that are not valid UTF-8: Ctrl+PrtSc, a key no terminal sends, which the key tables
/// refuse with the bell.
inline constexpr PcKey unrepresentable_key = ctrl_print_screen_key;

/// Keys the decoder holds before they are taken. One fed byte yields at most two keys.
inline constexpr std::size_t decoder_queue_capacity = 64;

/// The state of decoding one terminal's bytes: the sequence being read and the keys decoded.
/// A plain record; zero-initialised (`KeyDecoder decoder{};`) it is ready.
struct KeyDecoder {
    enum class Stage : std::uint8_t {
        ground,        ///< between keys
        escape,        ///< after an Esc
        escape_twice,  ///< after Esc Esc: Alt+Esc, or Alt with the sequence that follows
        control,       ///< inside a sequence: after ESC [ (CSI) or ESC O (SS3)
        bracket,       ///< after ESC [ [: one final byte follows (the Linux console's F1 to F5)
        utf8,          ///< inside a multi-byte UTF-8 character
    };
    Stage stage = Stage::ground;
    bool alt = false;                  ///< the key being read was preceded by an extra Esc
    bool ss3 = false;                  ///< the sequence began ESC O rather than ESC [
    bool private_marker = false;       ///< a parameter byte < = > ? was seen: a report, not a key
    bool intermediate = false;         ///< an intermediate byte 0x20-0x2F was seen
    bool malformed = false;            ///< bytes out of order: the sequence is discarded at its end
    bool sub_parameter = false;        ///< after ':' in a parameter: digits until ';' are ignored
    bool parameter_seen = false;       ///< a parameter byte was seen
    std::uint8_t parameter_count = 0;  ///< parameters begun, counting empty ones (at most 255)
    std::uint16_t parameters[2] = {};  ///< the first two parameters; 0 = empty
    std::uint8_t utf8_remaining = 0;   ///< continuation bytes still to come
    std::uint8_t utf8_low = 0x80;      ///< bounds of the next continuation byte, which exclude
    std::uint8_t utf8_high = 0xBF;     ///< overlong forms, surrogates and code points > 10FFFF
    char32_t code_point = 0;           ///< the UTF-8 character decoded so far
    /// Where the terminal's charset is not UTF-8, the code page 437 byte of each byte 128-255 it
    /// sends (from byte 128 on), 0 where it has none; nullptr: the terminal sends UTF-8. Fixed for
    /// the run.
    const std::uint8_t* charset_bytes = nullptr;
    PcKey queue[decoder_queue_capacity] = {};  ///< decoded keys, oldest at `queue_head`
    std::uint8_t queue_head = 0;
    std::uint8_t queue_count = 0;
};

/// Feeds one byte from the terminal. Keys it completes join the queue; a key that finds the
/// queue full is lost, so a caller takes the keys before the queue has room for fewer than two.
void decoder_feed(KeyDecoder& decoder, std::uint8_t byte);
/// The escape pause has passed with no further byte: what is held is settled (a lone Esc
/// becomes Esc, an unfinished sequence is discarded, an unfinished UTF-8 character is
/// `unrepresentable_key`).
void decoder_timeout(KeyDecoder& decoder);
/// Takes the next decoded key; false when there is none.
bool decoder_pop(KeyDecoder& decoder, PcKey& key);
/// Bytes are held that are not yet a key: the caller waits for more, or for the pause.
bool decoder_holding(const KeyDecoder& decoder);
/// Keys are decoded and not yet taken.
bool decoder_has_key(const KeyDecoder& decoder);

}  // namespace tolvenar
