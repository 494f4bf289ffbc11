#include "identify/answer_line.hpp"

#include <cstring>
#include <iterator>
#include <string_view>

#include "console/numeric/numeric_conversion.hpp"
#include "console/platform/text_primitives.hpp"
#include "identify/band_plan.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// In the order of AnswerStatus.
constexpr std::string_view status_words[] = {"ok",       "out-of-range",  "not-a-number",
                                             "overflow", "type-mismatch", "empty"};
static_assert(std::size(status_words) == static_cast<std::size_t>(AnswerStatus::empty) + 1);

// The end of a tab-separated row without a channel, for each status but ok: the status and six
// empty fields.
constexpr std::string_view tab_separated_refusals[] = {
    "",
    "\tout-of-range\t\t\t\t\t\t\n",
    "\tnot-a-number\t\t\t\t\t\t\n",
    "\toverflow\t\t\t\t\t\t\n",
    "\ttype-mismatch\t\t\t\t\t\t\n",
    "\tempty\t\t\t\t\t\t\n",
};
static_assert(std::size(tab_separated_refusals) == std::size(status_words));

constexpr char hexadecimal_digits[] = "0123456789abcdef";

char* put_hex_byte(char* out, std::string_view prefix, unsigned char byte) noexcept {
    out = put(out, prefix);
    *out++ = hexadecimal_digits[byte >> 4];
    *out++ = hexadecimal_digits[byte & 15];
    return out;
}

// U+0080 to U+009F: C2 80 to C2 9F.
bool is_c1_control(std::string_view text, std::size_t at) noexcept {
    return static_cast<unsigned char>(text[at]) == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

// The bytes that stand for themselves in a row's first field, in each form: the printable ASCII
// characters but for the backslash, and in JSON the quote. Most entries are nothing else.
struct PlainBytes {
    bool plain[256];
};
constexpr PlainBytes plain_bytes(bool json) noexcept {
    PlainBytes bytes{};
    for (int c = 0x20; c < 0x7F; ++c) bytes.plain[c] = c != '\\' && !(json && c == '"');
    return bytes;
}
constexpr PlainBytes plain_in_tab_separated = plain_bytes(false);
constexpr PlainBytes plain_in_json = plain_bytes(true);

// The length of the text's beginning that is plain, copied to `out`. Entries are short: a copy as
// the bytes are looked at costs less than a call of memcpy after.
std::size_t copy_plain(const PlainBytes& bytes, std::string_view text, char* out) noexcept {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!bytes.plain[static_cast<unsigned char>(c)]) break;
        out[i] = c;
    }
    return i;
}

std::size_t escape_tab_separated(std::string_view text, char* const out) noexcept {
    const std::size_t plain = copy_plain(plain_in_tab_separated, text, out);
    if (plain == text.size()) return plain;
    char* end = out + plain;
    for (std::size_t i = plain; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            *end++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == '\\') {
            *end++ = '\\';
            *end++ = c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
            ++i;
            continue;
        }
        if (c < 0x80) {
            end = put_hex_byte(end, "\\x", c);
            ++i;
            continue;
        }
        const Utf8Run run = utf8_run(text, i);
        if (run.complete && !is_c1_control(text, i)) {
            end = put(end, slice(text, i, run.length));
        } else {
            // A C1 control, or bytes of no character: each byte on its own, so that undoing the
            // escapes gives the bytes back.
            for (std::size_t k = 0; k < run.length; ++k) {
                end = put_hex_byte(end, "\\x", static_cast<unsigned char>(text[i + k]));
            }
        }
        i += run.length;
    }
    return static_cast<std::size_t>(end - out);
}

