/*
 * Holds the table of ready-made channels, `band_plan`, against the code that works a channel out
 * from a frequency. A record filled by identify_channel and then update_receive_frequency must be
 * found by channel_held as the table entry at its own global number, with texts equal to what the
 * pictures make of the record's values. value_verdict fills no record and must reach the same
 * verdict and number. The sweep covers the singles between the two limits, a list of doubles
 * covers rounding and overflow about them, and the last test changes one field at a time to see
 * the match refused.
 */
#include "identify/band_plan.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

#include "console/numeric/picture_format.hpp"

namespace tolvenar {

namespace {

// The caller lends the storage because the returned view is made from `text`. The next call with
// the same `text` overwrites it, so a view has to be used before that.
std::string_view formatted(float value, std::string_view picture, FieldText& text) {
    text = format_through_picture(value, locate_picture_field(picture).field);
    return field_text_view(text);
}

// The plan's entry against the record it stands for: every value shown and every text, as the
// pictures write them from the record itself.
void expect_entry_of(const IdentificationState& state, const PlanChannel& channel, float entry) {
    FieldText text;
    // Compares addresses, so an equal copy of the entry would not do. A failed ASSERT here leaves
    // only this helper, and the caller's loop goes on to its next value.
    ASSERT_EQ(channel_held(state), &channel) << std::hexfloat << entry;
    ASSERT_EQ(screen_text(channel.transmit_text),
              formatted(state.transmit_frequency, frequency_picture, text));
    ASSERT_EQ(screen_text(channel.receive_text), formatted(state.receive_frequency, frequency_picture, text));
    ASSERT_EQ(screen_text(channel.global_text), formatted(state.global_number, global_number_picture, text));
    ASSERT_EQ(screen_text(channel.cell_text), formatted(state.cell_number, table_picture, text));
    ASSERT_EQ(screen_text(channel.channel_text), formatted(state.channel_number, table_picture, text));
    ASSERT_EQ(screen_text(channel.cellular_band), text_view(state.cellular_band));
}

// Every single an entry can be stored as: once identified, the record is its global number's
// entry of the plan, and the plan's texts are the pictures' texts of the record's own values. The
// verdict without a record names the same entry.
TEST(BandPlan, EveryAcceptedSingleHoldsItsChannelAndItsTexts) {
    int identified = 0;
    // Steps through neighbouring singles, both limits included. The target lies above the upper
    // limit so that the step from the limit itself still moves up; with the limit as target
    // nextafter would return it again and the loop would not end.
    for (float f = lowest_transmit_frequency; f <= highest_transmit_frequency;
         f = std::nextafter(f, highest_transmit_frequency + 1.0F)) {
        IdentificationState state;
        state.transmit_frequency = f;
        const bool ok = identify_channel(state);
        update_receive_frequency(state);
        std::size_t global_number = 0;
        const EntryVerdict verdict = value_verdict(f, global_number);
        ASSERT_EQ(verdict, ok ? EntryVerdict::identified : EntryVerdict::refused) << std::hexfloat << f;
        if (!ok) {
            // A refused value leaves 667, one past 666, the last entry the plan is read at here.
            // The `continue` below keeps it from being used as an index.
            ASSERT_EQ(state.global_number, 667.0F);
            ASSERT_EQ(channel_held(state), nullptr) << std::hexfloat << f;
            continue;
        }
        ++identified;
        ASSERT_EQ(static_cast<float>(global_number), state.global_number) << std::hexfloat << f;
        expect_entry_of(state, band_plan.channels[static_cast<std::size_t>(state.global_number)], f);
    }
    // Keeps the sweep from passing by refusing everything. Singles between 512 and 1024 lie
    // 1/16384 apart, so the 19.95 from 870.030 to 889.980 holds about 326,900 of them.
    EXPECT_GT(identified, 300000);
}

// Values about the limits and the store's overflow, whose singles the sweep does not reach: the
// verdict without a record is take_entry_value's.
TEST(BandPlan, TheVerdictWithoutARecordAtTheEdges) {
    const double low = lowest_transmit_frequency;
    const double high = highest_transmit_frequency;
    // From this double on, rounding to the nearest single gives infinity; the double just below it
    // still rounds to the largest finite single.
    const double overflow = 3.4028235677973366E38;
    const double infinity = std::numeric_limits<double>::infinity();
    // About each limit stand doubles that round to the limit, doubles that round to its neighbour
    // and the midpoint of the two, where rounding has to break a tie. A verdict taken on the
    // double instead of the stored single would differ on some of them.
    const double values[] = {
        low,
        std::nextafter(low, 0.0),
        std::nextafter(static_cast<double>(std::nextafter(lowest_transmit_frequency, 0.0F)), low),
        (low + static_cast<double>(std::nextafter(lowest_transmit_frequency, 0.0F))) / 2,
        high,
        std::nextafter(high, infinity),
        (high + static_cast<double>(std::nextafter(highest_transmit_frequency, 900.0F))) / 2,
        889.995,
        889.9949,
        -875.0,
        0.0,
        -0.0,
        overflow,
        std::nextafter(overflow, 0.0),
        -overflow,
        1E39,
        infinity,
        -infinity,
        std::nan("")};
    for (const double value : values) {
        IdentificationState state;
        const EntryVerdict taken = take_entry_value(state, value);
        std::size_t global_number = 0;
        ASSERT_EQ(value_verdict(value, global_number), taken) << std::hexfloat << value;
        if (taken == EntryVerdict::identified) {
            EXPECT_EQ(static_cast<float>(global_number), state.global_number) << std::hexfloat << value;
        }
    }
}

// identify_channel is not called: the defaults of a new record and its updated receive frequency
// must be enough to match entry 0.
TEST(BandPlan, TheFreshRecordIsEntryZero) {
    IdentificationState state;
    update_receive_frequency(state);
    expect_entry_of(state, band_plan.channels[0], 0.0F);
    EXPECT_EQ(screen_text(band_plan.channels[0].transmit_text), "  0.000");
    EXPECT_EQ(bare_text(band_plan.channels[0].cell_text), "0");
}

TEST(BandPlan, TextsOfTheBandEdges) {
    const PlanChannel& first = band_plan.channels[1];
    EXPECT_EQ(screen_text(first.transmit_text), "870.030");
    EXPECT_EQ(screen_text(first.receive_text), "825.030");
    EXPECT_EQ(screen_text(first.global_text), "  1");
    EXPECT_EQ(bare_text(first.global_text), "1");
    EXPECT_EQ(screen_text(first.cell_text), "18");
    EXPECT_EQ(screen_text(first.channel_text), "16");
    EXPECT_EQ(screen_text(first.cellular_band), "A");
    // Entry 334 already belongs to band B and has cell 1 and channel 1. The cell's screen text
    // keeps its leading blank, which bare_text drops.
    const PlanChannel& seam = band_plan.channels[334];
    EXPECT_EQ(screen_text(seam.cellular_band), "B");
    EXPECT_EQ(screen_text(seam.cell_text), " 1");
    EXPECT_EQ(bare_text(seam.channel_text), "1");
    EXPECT_EQ(screen_text(band_plan.channels[666].transmit_text), "889.980");
}

// A record that holds anything else is not taken for a channel of the plan.
TEST(BandPlan, OtherRecordsHoldNoChannel) {
    IdentificationState state;
    state.transmit_frequency = raster_frequency(5.0F);
    identify_channel(state);
    update_receive_frequency(state);
    // The unchanged record has to match first, or the refusals below would prove nothing. Each of
    // the next three changes starts again from a copy of it, so one field differs at a time.
    ASSERT_NE(channel_held(state), nullptr);
    IdentificationState changed = state;
    changed.cell_number += 1.0F;
    EXPECT_EQ(channel_held(changed), nullptr);
    changed = state;
    changed.receive_frequency = 0.0F;
    EXPECT_EQ(channel_held(changed), nullptr);
    changed = state;
    assign_text(changed.cellular_band, "B");
    EXPECT_EQ(channel_held(changed), nullptr);
    changed = IdentificationState{};
    // Numbers that must not be turned into an index unchecked: minus zero compares equal to 0, 0.5
    // would be cut to 0, 667 is past the last entry, and converting a NaN to an integer is
    // undefined.
    changed.global_number = -0.0F;
    EXPECT_EQ(channel_held(changed), nullptr);
    changed.global_number = 0.5F;
    EXPECT_EQ(channel_held(changed), nullptr);
    changed.global_number = 667.0F;
    EXPECT_EQ(channel_held(changed), nullptr);
    changed.global_number = std::nanf("");
    EXPECT_EQ(channel_held(changed), nullptr);
}

}  // namespace

}  // namespace tolvenar
