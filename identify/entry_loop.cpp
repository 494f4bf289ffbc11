#include "identify/entry_loop.hpp"

#include <string_view>

#include "console/console_state.hpp"
#include "console/failure.hpp"
#include "console/line_input.hpp"
#include "console/numeric_text.hpp"
#include "console/program_end.hpp"
#include "identify/identification_screen.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// The prompt is the label of the transmit frequency, so the entry stands where the result will.
constexpr std::string_view prompt = "Transmit Frequency: ";
constexpr auto prepared_prompt = prepared_write_text<prompt.size()>(prompt);
static_assert(prepared_prompt.usable);
constexpr std::string_view refusal = "Invalid Data. Press <ENTER>";

// Flags of read_line: the bit of value 2 clear, so a line end follows ENTER.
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

void run_entry_loop(ConsoleState& console) {
    IdentificationState state;
    for (;;) {
        draw_identification_screen(console, state);
        write_prepared(console, prepared_prompt);
        read_entry(console, state);
        if (state.entry_text.length == 0) end_program(console);
        if (!accept_entry(console, state)) {
            write_text(console, refusal);
            read_entry(console, state);
            reset_identification_state(state);
        }
    }
}

}  // namespace tolvenar
