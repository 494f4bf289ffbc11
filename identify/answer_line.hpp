#pragma once
// The answer line: the identification record seen a second way, for scripts. Every entry gives
// one row, and every row has the same columns, as tab-separated text after a header or as a JSON
// object a line: the entry's text (escaped so that it cannot break the row or reach a terminal as
// control), a status word a script can test, and the channel's six fields when there is one, from
// the same conversion, limits and identification as the screen.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/platform/text_primitives.hpp"
#include "identify/band_plan.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

/// How the rows are written.
enum class AnswerFormat : std::uint8_t {
    tab_separated,  ///< after a header, tab-separated fields ended by LF
    json_lines,     ///< one JSON object ended by LF, no header
};

/// What became of an entry: the row's status.
enum class AnswerStatus : std::uint8_t {
    ok,             ///< identified: the channel's fields follow
    out_of_range,   ///< a number outside the band plan: below or above the limits, or global number 667
    not_a_number,   ///< the text is not wholly a number
    overflow,       ///< a number too large to convert or to store
    type_mismatch,  ///< a % or & mark the number does not fit
    empty,          ///< no text at all
};

/// The word of a status as a row shows it: "ok", "out-of-range", "not-a-number", "overflow",
/// "type-mismatch" or "empty".
std::string_view status_word(AnswerStatus status) noexcept;

/// The header of the tab-separated form: the names of the columns.
inline constexpr std::string_view answer_header =
    "frequency\tstatus\tband\ttransmit\treceive\tglobal\tcell\tchannel\n";

/// The answer to one entry.
struct EntryAnswer {
    AnswerStatus status = AnswerStatus::empty;
    const PlanChannel* channel = nullptr;  ///< the channel of the band plan, when the status is ok
};

/// Answers an entry as the entry loop would take it when typed, with the same conversion, store,
/// limits and identification, and without a console or a record: a row depends on its entry alone. A text is
/// a number only when the conversion reads all of it, blanks around it aside, and no blank stands inside it
/// (the screen reads "880 5" as 8805; a script means no number by it). As a typed line, the conversion sees
/// the entry's first 255 characters: an entry whose number goes on beyond them is not a number.
EntryAnswer answer_entry(std::string_view entry);
/// The same for an entry known by its first 255 characters (or fewer, when that is all of it)
/// and whether the characters after them are all blanks, as a reader in pieces knows it.
EntryAnswer answer_entry_beginning(std::string_view beginning, bool blanks_after);

/// A text of the global-number form read: one global number, or a range "N-M" of them, each
/// written as decimal digits, blanks around them aside. A text longer than a typed line holds
/// (255 characters) is not one.
struct GlobalNumbers {
    AnswerStatus status = AnswerStatus::empty;  ///< ok, out_of_range, not_a_number or empty
    int first = 0;                              ///< the first number, 1 to 666 when ok
    int last = 0;  ///< the last, 1 to 666 when ok; below the first for a range that counts down
};
GlobalNumbers read_global_numbers(std::string_view text) noexcept;

/// The most characters that escaping takes for one character of an entry's text ("\xHH" in the
/// tab-separated form, "\ufffd" in JSON).
inline constexpr std::size_t max_escaped_per_character = 6;

/// The most characters of a row's opening.
inline constexpr std::size_t max_row_opening = 16;

/// What a row begins with, before the entry's text: nothing, or the JSON object's opening.
std::string_view row_opening(AnswerFormat format) noexcept;

/// Writes the entry's text as the first field of a row, to `out`, which has room for
/// max_escaped_per_character characters for each of the text's. Tab-separated, a tab, LF, CR and
/// backslash are written as \t, \n, \r and \\, and every other byte below 32, 127, and each byte
/// that is not part of a well-formed UTF-8 character or belongs to one of the C1 controls
/// (U+0080 to U+009F), as \xHH with two lower-case hexadecimal digits. In JSON the string's own
/// escapes serve, C1 controls and 127 are written as \u00HH, and bytes that are not a
/// well-formed UTF-8 character as \ufffd, one for each run that could begin one (as UTF-8
/// decoders commonly replace them). Returns the characters written.
std::size_t write_escaped_text(AnswerFormat format, std::string_view text, char* out) noexcept;

/// How much of a text can be escaped before the rest of it is known: all of it but a UTF-8
/// character begun at its end and not yet complete (at most three bytes). A text escaped piece by
/// piece, each piece cut there and the cut bytes put before the next, is escaped as a whole.
std::size_t whole_characters(std::string_view text) noexcept;

/// The room that the end of a row needs, after the entry's text: the status and the six fields
/// with their separators or names, and the line end; the longest, the JSON end of an identified
/// row, is 101 characters.
inline constexpr std::size_t max_row_end = 101;

static_assert(plan_json_row_end_capacity <= max_row_end && plan_tab_row_end_capacity <= max_row_end);

/// The end of an identified channel's row in one form, as the band plan keeps it (made while
/// compiling): the status, the channel's texts without their leading blanks and the line end.
template <std::size_t Capacity>
constexpr PlanRowEnd<Capacity> channel_row_end(AnswerFormat format, const PlanChannel& c) {
    PlanRowEnd<Capacity> row;
    const auto add = [&row](std::string_view text) {
        for (const char ch : text) {
            if (row.length == Capacity) {
                row.fits = false;
                return;
            }
            row.bytes[row.length++] = ch;
        }
    };
    const bool json = format == AnswerFormat::json_lines;
    add(json ? "\",\"status\":\"ok\",\"band\":\"" : "\tok\t");
    add(bare_text(c.cellular_band));
    add(json ? "\",\"transmit\":" : "\t");
    add(bare_text(c.transmit_text));
    add(json ? ",\"receive\":" : "\t");
    add(bare_text(c.receive_text));
    add(json ? ",\"global\":" : "\t");
    add(bare_text(c.global_text));
    add(json ? ",\"cell\":" : "\t");
    add(bare_text(c.cell_text));
    add(json ? ",\"channel\":" : "\t");
    add(bare_text(c.channel_text));
    add(json ? "}\n" : "\n");
    return row;
}

/// Writes the end of a row after its entry's text: the status, the channel's fields when the
/// status is ok (empty fields, or none in JSON, otherwise) and the line end, to `out`, which has
/// room for max_row_end characters. Returns the characters written.
std::size_t write_row_end(AnswerFormat format, const EntryAnswer& answer, char* out) noexcept;

/// Writes a whole row, its opening, the entry's text escaped and its end, to `out`, which has room
/// for max_row_opening characters, max_escaped_per_character for each of the text's and
/// max_row_end: the bytes of the three written one after the other. Returns the characters written.
std::size_t write_whole_row(AnswerFormat format, std::string_view text, const EntryAnswer& answer,
                            char* out) noexcept;

}  // namespace tolvenar
