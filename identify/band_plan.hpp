#pragma once
// The band plan as data: every channel's values and texts, made while compiling by the
// identification and the pictures themselves. Every field shown for an identified entry is a
// function of its global number alone, so the views copy a channel's texts from here instead of
// formatting the same few hundred values again and again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/prepared_text.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

/// A value's text through its picture, as the screen writes it: the blanks that line it up on its
/// units first. The pictures of the record's values are at most seven characters wide, and every
/// value the record holds fits its picture.
struct PlanText {
    std::uint8_t length = 0;  ///< characters, blanks included
    std::uint8_t blanks = 0;  ///< leading blanks
    char bytes[7] = {};
};

/// The text as the screen writes it.
constexpr std::string_view screen_text(const PlanText& text) noexcept { return {text.bytes, text.length}; }
/// The text without its leading blanks, as answer rows write it.
constexpr std::string_view bare_text(const PlanText& text) noexcept {
    return {text.bytes + text.blanks, static_cast<std::size_t>(text.length - text.blanks)};
}

/// The screen's labels of the values, before each value's text.
inline constexpr std::string_view band_label = "     Cellular Band: ";
inline constexpr std::string_view transmit_label = "Transmit Frequency: ";
inline constexpr std::string_view receive_label = " Receive Frequency: ";
inline constexpr std::string_view global_label = "     Global Number: ";
inline constexpr std::string_view cell_label = "       Cell Number:  ";
inline constexpr std::string_view channel_label = "    Channel Number:  ";

/// The most a channel's screen lines hold as redirected output takes them: the band, six line
/// ends as CR LF, the five labels and the five values.
inline constexpr std::size_t plan_lines_capacity = 1 + 6 * 2 + transmit_label.size() + receive_label.size() +
                                                   global_label.size() + cell_label.size() +
                                                   channel_label.size() + 5 * sizeof(PlanText::bytes);

/// The end of an answer row for a channel, after the entry's text: the status "ok", the six
/// fields and the line end, in one form. Written by copying all `Capacity` bytes at once.
template <std::size_t Capacity>
struct PlanRowEnd {
    std::uint8_t length = 0;  ///< bytes of the row end
    bool fits = true;         ///< the row end fitted in
    char bytes[Capacity] = {};
};
/// Room for the longest of each form: "\tok\tB\t889.980\t844.980\t666\t21\t21\n" is 34 bytes, its
/// JSON form 101.
inline constexpr std::size_t plan_tab_row_end_capacity = 40;
inline constexpr std::size_t plan_json_row_end_capacity = 101;

/// One record of the plan: the values a record holds for a channel once it is identified and its
/// receive frequency derived, and their texts, which the screen and the answer rows copy.
struct PlanChannel {
    float transmit_frequency = 0;
    float receive_frequency = 0;
    float global_number = 0;
    float cell_number = 0;
    float channel_number = 0;
    PlanText cellular_band;  ///< "A" or "B", no blanks; empty for the fresh record
    PlanText transmit_text;  ///< through "###.###"
    PlanText receive_text;   ///< through "###.###"
    PlanText global_text;    ///< through "###"
    PlanText cell_text;      ///< through "##"
    PlanText channel_text;   ///< through "##"
    /// The screen's lines from the band's on, as written after the band's label: the band and
    /// its line end with the fit rule taken for the band, the five values' lines and the empty
    /// line after them. 104 KB of the program for the plan's 667 records, which save the screen
    /// batch 343 instructions an entry (1,331 against 1,674 making them at each pass).
    PreparedText<plan_lines_capacity> screen_lines;
    /// The ends of its answer rows, tab-separated and JSON: 99 KB of the program for the 667
    /// records, which save `tolvenar -` 97 instructions an entry of 741 (13%), and `--json -` 103
    /// of 756 (14%), against putting the texts together at each row.
    PlanRowEnd<plan_tab_row_end_capacity> tab_row_end;
    PlanRowEnd<plan_json_row_end_capacity> json_row_end;
};

inline constexpr std::size_t plan_channels = 666;

/// The plan: channels[g] for global number g, 1 to 666, and channels[0] for the fresh record,
/// all zeros and no band, which every screen shows before the first entry and after a refusal.
struct BandPlan {
    PlanChannel channels[plan_channels + 1];
};

/// The plan: each channel's raster frequency identified, its receive frequency derived and each
/// value written through its picture, all while compiling.
extern const BandPlan band_plan;

/// The entry of the plan that the record holds, bit for bit in every value shown: its identified
/// channel, or the fresh entry for a record with no channel. Null for any other record.
const PlanChannel* channel_held(const IdentificationState& state) noexcept;

}  // namespace tolvenar