std::size_t escape_json(std::string_view text, char* const out) noexcept {
    const std::size_t plain = copy_plain(plain_in_json, text, out);
    if (plain == text.size()) return plain;
    char* end = out + plain;
    for (std::size_t i = plain; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            *end++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == '\\' || c == '"' || c == '\b' || c == '\f') {
            *end++ = '\\';
            *end++ = c == '\t'   ? 't'
                     : c == '\n' ? 'n'
                     : c == '\r' ? 'r'
                     : c == '\b' ? 'b'
                     : c == '\f' ? 'f'
                                 : static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            end = put_hex_byte(end, "\\u00", c);
            ++i;
            continue;
        }
        const Utf8Run run = utf8_run(text, i);
        if (!run.complete) {
            // Not text: a JSON string holds characters only. One replacement for each run that
            // could have begun a character, as UTF-8 decoders commonly replace.
            end = put(end, "\\ufffd");
        } else if (is_c1_control(text, i)) {
            end = put_hex_byte(end, "\\u00", static_cast<unsigned char>(text[i + 1]));
        } else {
            end = put(end, slice(text, i, run.length));
        }
        i += run.length;
    }
    return static_cast<std::size_t>(end - out);
}

constexpr std::string_view json_opening = "{\"frequency\":\"";
static_assert(json_opening.size() <= max_row_opening);
// The opening with room to its full size, for a copy of a known size.
struct PaddedOpening {
    char bytes[max_row_opening];
};
constexpr PaddedOpening padded_opening(std::string_view opening) noexcept {
    PaddedOpening padded{};
    for (std::size_t i = 0; i < opening.size(); ++i) padded.bytes[i] = opening[i];
    return padded;
}
constexpr PaddedOpening padded_json_opening = padded_opening(json_opening);

// Reads "   123  " as 123: decimal digits with blanks around them. Saturates far above 666.
bool read_global_number(std::string_view text, int& number) noexcept {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t first_digit = i;
    number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (number < 100000) number = number * 10 + (text[i] - '0');
        ++i;
    }
    if (i == first_digit) return false;
    return only_blanks(slice(text, i));
}

// Whether the text is one number with only blanks around it, the conversion having read up to
// `end`: its characters but blanks stand together, and the conversion read them all. The
// conversion reads over blanks inside a decimal number, as a typed line must be read; a script
// that writes "880 5" means no number, and its row says so.
bool wholly_one_number(std::string_view text, std::size_t end) noexcept {
    if (end == 0) return false;
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    return end >= i && only_blanks(slice(text, i));
}

}  // namespace

std::string_view status_word(AnswerStatus status) noexcept {
    return status_words[static_cast<std::size_t>(status)];
}

EntryAnswer answer_entry(std::string_view entry) {
    if (entry.size() <= text_capacity) return answer_entry_beginning(entry, true);
    return answer_entry_beginning(slice(entry, 0, text_capacity), only_blanks(slice(entry, text_capacity)));
}

EntryAnswer answer_entry_beginning(std::string_view beginning, bool blanks_after) {
    EntryAnswer answer;
    if (beginning.empty()) return answer;
    // The common entry's shortcut reads no number with a blank inside, so only the rest of the
    // text is left to look at; any other text is looked at whole.
    NumericConversion converted;
    const bool common = convert_common_decimal(beginning, converted);
    if (!common) converted = convert_numeric_text_in_full(beginning);
    const bool number =
        common ? only_blanks(slice(beginning, converted.end)) : wholly_one_number(beginning, converted.end);
    if (!blanks_after || !number) {
        answer.status = AnswerStatus::not_a_number;
        return answer;
    }
    switch (converted.failure) {
        case NumericFailure::none:
            break;
        case NumericFailure::overflow:
            answer.status = AnswerStatus::overflow;
            return answer;
        case NumericFailure::type_mismatch:
            answer.status = AnswerStatus::type_mismatch;
            return answer;
    }
    // The channel is looked up by the global number the value identifies as: an identified record
    // is that entry of the plan in every value, which the band plan's sweep over every accepted
    // single holds. Against filling a record and comparing it with the plan, 94 instructions an
    // entry fewer in `tolvenar -` (644 to 548, 15%).
    std::size_t global_number = 0;
    switch (value_verdict(converted.value, global_number)) {
        case EntryVerdict::identified:
            break;
        case EntryVerdict::store_overflow:
            answer.status = AnswerStatus::overflow;
            return answer;
        case EntryVerdict::refused:
            answer.status = AnswerStatus::out_of_range;
            return answer;
    }
    answer.status = AnswerStatus::ok;
    answer.channel = &band_plan.channels[global_number];
    return answer;
}

