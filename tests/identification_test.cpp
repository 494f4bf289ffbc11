/*
 * Checks how a transmit frequency becomes a channel record and when it is refused. identify runs
 * identify_channel on a fresh record and returns the verdict together with the record, so the
 * tests can also inspect what a refusal leaves behind. Tables pin chosen entries, while
 * search_by_counting redoes the band search with plain loops on a copy of the result, and
 * same_record compares the two bit for bit. The receive frequency is a separate step, taken by
 * update_receive_frequency after identification. The last test steps through every single from the
 * lowest to the highest transmit frequency.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// The verdict and the record travel together because a refused record still holds counters that
// the tests compare.
struct Identified {
    bool ok;
    IdentificationState state;
};

// The same record bit for bit: each number by its bits, so 0 and -0 differ, and each text with
// the bytes past its length too. A field added to the record must be added here.
static_assert(sizeof(IdentificationState) == 2 * sizeof(Text) + 8 * sizeof(float));
bool same_record(const IdentificationState& a, const IdentificationState& b) {
    const auto same = [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    };
    const auto same_text = [](const Text& x, const Text& y) {
        return x.length == y.length && x.bytes == y.bytes;
    };
    return same_text(a.entry_text, b.entry_text) && same(a.transmit_frequency, b.transmit_frequency) &&
           same(a.global_number, b.global_number) && same(a.band_a_first, b.band_a_first) &&
           same(a.band_b_first, b.band_b_first) && same(a.search_number, b.search_number) &&
           same_text(a.cellular_band, b.cellular_band) && same(a.cell_number, b.cell_number) &&
           same(a.channel_number, b.channel_number) && same(a.receive_frequency, b.receive_frequency);
}

// The band search as counted loops over the record's own fields, step by step: the reference
// the program's closed form must agree with, field for field.
bool search_by_counting(IdentificationState& s) {
    // Band A is numbered downwards: from 333, which is cell 1 of channel 1, number 312 is 21 steps
    // on and so is cell 1 of channel 2. Both band firsts must be set before the call.
    s.search_number = s.band_a_first;
    for (s.channel_number = 1; s.channel_number <= 16; s.channel_number += 1) {
        for (s.cell_number = 1; s.cell_number <= 21; s.cell_number += 1) {
            // The limit is tested before the match, so global number 0 is not found when the count
            // reaches 0. The goto leaves both loops at once, and band B restarts the counters.
            if (s.search_number < 1) goto band_b;
            if (s.global_number == s.search_number) {
                assign_text(s.cellular_band, "A");
                return true;
            }
            s.search_number -= 1;
        }
    }
band_b:
    // Band B is numbered upwards: 500 is 166 steps from 334, seven full rows of 21 and 19 more, so
    // channel 8, cell 20.
    s.search_number = s.band_b_first;
    for (s.channel_number = 1; s.channel_number <= 16; s.channel_number += 1) {
        for (s.cell_number = 1; s.cell_number <= 21; s.cell_number += 1) {
            // With 334 as the first number, a number in neither band ends here at 667, channel 16,
            // cell 19, since 333 steps are 15 * 21 + 18. The loops have room for 336 numbers, so
            // this limit stops them before their own bounds do.
            if (s.search_number > 666) return false;
            if (s.global_number == s.search_number) {
                assign_text(s.cellular_band, "B");
                return true;
            }
            s.search_number += 1;
        }
    }
    return false;
}

// A successful identification replaces the entry in transmit_frequency with the raster frequency:
// 870.0451 comes back as about 870.06. A caller that needs the entry must keep it.
Identified identify(float entry) {
    IdentificationState state;
    state.transmit_frequency = entry;
    const bool ok = identify_channel(state);
    return {ok, state};
}

TEST(IdentificationConstants, AreTheSinglesTheyStandFor) {
    EXPECT_EQ(static_cast<double>(lowest_transmit_frequency), 870.030029296875);
    EXPECT_EQ(static_cast<double>(channel_spacing), 0.029999999329447746);
    EXPECT_EQ(static_cast<double>(highest_transmit_frequency), 890.0);
}

// The entry as typed, stored as a single, and what identification makes of it.
struct Example {
    float entry;
    double stored;
    int global;
    std::string_view band;
    int cell;
    int channel;
    double transmit;
    double receive;
};

// Several rows sit where the result changes. 870.045 is stored just under the midpoint between
// numbers 1 and 2 and gives 1, while 870.0451 lies just over it and gives 2. Numbers 312 and 313
// straddle a change of row, 333 and 334 the change of band.
constexpr Example examples[] = {
    {870.03F, 870.030029296875, 1, "A", 18, 16, 870.030029296875, 825.030029296875},
    {870.045F, 870.0449829101562, 1, "A", 18, 16, 870.030029296875, 825.030029296875},
    {870.0451F, 870.0451049804688, 2, "A", 17, 16, 870.0599975585938, 825.0599975585938},
    {875.0F, 875.0, 167, "A", 20, 8, 875.010009765625, 830.010009765625},
    {879.36F, 879.3599853515625, 312, "A", 1, 2, 879.3599853515625, 834.3599853515625},
    {879.39F, 879.3900146484375, 313, "A", 21, 1, 879.3900146484375, 834.3900146484375},
    {879.99F, 879.989990234375, 333, "A", 1, 1, 879.989990234375, 834.989990234375},
    {880.02F, 880.02001953125, 334, "B", 1, 1, 880.02001953125, 835.02001953125},
    {880.05F, 880.0499877929688, 335, "B", 2, 1, 880.0499877929688, 835.0499877929688},
    {885.0F, 885.0, 500, "B", 20, 8, 885.0, 840.0},
    {889.98F, 889.97998046875, 666, "B", 18, 16, 889.97998046875, 844.97998046875},
    {889.995F, 889.9949951171875, 666, "B", 18, 16, 889.97998046875, 844.97998046875},
};

TEST(IdentifyChannel, TellingExamples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.stored);
        EXPECT_EQ(static_cast<double>(e.entry), e.stored);
        Identified r = identify(e.entry);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.state.global_number, static_cast<float>(e.global));
        EXPECT_EQ(text_view(r.state.cellular_band), e.band);
        EXPECT_EQ(r.state.cell_number, static_cast<float>(e.cell));
        EXPECT_EQ(r.state.channel_number, static_cast<float>(e.channel));
        EXPECT_EQ(static_cast<double>(r.state.transmit_frequency), e.transmit);
        EXPECT_EQ(r.state.band_a_first, 333.0F);
        EXPECT_EQ(r.state.band_b_first, 334.0F);
        EXPECT_EQ(r.state.search_number, r.state.global_number);
        // The receive frequency lies 45 below. Singles from 512 to 1024 are evenly spaced, so the
        // subtraction is exact and the values can be compared for equality.
        update_receive_frequency(r.state);
        EXPECT_EQ(static_cast<double>(r.state.receive_frequency), e.receive);
    }
}

TEST(IdentifyChannel, GlobalNumber667IsRefusedWhereTheBandBSearchMeetsIt) {
    for (float entry : {889.9951F, 890.0F, 889.9950561523438F}) {
        SCOPED_TRACE(entry);
        Identified r = identify(entry);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.state.global_number, 667.0F);
        EXPECT_EQ(r.state.search_number, 667.0F);
        EXPECT_EQ(r.state.channel_number, 16.0F);
        EXPECT_EQ(r.state.cell_number, 19.0F);
    }
    // The single just below the lowest one that gives 667 still gives 666.
    const float below = std::nextafter(889.9950561523438F, 0.0F);
    EXPECT_TRUE(identify(below).ok);
    EXPECT_EQ(identify(below).state.global_number, 666.0F);
}

TEST(IdentifyChannel, RasterFrequenciesOfTheBandEdges) {
    const struct {
        int global;
        double raster;
    } edges[] = {{1, 870.030029296875},
                 {2, 870.0599975585938},
                 {333, 879.989990234375},
                 {334, 880.02001953125},
                 {666, 889.97998046875}};
    for (const auto& e : edges) {
        Identified r = identify(static_cast<float>(870.0 + 0.03 * e.global));
        EXPECT_EQ(r.state.global_number, static_cast<float>(e.global));
        EXPECT_EQ(static_cast<double>(r.state.transmit_frequency), e.raster);
    }
}

// Global numbers the accepted entries never give still leave the counters as the search would.
TEST(IdentifyChannel, NumbersOffTheTablesEndAsTheSearchEnds) {
    for (float entry : {869.0F, 870.0F, 870.01F, 895.0F, 1000.0F}) {
        SCOPED_TRACE(entry);
        Identified r = identify(entry);
        EXPECT_FALSE(r.ok);
        // The search reads the global number and the band firsts from this copy and rewrites only
        // the counters when it fails, so a mismatch can lie only in them.
        IdentificationState counted = r.state;
        EXPECT_FALSE(search_by_counting(counted));
        EXPECT_TRUE(same_record(counted, r.state));
    }
}

TEST(IdentificationState, ResetClearsEverythingAndEqualsAFreshRecord) {
    Identified r = identify(885.0F);
    ASSERT_TRUE(r.ok);
    assign_text(r.state.entry_text, "885");
    update_receive_frequency(r.state);
    reset_identification_state(r.state);
    const IdentificationState fresh;
    // Bytes past a text's length count as a difference here, so the reset has to clear the bytes
    // and not just set the lengths to 0.
    EXPECT_TRUE(same_record(r.state, fresh));
    EXPECT_EQ(r.state.entry_text.length, 0);
    EXPECT_EQ(r.state.cellular_band.length, 0);
    EXPECT_EQ(r.state.transmit_frequency, 0.0F);
    EXPECT_EQ(r.state.receive_frequency, 0.0F);
}

TEST(UpdateReceiveFrequency, LeavesAnUnidentifiedRecordAlone) {
    IdentificationState state;
    update_receive_frequency(state);
    EXPECT_EQ(state.receive_frequency, 0.0F);
    // One single below the lowest frequency still counts as unidentified. The 1 is a marker: with
    // 0 there, a cleared field would look the same as an untouched one.
    state.transmit_frequency = std::nextafter(lowest_transmit_frequency, 0.0F);
    state.receive_frequency = 1.0F;
    update_receive_frequency(state);
    EXPECT_EQ(state.receive_frequency, 1.0F);
}

// Every single that an entry can be stored as: the invariants of an identified record, and the
// band table's closed form against the counted search.
TEST(IdentifyChannel, SweepOverEveryAcceptedSingle) {
    int identified = 0;
    int refused = 0;
    // Singles in this range lie 1/16384 apart, so the loop visits 327189 values. nextafter must
    // aim beyond the highest frequency: aimed at the highest itself, f would stay there and the
    // loop would not end.
    for (float f = lowest_transmit_frequency; f <= highest_transmit_frequency;
         f = std::nextafter(f, highest_transmit_frequency + 1.0F)) {
        Identified r = identify(f);
        const float g = r.state.global_number;
        ASSERT_EQ(g, std::nearbyint(g));
        ASSERT_GE(g, 1.0F) << f;
        ASSERT_LE(g, 667.0F) << f;
        if (!r.ok) {
            ASSERT_EQ(g, 667.0F) << f;
            IdentificationState counted = r.state;
            ASSERT_FALSE(search_by_counting(counted)) << f;
            ASSERT_TRUE(same_record(counted, r.state)) << f;
            ++refused;
            continue;
        }
        ++identified;
        const int n = static_cast<int>(g);
        // k counts the steps from the band's first number, down from 333 or up from 334. For 312
        // it is 21, which gives channel 2 and cell 1 below.
        const int k = n <= 333 ? 333 - n : n - 334;
        ASSERT_EQ(text_view(r.state.cellular_band), n <= 333 ? "A" : "B") << f;
        const int row = k / 21 + 1;
        ASSERT_EQ(r.state.channel_number, static_cast<float>(row)) << f;
        ASSERT_EQ(r.state.cell_number, static_cast<float>(k % 21 + 1)) << f;
        ASSERT_EQ(r.state.transmit_frequency, static_cast<float>(870.0 + 0.03 * n)) << f;
        ASSERT_GE(r.state.transmit_frequency, lowest_transmit_frequency);

        IdentificationState counted = r.state;
        // The band is emptied so that the counted search has to write it; a band left over from
        // the copy would match without being tested.
        counted.cellular_band = {};
        ASSERT_TRUE(search_by_counting(counted)) << f;
        ASSERT_TRUE(same_record(counted, r.state)) << f;

        // A raster frequency must identify as itself, so repeating the identification does not
        // drift to a neighbouring number.
        Identified again = identify(r.state.transmit_frequency);
        ASSERT_TRUE(again.ok) << f;
        ASSERT_TRUE(same_record(again.state, r.state)) << f;
    }
    EXPECT_GT(identified, 300000);
    EXPECT_GT(refused, 0);
}

}  // namespace

}  // namespace tolvenar
