#include <cmath>

#include "identify/identification_state.hpp"

namespace {

// Walks band A from band_a_first downwards. False when the numbers run out below 1; the
// counters then stand where the search stopped.
bool search_band_a(IdentificationState& state) {
    state.search_number = state.band_a_first;
    for (state.channel_number = 1.0F; state.channel_number <= channel_count; state.channel_number += 1.0F) {
        for (state.cell_number = 1.0F; state.cell_number <= cell_count; state.cell_number += 1.0F) {
            if (state.search_number < 1.0F) return false;
            if (state.global_number == state.search_number) {
                assign_text(state.cellular_band, "A");
                return true;
            }
            state.search_number -= 1.0F;
        }
    }
    return false;
}

// Walks band B from band_b_first upwards, the counters starting again from 1. False past 666.
bool search_band_b(IdentificationState& state) {
    state.search_number = state.band_b_first;
    for (state.channel_number = 1.0F; state.channel_number <= channel_count; state.channel_number += 1.0F) {
        for (state.cell_number = 1.0F; state.cell_number <= cell_count; state.cell_number += 1.0F) {
            if (state.search_number > highest_global_number) return false;
            if (state.global_number == state.search_number) {
                assign_text(state.cellular_band, "B");
                return true;
            }
            state.search_number += 1.0F;
        }
    }
    return false;
}

}  // namespace

void reset_identification_state(IdentificationState& state) { state = IdentificationState{}; }

bool identify_channel(IdentificationState& state) {
    // The quotient must be taken in double: in single precision some accepted frequencies land
    // on the neighbouring channel. nearbyint rounds to nearest, ties to even.
    const double q = (static_cast<double>(state.transmit_frequency) - static_cast<double>(raster_origin)) /
                     static_cast<double>(channel_spacing);
    state.global_number = static_cast<float>(std::nearbyint(q));
    state.transmit_frequency =
        static_cast<float>(static_cast<double>(state.global_number) * static_cast<double>(channel_spacing) +
                           static_cast<double>(raster_origin));
    state.band_a_first = 333.0F;
    state.band_b_first = 334.0F;

    // The counters are the record's own fields and keep their values at the match: the screen
    // shows them. Band A counts down from 333, band B up from 334, each in rows of 21 cells.
    if (search_band_a(state)) return true;
    return search_band_b(state);
}

void update_receive_frequency(IdentificationState& state) {
    if (state.transmit_frequency >= lowest_transmit_frequency) {
        state.receive_frequency = static_cast<float>(static_cast<double>(state.transmit_frequency) -
                                                     static_cast<double>(receive_offset));
    }
}