GlobalNumbers read_global_numbers(std::string_view text) noexcept {
    GlobalNumbers numbers;
    if (text.empty()) return numbers;
    if (text.size() > text_capacity) {
        numbers.status = AnswerStatus::not_a_number;
        return numbers;
    }
    const std::size_t dash = text.find('-');
    const bool read = dash == std::string_view::npos
                          ? read_global_number(text, numbers.first)
                          : read_global_number(slice(text, 0, dash), numbers.first) &&
                                read_global_number(slice(text, dash + 1), numbers.last);
    if (!read) {
        numbers.status = AnswerStatus::not_a_number;
        return numbers;
    }
    if (dash == std::string_view::npos) numbers.last = numbers.first;
    const int highest = static_cast<int>(highest_global_number);
    const bool in_range =
        numbers.first >= 1 && numbers.first <= highest && numbers.last >= 1 && numbers.last <= highest;
    numbers.status = in_range ? AnswerStatus::ok : AnswerStatus::out_of_range;
    return numbers;
}

std::size_t write_whole_row(AnswerFormat format, std::string_view text, const EntryAnswer& answer,
                            char* const out) noexcept {
    // One call for the row, its opening copied in one piece of a known size: 33 instructions an
    // entry fewer in `tolvenar -` (548 to 515, 6%; `--json -` 557 to 524) than the three parts
    // written by their calls.
    char* end = out;
    if (format == AnswerFormat::json_lines) {
        std::memcpy(end, padded_json_opening.bytes, sizeof padded_json_opening.bytes);
        end += json_opening.size();
    }
    // A text answered ok is wholly a number, blanks around it aside: printable ASCII with no
    // backslash or quote. With no blank at either end it needs no escape in either form, and is
    // copied as it is: `tolvenar -` takes 400 instructions an entry against 427, and 5.5% less
    // processor time (0.0325 s against 0.0344 s for 1,000,000 entries; `--json -` 2.4%).
    if (answer.status == AnswerStatus::ok && !text.empty() && !is_blank(text.front()) &&
        !is_blank(text.back())) {
        std::memcpy(end, text.data(), text.size());
        end += text.size();
    } else {
        end += format == AnswerFormat::json_lines ? escape_json(text, end) : escape_tab_separated(text, end);
    }
    return static_cast<std::size_t>(end - out) + write_row_end(format, answer, end);
}

std::string_view row_opening(AnswerFormat format) noexcept {
    // An empty text of its own, not a view of nothing: a copy from it must have somewhere to start.
    return format == AnswerFormat::json_lines ? json_opening : std::string_view("");
}

std::size_t write_escaped_text(AnswerFormat format, std::string_view text, char* out) noexcept {
    return format == AnswerFormat::json_lines ? escape_json(text, out) : escape_tab_separated(text, out);
}

std::size_t whole_characters(std::string_view text) noexcept {
    // The nearest byte that can begin a character decides: a run from it that the end of the text
    // cut short may still be completed.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const std::size_t at = size - back;
        const auto c = static_cast<unsigned char>(text[at]);
        if (is_utf8_continuation(c)) continue;
        if (utf8_lead(c).length < 2) return size;
        const Utf8Run run = utf8_run(text, at);
        return !run.complete && at + run.length == size ? at : size;
    }
    return size;
}

std::size_t write_row_end(AnswerFormat format, const EntryAnswer& answer, char* const out) noexcept {
    char* end = out;
    if (format == AnswerFormat::tab_separated) {
        if (answer.status != AnswerStatus::ok) {
            end = put(end, tab_separated_refusals[static_cast<std::size_t>(answer.status)]);
            return static_cast<std::size_t>(end - out);
        }
        // The whole capacity at once: a copy of a known size is a few moves, not a call.
        const PlanRowEnd<plan_tab_row_end_capacity>& row = answer.channel->tab_row_end;
        std::memcpy(out, row.bytes, sizeof row.bytes);
        return row.length;
    }
    if (answer.status != AnswerStatus::ok) {
        end = put(end, "\",\"status\":\"");
        end = put(end, status_word(answer.status));
        end = put(end, "\"}\n");
        return static_cast<std::size_t>(end - out);
    }
    const PlanRowEnd<plan_json_row_end_capacity>& row = answer.channel->json_row_end;
    std::memcpy(out, row.bytes, sizeof row.bytes);
    return row.length;
}

}  // namespace tolvenar
