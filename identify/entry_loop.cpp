#include <cmath>
#include <string_view>

#include "console/console_state.hpp"
#include "console/failure.hpp"
#include "console/line_input.hpp"
#include "console/numeric_text.hpp"
#include "identify/identification_state.hpp"

namespace {

// The prompt is the label of the transmit frequency, so the entry stands where the result will.
constexpr std::string_view prompt = "Transmit Frequency: ";
constexpr std::string_view refusal = "Invalid Data. Press <ENTER>";

// Flags of read_line: bit 2 clear, so a line end follows ENTER.
constexpr std::uint16_t end_line_after_enter = 1;

void read_entry(ConsoleState& console, IdentificationState& state) {
    read_line(console, "", state.entry_text, 0, end_line_after_enter);
}

bool accept_entry(ConsoleState& console, IdentificationState& state) {
    const double value = numeric_value(console, text_view(state.entry_text));
    const EntryVerdict verdict = take_entry_value(state, value);
    if (verdict == EntryVerdict::store_overflow) {
        raise_failure(console, FailureNumber::overflow, FailurePlace::entry_store);
    }
    return verdict == EntryVerdict::identified;
}

}  // namespace

EntryVerdict take_entry_value(IdentificationState& state, double value) {
    // Doubles from here on round to infinity when stored as a single: the largest single plus half
    // of its last unit (2^128 - 2^104), which itself rounds to even, that is, up.
    constexpr double single_overflow_threshold = 3.4028235677973366E38;
    if (std::fabs(value) >= single_overflow_threshold) return EntryVerdict::store_overflow;
    state.transmit_frequency = static_cast<float>(value);
    // Both bounds are compared as singles: every text that rounds to the lowest single counts.
    if (state.transmit_frequency < lowest_transmit_frequency ||
        state.transmit_frequency > highest_transmit_frequency) {
        return EntryVerdict::refused;
    }
    return identify_channel(state) ? EntryVerdict::identified : EntryVerdict::refused;
}

void run_entry_loop(ConsoleState& console) {
    IdentificationState state;
    for (;;) {
        draw_identification_screen(console, state);
        write_text(console, prompt);
        read_entry(console, state);
        if (state.entry_text.length == 0) end_program(console);
        if (!accept_entry(console, state)) {
            write_text(console, refusal);
            read_entry(console, state);
            reset_identification_state(state);
        }
    }
}
