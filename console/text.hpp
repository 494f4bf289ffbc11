#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvenar {

/// A length-counted string of 8-bit characters, empty by default, at most 255 of them.
/// Two texts are equal when they have the same length and the same bytes.
struct Text {
    std::uint8_t length = 0;        ///< number of characters in use
    std::array<char, 255> bytes{};  ///< the characters; only the first `length` count
};

inline constexpr std::size_t text_capacity = 255;

/// The characters of a text, without copying.
constexpr std::string_view text_view(const Text& text) noexcept { return {text.bytes.data(), text.length}; }

/// Replaces the contents of `text` with `from`, cut at 255 characters.
constexpr void assign_text(Text& text, std::string_view from) noexcept {
    const std::size_t n = from.size() < text_capacity ? from.size() : text_capacity;
    for (std::size_t i = 0; i < n; ++i) text.bytes[i] = from[i];
    text.length = static_cast<std::uint8_t>(n);
}

inline bool operator==(const Text& a, const Text& b) noexcept { return text_view(a) == text_view(b); }

}  // namespace tolvenar
