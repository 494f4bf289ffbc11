#pragma once
// The record of values kept from one entry to the next, and the arithmetic that places a
// transmit frequency on the channel raster and in its band's table.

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
bool identify_channel(IdentificationState& state);
/// Derives the receive frequency from an identified transmit frequency.
void update_receive_frequency(IdentificationState& state);
/// The single nearest the raster frequency of a global number, as identify_channel stores it.
float raster_frequency(float global_number);
/// An entry's value as the entry loop takes it: stored as the transmit frequency, rounded to a
/// single, tested against the limits as singles, and identified.
EntryVerdict take_entry_value(IdentificationState& state, double value);

}  // namespace tolvenar
