#pragma once
// The few rules of text that the layers share: what a blank is, what a well-formed UTF-8
// character is, and how a part of a text is taken or copied. The key decoder, the numeric
// conversion and the answer lines all read text by these rules, so they live in one pure header
// with nothing of the console or the platform in it, where each of them may include it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolvenar {

/// A part of a text, from `from` (at most its size) for at most `count` characters: substr
/// without its bounds check, whose exception would bring the C++ runtime into the program.
constexpr std::string_view slice(std::string_view text, std::size_t from,
                                 std::size_t count = std::string_view::npos) noexcept {
    const std::size_t left = text.size() - from;
    return {text.data() + from, count < left ? count : left};
}

/// Copies the text to `out`, which has room for it; returns the end of the copy.
inline char* put(char* out, std::string_view text) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

/// A blank: space, tab, LF or CR. A number may stand among blanks, and a decimal number is read
/// over them wherever they stand inside it.
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// A blank that the conversion skips before it looks for the '&' of a prefixed number: space,
/// tab or LF, but not CR. The entry syntax has it so, and every text must read as it always has:
/// after a CR the number is taken as decimal (whose reading then goes over the CR), so that
/// "\r&H10" holds no number while " &H10" is 16.
constexpr bool is_blank_before_number(char c) noexcept { return c == ' ' || c == '\t' || c == '\n'; }

/// Whether every character of the text is a blank (is_blank).
constexpr bool only_blanks(std::string_view text) noexcept {
    for (const char c : text) {
        if (!is_blank(c)) return false;
    }
    return true;
}

/// The bytes that continue a UTF-8 character: 80 to BF.
inline constexpr std::uint8_t utf8_continuation_low = 0x80;
inline constexpr std::uint8_t utf8_continuation_high = 0xBF;
constexpr bool is_utf8_continuation(unsigned char byte) noexcept {
    return byte >= utf8_continuation_low && byte <= utf8_continuation_high;
}

/// The UTF-8 character that a byte begins: its length in bytes, and the range of the byte that
/// follows it. The range depends on the first byte, which keeps out overlong forms, surrogates
/// and code points above U+10FFFF; every later byte lies in 80 to BF.
struct Utf8Lead {
    std::uint8_t length = 0;  ///< 1 to 4; 0 for a byte that begins no character (80 to C1, F5 to FF)
    std::uint8_t low = utf8_continuation_low;    ///< the lowest second byte
    std::uint8_t high = utf8_continuation_high;  ///< the highest second byte
};
constexpr Utf8Lead utf8_lead(unsigned char byte) noexcept {
    if (byte < 0x80) return {1};
    if (byte >= 0xC2 && byte <= 0xDF) return {2};
    if (byte >= 0xE0 && byte <= 0xEF) {
        return {3, byte == 0xE0 ? std::uint8_t{0xA0} : utf8_continuation_low,
                byte == 0xED ? std::uint8_t{0x9F} : utf8_continuation_high};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return {4, byte == 0xF0 ? std::uint8_t{0x90} : utf8_continuation_low,
                byte == 0xF4 ? std::uint8_t{0x8F} : utf8_continuation_high};
    }
    return {};
}

/// The bytes from `at` (before the text's end) that begin a UTF-8 character: all of a
/// well-formed one, or else the longest run that could begin one (at least the byte itself),
/// which stands for one character that is not there.
struct Utf8Run {
    std::size_t length = 1;
    bool complete = false;  ///< a well-formed character
};
constexpr Utf8Run utf8_run(std::string_view text, std::size_t at) noexcept {
    const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[at]));
    if (lead.length == 0) return {};
    unsigned char low = lead.low;
    unsigned char high = lead.high;
    Utf8Run run;
    while (run.length < lead.length && at + run.length < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + run.length]);
        if (next < low || next > high) return run;
        ++run.length;
        low = utf8_continuation_low;
        high = utf8_continuation_high;
    }
    run.complete = run.length == lead.length;
    return run;
}

}  // namespace tolvenar
