#include <cmath>

#include "identify/identification_state.hpp"

namespace tolvenar {

void reset_identification_state(IdentificationState& state) { state = IdentificationState{}; }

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

}  // namespace tolvenar
