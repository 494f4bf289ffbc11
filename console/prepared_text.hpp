#pragma once
// Fixed texts made ready for the console's writer ahead of the run, most usefully while
// compiling: the bytes redirected standard output takes for them, so that a run writes them there
// as they are, without looking at them, and the fit rule's length and the column after them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvenar {

/// A text as redirected output takes it, each line end (13) as CR LF, and what writing it
/// needs: write_prepared is fit_on_line(fit_length), then put_chars of the text. Its only bytes
/// below 14 are line ends. Made with prepared_text and append_prepared.
template <std::size_t Capacity>
struct PreparedText {
    std::uint16_t fit_length = 0;   ///< the length the fit rule is taken for
    bool usable = true;             ///< holds no byte below 14 but line ends, and fitted in
    std::uint8_t column_after = 0;  ///< the redirected column after it; 0: on by its length
    std::uint16_t length = 0;       ///< bytes in `bytes`
    std::uint16_t text_length = 0;  ///< bytes of the text: `length` less one for each line end
    char bytes[Capacity] = {};      ///< the text as redirected output takes it
};

/// An empty prepared text whose write takes the fit rule for `fit_length` first.
template <std::size_t Capacity>
constexpr PreparedText<Capacity> prepared_text(std::size_t fit_length) {
    PreparedText<Capacity> prepared;
    prepared.fit_length = static_cast<std::uint16_t>(fit_length < 0xFFFF ? fit_length : 0xFFFF);
    return prepared;
}

/// Appends the text's bytes, as put_chars would write them after what it holds.
template <std::size_t Capacity>
constexpr void append_prepared(PreparedText<Capacity>& prepared, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        const std::size_t room = byte == 13 ? 2 : 1;
        if (Capacity - prepared.length < room || (byte < 14 && byte != 13)) {
            prepared.usable = false;
            return;
        }
        ++prepared.text_length;
        if (byte == 13) {
            prepared.bytes[prepared.length++] = '\r';
            prepared.bytes[prepared.length++] = '\n';
            prepared.column_after = 1;
        } else {
            prepared.bytes[prepared.length++] = c;
            if (prepared.column_after != 0 && prepared.column_after < 255) ++prepared.column_after;
        }
    }
}

/// The text of write_text: the fit rule for its length, then its bytes.
template <std::size_t Capacity>
constexpr PreparedText<Capacity> prepared_write_text(std::string_view text) {
    PreparedText<Capacity> prepared = prepared_text<Capacity>(text.size());
    append_prepared(prepared, text);
    return prepared;
}

/// The text of write_line: the fit rule for its length, then its bytes and the line end.
template <std::size_t Capacity>
constexpr PreparedText<Capacity> prepared_write_line(std::string_view text) {
    PreparedText<Capacity> prepared = prepared_write_text<Capacity>(text);
    append_prepared(prepared, "\r");
    return prepared;
}

}  // namespace tolvenar
