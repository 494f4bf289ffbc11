#include <cmath>

#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

constexpr float band_a_start = 333.0F;
constexpr float band_b_start = 334.0F;

// The band search walks band A from 333 down to 1 and then band B from 334 up to 666, each in
// rows of 21 cells, with the record's own fields as its counters. Its result has a closed form:
// the k-th number searched (from 0) stands in row k div 21 + 1, cell k mod 21 + 1. A number the
// search never meets leaves the counters where band B runs out: its 334th number, 667.
void place_in_table(IdentificationState& state, float first_searched, float k) {
    state.search_number = first_searched;
    state.channel_number = std::floor(k / cell_count) + 1.0F;
    state.cell_number = k - (state.channel_number - 1.0F) * cell_count + 1.0F;
}

}  // namespace

void reset_identification_state(IdentificationState& state) { state = IdentificationState{}; }

bool identify_channel(IdentificationState& state) {
    // The quotient must be taken in double: in single precision some accepted frequencies land
    // on the neighbouring channel. nearbyint rounds to nearest, ties to even.
    const double q = (static_cast<double>(state.transmit_frequency) - static_cast<double>(raster_origin)) /
                     static_cast<double>(channel_spacing);
    state.global_number = static_cast<float>(std::nearbyint(q));
    state.transmit_frequency = raster_frequency(state.global_number);
    state.band_a_first = band_a_start;
    state.band_b_first = band_b_start;

    const float g = state.global_number;
    if (g >= 1.0F && g <= band_a_start) {
        place_in_table(state, g, band_a_start - g);
        assign_text(state.cellular_band, "A");
        return true;
    }
    if (g >= band_b_start && g <= highest_global_number) {
        place_in_table(state, g, g - band_b_start);
        assign_text(state.cellular_band, "B");
        return true;
    }
    place_in_table(state, highest_global_number + 1.0F, highest_global_number + 1.0F - band_b_start);
    return false;
}

float raster_frequency(float global_number) {
    return static_cast<float>(static_cast<double>(global_number) * static_cast<double>(channel_spacing) +
                              static_cast<double>(raster_origin));
}

void update_receive_frequency(IdentificationState& state) {
    if (state.transmit_frequency >= lowest_transmit_frequency) {
        state.receive_frequency = static_cast<float>(static_cast<double>(state.transmit_frequency) -
                                                     static_cast<double>(receive_offset));
    }
}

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
