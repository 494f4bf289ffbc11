#pragma once
// The PC's code page 437: the glyph every byte shows on the screen.

#include <cstdint>

namespace tolvenar {

/// The UTF-8 encoding of one glyph (1 to 3 bytes; every glyph lies in the basic plane).
struct Utf8Glyph {
    char bytes[3] = {};
    std::uint8_t length = 0;
};

/// The Unicode code point of the glyph of a byte; byte 0 is a blank.
char16_t cp437_code_point(std::uint8_t byte);
/// The glyph of a byte in UTF-8.
Utf8Glyph cp437_utf8(std::uint8_t byte);
/// A plain ASCII character that looks most like the glyph of a byte, for a terminal whose charset
/// has no glyph of its own for it: the glyph itself where it is ASCII, a blank for byte 0.
char cp437_ascii_stand_in(std::uint8_t byte);
/// The byte 128..255 whose glyph is this code point, or -1. Bytes below 128 are not looked up:
/// a typed character there is its own byte, and the glyphs of the control bytes must not turn
/// into control keys.
int cp437_byte_of(char32_t code_point);

}  // namespace tolvenar
