// The answer line: the identification record seen a second way, for scripts. One line of
// tab-separated fields per entry, from the same conversion, limits and identification as the
// screen, and the same texts of numbers without the blanks that line them up on the screen.

#include <cstring>
#include <string_view>

#include "console/failure.hpp"
#include "console/numeric/numeric_conversion.hpp"
#include "console/numeric/picture_format.hpp"
#include "identify/answer_line.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// The fields are found once: the pictures never change.
const PictureField frequency_field = locate_picture_field(frequency_picture).field;
const PictureField global_number_field = locate_picture_field(global_number_picture).field;
const PictureField table_field = locate_picture_field(table_picture).field;

char* put(char* out, std::string_view text) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A tab, then the value's text through the field without its leading blanks.
char* put_number(char* out, float value, PictureField field) noexcept {
    const FieldText text = format_through_picture(value, field);
    std::size_t first = 0;
    while (first < text.length && text.bytes[first] == ' ') ++first;
    *out++ = '\t';
    const std::size_t length = text.length - first;
    // The record's values fit their pictures, none wider than eight: a copy of a fixed eight bytes
    // costs less than one of the length. The bytes past the text are overwritten next.
    if (length <= 8 && first + 8 <= sizeof text.bytes) {
        std::memcpy(out, text.bytes + first, 8);
    } else {
        std::memcpy(out, text.bytes + first, length);
    }
    return out + length;
}

AnswerTail failure_tail(AnswerKind kind, std::string_view text, char* out) noexcept {
    char* end = put(out, "\t");
    end = put(end, text);
    *end++ = '\n';
    return {kind, static_cast<std::size_t>(end - out)};
}

}  // namespace

std::size_t write_identified_fields(IdentificationState& state, char* out) {
    update_receive_frequency(state);
    char* end = out;
    *end++ = '\t';
    end = put(end, text_view(state.cellular_band));
    end = put_number(end, state.transmit_frequency, frequency_field);
    end = put_number(end, state.receive_frequency, frequency_field);
    end = put_number(end, state.global_number, global_number_field);
    end = put_number(end, state.cell_number, table_field);
    end = put_number(end, state.channel_number, table_field);
    *end++ = '\n';
    return static_cast<std::size_t>(end - out);
}

AnswerTail answer_entry(IdentificationState& state, std::string_view entry, char* out) {
    const std::size_t seen = entry.size() < text_capacity ? entry.size() : text_capacity;
    const NumericConversion converted = convert_numeric_text({entry.data(), seen});
    switch (converted.failure) {
        case NumericFailure::none:
            break;
        case NumericFailure::overflow:
            return failure_tail(AnswerKind::overflow, failure_message(FailureNumber::overflow), out);
        case NumericFailure::type_mismatch:
            return failure_tail(AnswerKind::type_mismatch, failure_message(FailureNumber::type_mismatch),
                                out);
    }
    switch (take_entry_value(state, converted.value)) {
        case EntryVerdict::identified:
            break;
        case EntryVerdict::store_overflow:
            return failure_tail(AnswerKind::overflow, failure_message(FailureNumber::overflow), out);
        case EntryVerdict::refused:
            // As after a refusal on the screen, nothing of the entry stays in the record.
            reset_identification_state(state);
            return failure_tail(AnswerKind::refused, "invalid", out);
    }
    return {AnswerKind::identified, write_identified_fields(state, out)};
}

std::size_t write_plan_line(IdentificationState& state, float global_number, char* out) {
    // The same identification as an entry's, from the raster frequency, which identifies as its
    // own global number.
    state.transmit_frequency = raster_frequency(global_number);
    identify_channel(state);
    // The number's text begins with a tab that the entry's place does not take.
    char* const end = put_number(out, state.transmit_frequency, frequency_field);
    const auto frequency_length = static_cast<std::size_t>(end - out) - 1;
    std::memmove(out, out + 1, frequency_length);
    return frequency_length + write_identified_fields(state, out + frequency_length);
}

}  // namespace tolvenar
