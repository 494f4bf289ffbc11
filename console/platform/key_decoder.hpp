#pragma once
// Decoding the bytes a terminal sends into PC keys (character code and scan code). Free of
// I/O: feed it bytes and the passing of time, take keys out.

#include <cstdint>

#include "console/platform/platform.hpp"

/// How long the decoder waits for the rest of a sequence after an Esc before it settles for a
/// lone Esc.
inline constexpr unsigned escape_pause_milliseconds = 25;

struct KeyDecoder;  // defined below by the decoder

/// Feeds one byte from the terminal.
void decoder_feed(KeyDecoder& decoder, std::uint8_t byte);
/// The escape pause has passed with no further byte: what is held is settled (a lone Esc
/// becomes Esc, an unfinished sequence is discarded).
void decoder_timeout(KeyDecoder& decoder);
/// Takes the next decoded key; false when there is none.
bool decoder_pop(KeyDecoder& decoder, PcKey& key);
/// Bytes are held that are not yet a key: the caller waits for more, or for the pause.
bool decoder_holding(const KeyDecoder& decoder);
/// Keys are decoded and not yet taken.
bool decoder_has_key(const KeyDecoder& decoder);
