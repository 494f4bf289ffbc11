#include "console/platform/text_primitives.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tolvenar {

namespace {

// Every byte: four blanks, and the same but CR before a number.
TEST(TextPrimitives, Blanks) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<char>(b);
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        EXPECT_EQ(is_blank(c), blank) << b;
        EXPECT_EQ(is_blank_before_number(c), blank && c != '\r') << b;
    }
    EXPECT_TRUE(only_blanks(""));
    EXPECT_TRUE(only_blanks(" \t\r\n"));
    EXPECT_FALSE(only_blanks(" \t\r\nx"));
    EXPECT_FALSE(only_blanks(std::string_view("\0", 1)));
}

TEST(TextPrimitives, Slices) {
    constexpr std::string_view text = "870.04";
    EXPECT_EQ(slice(text, 0), text);
    EXPECT_EQ(slice(text, 2, 3), "0.0");
    EXPECT_EQ(slice(text, 4, 100), "04");
    EXPECT_EQ(slice(text, 6), "");
    EXPECT_EQ(slice(text, 6, 1), "");
    char out[8] = {};
    EXPECT_EQ(put(out, "ab") - out, 2);
    EXPECT_EQ(put(out + 2, "") - out, 2);
    EXPECT_EQ(std::string_view(out, 2), "ab");
}

// The textbook reading of UTF-8, by the bits of each byte and the code point they make: whether
// the bytes are one well-formed character.
bool well_formed(const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t lead = bytes[0];
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    if ((lead & 0x80) == 0) return size == 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07u;
    } else {
        return false;
    }
    if (size != length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return false;
        code_point = code_point << 6 | (bytes[i] & 0x3Fu);
    }
    const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    return code_point >= lowest[length] && code_point <= 0x10FFFF &&
           !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

// Whether the bytes begin a well-formed character: some character of 1 to 4 bytes starts with
// them. Only the first two bytes limit what may follow, so filling up with 80s or BFs tells.
bool begins_character(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t length = size; length <= 4; ++length) {
        for (const std::uint8_t fill : {std::uint8_t{0x80}, std::uint8_t{0xBF}}) {
            std::uint8_t whole[4] = {};
            for (std::size_t i = 0; i < length; ++i) whole[i] = i < size ? bytes[i] : fill;
            if (well_formed(whole, length)) return true;
        }
    }
    return false;
}

// Every first and second byte, with the third and fourth at the edges of the continuation range:
// the run is the longest beginning of a character, complete when it is one, and at least a byte.
TEST(TextPrimitives, Utf8RunsAgainstTheTextbook) {
    const std::uint8_t edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int first = 0x80; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            for (const std::uint8_t third : edges) {
                for (const std::uint8_t fourth : edges) {
                    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(first),
                                                  static_cast<std::uint8_t>(second), third, fourth};
                    std::size_t longest = 1;
                    while (longest < 4 && begins_character(bytes, longest + 1)) ++longest;
                    const bool complete = well_formed(bytes, longest);
                    const std::string_view text(reinterpret_cast<const char*>(bytes), 4);
                    const Utf8Run run = utf8_run(text, 0);
                    ASSERT_EQ(run.length, longest) << first << ' ' << second << ' ' << int{third};
                    ASSERT_EQ(run.complete, complete) << first << ' ' << second << ' ' << int{third};
                    ASSERT_EQ(utf8_lead(bytes[0]).length != 0, begins_character(bytes, 1)) << first;
                }
            }
        }
    }
    // A run cut by the text's end is no character.
    EXPECT_EQ(utf8_run("\xe2\x82", 0).length, 2U);
    EXPECT_FALSE(utf8_run("\xe2\x82", 0).complete);
    EXPECT_TRUE(utf8_run("\xe2\x82\xac", 0).complete);
}

}  // namespace

}  // namespace tolvenar
