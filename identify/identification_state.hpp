#pragma once
// The record of values kept from one entry to the next, and the arithmetic that places a
// transmit frequency on the channel raster and in its band's table.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text.hpp"

namespace tolvenar {

/// Every value the program keeps between two passes of the entry loop. Numbers are single
/// precision, also the whole ones, because that is what they are stored as and shown from.
struct IdentificationState {
    Text entry_text;               ///< the last line typed
    float transmit_frequency = 0;  ///< MHz: the typed value, then moved onto the raster
    float global_number = 0;       ///< channel 1..666 on the 30 kHz raster
    float band_a_first = 0;        ///< first number searched in band A (333)
    float band_b_first = 0;        ///< first number searched in band B (334)
    float search_number = 0;       ///< running number of the band search, as the search left it
    Text cellular_band;            ///< "A" or "B"
    float cell_number = 0;         ///< inner search counter at the match, 1..21
    float channel_number = 0;      ///< outer search counter at the match, 1..16
    float receive_frequency = 0;   ///< MHz, 45 below the transmit frequency
};

/// Lower bound of an acceptable entry, inclusive: the single nearest 870.03.
inline constexpr float lowest_transmit_frequency = 870.03F;
/// Upper bound of an acceptable entry, inclusive.
inline constexpr float highest_transmit_frequency = 890.0F;

inline constexpr float raster_origin = 870.0F;   ///< frequency of global number 0
inline constexpr float channel_spacing = 0.03F;  ///< raster step in MHz (0.029999999329447746)
inline constexpr float highest_global_number = 666.0F;
inline constexpr float cell_count = 21.0F;      ///< cells in one row of a band's table
inline constexpr float channel_count = 16.0F;   ///< rows of a band's table
inline constexpr float receive_offset = 45.0F;  ///< transmit minus receive frequency

/// The pictures the values are shown through, on the screen and in answer lines.
inline constexpr std::string_view frequency_picture = "###.###";
inline constexpr std::string_view global_number_picture = "###";
inline constexpr std::string_view table_picture = "##";  ///< cell and channel numbers

/// What became of an entry's value.
enum class EntryVerdict : std::uint8_t {
    identified,      ///< within the limits and on the band plan: the record holds its channel
    refused,         ///< below or above the limits, or global number 667
    store_overflow,  ///< too large for a single; nothing was stored
};

/// Every number to 0 and every text to empty.
void reset_identification_state(IdentificationState& state);
/// Places the accepted transmit frequency on the raster and in its band's table. Returns false
/// when the entry is invalid (global number 667); the fields then hold what the search left.
constexpr bool identify_channel(IdentificationState& state);
/// The nearest global number on the raster to a transmit frequency, as identify_channel finds it:
/// a channel of the plan when it is 1 to 666.
constexpr float raster_global_number(float transmit_frequency);
/// An entry's value taken as take_entry_value takes it, without a record: its verdict and, when
/// identified, the global number of its channel of the plan.
EntryVerdict value_verdict(double value, std::size_t& global_number);
/// Derives the receive frequency from an identified transmit frequency.
constexpr void update_receive_frequency(IdentificationState& state);
/// The single nearest the raster frequency of a global number, as identify_channel stores it.
constexpr float raster_frequency(float global_number);
/// An entry's value as the entry loop takes it: stored as the transmit frequency, rounded to a
/// single, tested against the limits as singles, and identified.
EntryVerdict take_entry_value(IdentificationState& state, double value);

// ---- Definitions: constexpr, so that the band plan is made while compiling ----------------------

namespace detail {

constexpr float band_a_start = 333.0F;
constexpr float band_b_start = 334.0F;

// The integer nearest to q, ties to even, with the sign of q, as nearbyint gives it: the sum of
// |q| and 2^52 is rounded to a whole number, and every |q| from 2^52 on is whole already.
constexpr double nearest_integer(double q) noexcept {
    constexpr double two_to_52 = 4503599627370496.0;
    const bool negative = std::bit_cast<std::uint64_t>(q) >> 63 != 0;
    const double magnitude = negative ? -q : q;
    if (!(magnitude < two_to_52)) return q;  // whole already, or not a number
    const double rounded = (magnitude + two_to_52) - two_to_52;
    return negative ? -rounded : rounded;
}

// The band search walks band A from 333 down to 1 and then band B from 334 up to 666, each in
// rows of 21 cells, with the record's own fields as its counters. Its result has a closed form:
// the k-th number searched (from 0) stands in row k div 21 + 1, cell k mod 21 + 1. A number the
// search never meets leaves the counters where band B runs out: its 334th number, 667.
constexpr void place_in_table(IdentificationState& state, float first_searched, float k) {
    state.search_number = first_searched;
    // k is never negative, so the truncation is the floor.
    state.channel_number = static_cast<float>(static_cast<int>(k / cell_count)) + 1.0F;
    state.cell_number = k - (state.channel_number - 1.0F) * cell_count + 1.0F;
}

}  // namespace detail

constexpr bool identify_channel(IdentificationState& state) {
    state.global_number = raster_global_number(state.transmit_frequency);
    state.transmit_frequency = raster_frequency(state.global_number);
    state.band_a_first = detail::band_a_start;
    state.band_b_first = detail::band_b_start;

    const float g = state.global_number;
    if (g >= 1.0F && g <= detail::band_a_start) {
        detail::place_in_table(state, g, detail::band_a_start - g);
        assign_text(state.cellular_band, "A");
        return true;
    }
    if (g >= detail::band_b_start && g <= highest_global_number) {
        detail::place_in_table(state, g, g - detail::band_b_start);
        assign_text(state.cellular_band, "B");
        return true;
    }
    detail::place_in_table(state, highest_global_number + 1.0F,
                           highest_global_number + 1.0F - detail::band_b_start);
    return false;
}

constexpr float raster_global_number(float transmit_frequency) {
    // The quotient must be taken in double: in single precision some accepted frequencies land
    // on the neighbouring channel.
    const double q = (static_cast<double>(transmit_frequency) - static_cast<double>(raster_origin)) /
                     static_cast<double>(channel_spacing);
    return static_cast<float>(detail::nearest_integer(q));
}

constexpr float raster_frequency(float global_number) {
    return static_cast<float>(static_cast<double>(global_number) * static_cast<double>(channel_spacing) +
                              static_cast<double>(raster_origin));
}

constexpr void update_receive_frequency(IdentificationState& state) {
    if (state.transmit_frequency >= lowest_transmit_frequency) {
        state.receive_frequency = static_cast<float>(static_cast<double>(state.transmit_frequency) -
                                                     static_cast<double>(receive_offset));
    }
}

}  // namespace tolvenar
