#include <cmath>

#include "identify/identification_state.hpp"

namespace tolvenar {

void reset_identification_state(IdentificationState& state) { state = IdentificationState{}; }

namespace {

// Doubles from here on round to infinity when stored as a single: the largest single plus half of
// its last unit (2^128 - 2^104), which itself rounds to even, that is, up.
constexpr double single_overflow_threshold = 3.4028235677973366E38;

// Both bounds are compared as singles: every text that rounds to the lowest single counts.
bool within_limits(float transmit_frequency) {
    return transmit_frequency >= lowest_transmit_frequency &&
           transmit_frequency <= highest_transmit_frequency;
}

}  // namespace

EntryVerdict take_entry_value(IdentificationState& state, double value) {
    if (std::fabs(value) >= single_overflow_threshold) return EntryVerdict::store_overflow;
    state.transmit_frequency = static_cast<float>(value);
    if (!within_limits(state.transmit_frequency)) return EntryVerdict::refused;
    return identify_channel(state) ? EntryVerdict::identified : EntryVerdict::refused;
}

EntryVerdict value_verdict(double value, std::size_t& global_number) {
    if (std::fabs(value) >= single_overflow_threshold) return EntryVerdict::store_overflow;
    const auto transmit_frequency = static_cast<float>(value);
    if (!within_limits(transmit_frequency)) return EntryVerdict::refused;
    // identify_channel places exactly the whole numbers 1 to 666.
    const float g = raster_global_number(transmit_frequency);
    if (!(g >= 1.0F && g <= highest_global_number)) return EntryVerdict::refused;
    global_number = static_cast<std::size_t>(g);
    return EntryVerdict::identified;
}

}  // namespace tolvenar
