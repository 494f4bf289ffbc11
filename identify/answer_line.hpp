#pragma once
// The answer line: the identification record as one line of tab-separated fields, for scripts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identify/identification_state.hpp"

namespace tolvenar {

/// The first line of a run of answer lines: the names of their fields.
inline constexpr std::string_view answer_header =
    "frequency\tband\ttransmit\treceive\tglobal\tcell\tchannel\n";

/// What became of one entry of an answer line.
enum class AnswerKind : std::uint8_t {
    identified,     ///< the channel's fields follow the entry
    refused,        ///< "invalid" follows the entry
    overflow,       ///< the conversion or the store overflowed: "Overflow"
    type_mismatch,  ///< a type mark the number does not fit: "Type mismatch"
};

/// The room that the text after the entry on an answer line needs: a tab, the band, the texts of
/// the five numbers through pictures that they always fit, the tabs between and the line end, 29
/// characters, and up to eight more that the writing of the last number may pass over.
inline constexpr std::size_t max_answer_tail = 40;

/// The room that a line of the band plan needs: the frequency's text of seven characters, one
/// that its writing may pass over, and the rest as after an entry.
inline constexpr std::size_t max_plan_line = max_answer_tail + 8;

/// The end of an answer line, after its entry.
struct AnswerTail {
    AnswerKind kind = AnswerKind::identified;
    std::size_t length = 0;  ///< characters of the line written after the entry
};

/// Answers one entry as the entry loop would take it when typed, with the same conversion, store,
/// limits and identification, without a console: writes the tab, the fields or the failure and
/// the line feed to `out`, which has room for max_answer_tail characters.
AnswerTail answer_entry(IdentificationState& state, std::string_view entry, char* out);
/// The fields of the identified record after its entry, as answer_entry writes them.
std::size_t write_identified_fields(IdentificationState& state, char* out);
/// The line of the band plan for a global number from 1 to 666: its raster frequency through the
/// frequency picture, without blanks, in place of an entry, then its fields as answer_entry writes
/// them. `out` has room for max_plan_line characters.
std::size_t write_plan_line(IdentificationState& state, float global_number, char* out);

}  // namespace tolvenar
