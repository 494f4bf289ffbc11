#include "console/platform/cp437.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tolvenar {

namespace {

std::string utf8(std::uint8_t byte) {
    const Utf8Glyph g = cp437_utf8(byte);
    return {g.bytes, g.length};
}

TEST(Cp437, GlyphsOfTheRanges) {
    EXPECT_EQ(utf8(0x00), " ");
    EXPECT_EQ(utf8(0x01), "\u263A");
    EXPECT_EQ(utf8(0x07), "\u2022");
    EXPECT_EQ(utf8(0x08), "\u25D8");
    EXPECT_EQ(utf8(0x0D), "\u266A");
    EXPECT_EQ(utf8('A'), "A");
    EXPECT_EQ(utf8(0x7F), "\u2302");
    EXPECT_EQ(utf8(0x82), "\u00E9");
    EXPECT_EQ(utf8(0xAB), "\u00BD");
    EXPECT_EQ(utf8(0xB0), "\u2591");
    EXPECT_EQ(utf8(0xFF), "\u00A0");
}

TEST(Cp437, NoByteShowsAControlCharacter) {
    for (int b = 0; b < 256; ++b) {
        const char16_t c = cp437_code_point(static_cast<std::uint8_t>(b));
        // Shuts out U+0000 to U+001F and U+007F to U+009F; byte 0x7F passes because it maps to
        // U+2302.
        EXPECT_TRUE(c >= 0x20 && (c < 0x7F || c >= 0xA0)) << b;
    }
}

// Where the terminal's charset has no glyph, one printable ASCII character stands in, like it.
TEST(Cp437, AsciiStandIns) {
    for (int b = 0; b < 256; ++b) {
        const char c = cp437_ascii_stand_in(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, b);
        }
    }
    const struct {
        std::uint8_t byte;
        char stand_in;
    } known[] = {{0x00, ' '}, {0x10, '>'}, {0x1A, '>'}, {0x1B, '<'}, {0x18, '^'}, {0x7F, '^'}, {0x80, 'C'},
                 {0x82, 'e'}, {0x9A, 'U'}, {0xA8, '?'}, {0xAE, '<'}, {0xB3, '|'}, {0xC4, '-'}, {0xC5, '+'},
                 {0xCD, '='}, {0xDB, '#'}, {0xE1, 'B'}, {0xF8, 'o'}, {0xFD, '2'}, {0xFF, ' '}};
    for (const auto& k : known) EXPECT_EQ(cp437_ascii_stand_in(k.byte), k.stand_in) << int{k.byte};
}

TEST(Cp437, TypedCharactersFindTheirUpperBytes) {
    EXPECT_EQ(cp437_byte_of(U'\u00E9'), 130);
    EXPECT_EQ(cp437_byte_of(U'\u00BD'), 171);
    EXPECT_EQ(cp437_byte_of(U'\u263A'), -1);  // the glyph of byte 1 stays out
    EXPECT_EQ(cp437_byte_of(U'\u20AC'), -1);  // no euro sign in the page
    // The round trip fails if two upper bytes share a code point; 0xFF, for one, must come back
    // from U+00A0 as 255.
    for (int b = 0x80; b < 256; ++b)
        EXPECT_EQ(cp437_byte_of(cp437_code_point(static_cast<std::uint8_t>(b))), b);
}

}  // namespace

}  // namespace tolvenar
