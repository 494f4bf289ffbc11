// The entry loop in-process, on the fake platform with standard input and output redirected:
// what becomes of an entry at the edges of the store and of the bounds.
#include "identify/entry_loop.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "console/numeric_text.hpp"
#include "identify/identification_state.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

PlatformFacts batch_facts() {
    PlatformFacts facts;
    facts.input_redirected = true;
    facts.output_redirected = true;
    return facts;
}

struct LoopRun {
    int status = -1;  ///< the exit status, or -1 when the loop ended some other way
    std::string output;
};

// Runs the loop on `input` until the program ends.
LoopRun run_loop(const std::string& input) {
    reset_fake_platform(batch_facts());
    fake_platform().input = input;
    ConsoleState console;
    start_console(console, batch_facts());
    LoopRun run;
    try {
        run_entry_loop(console);
    } catch (const FakeExit& exit) {
        run.status = exit.status;
    }
    run.output = fake_platform().output;
    return run;
}

// One screen as it reaches redirected output, up to the prompt.
std::string screen(std::string_view band, std::string_view transmit, std::string_view receive,
                   std::string_view global, std::string_view cell, std::string_view channel) {
    return "Non-Wireline Cellular Telephone\r\nNetwork Identification Utility\r\nEmpty entry exits.\r\n"
           "Marrowdene\r\n\r\n     Cellular Band: " +
           std::string(band) + "\r\nTransmit Frequency: " + std::string(transmit) +
           "\r\n Receive Frequency: " + std::string(receive) +
           "\r\n     Global Number: " + std::string(global) +
           "\r\n       Cell Number:  " + std::string(cell) +
           "\r\n    Channel Number:  " + std::string(channel) + "\r\n\r\nTransmit Frequency: ";
}

const std::string fresh = screen("", "  0.000", "  0.000", "  0", " 0", " 0");
const std::string channel_1 = screen("A", "870.030", "825.030", "  1", "18", "16");
const std::string channel_666 = screen("B", "889.980", "844.980", "666", "18", "16");

enum class Outcome {
    accepted,         ///< the next screen shows `shown`, then the empty entry ends the run
    refused,          ///< the refusal, the wait, a fresh screen, then the empty entry ends it
    store_overflow,   ///< "Overflow" where the value is stored as a single
    convert_overflow  ///< "Overflow" where the text is turned into a number
};

struct Entry {
    const char* text;
    Outcome outcome;
    const std::string* shown = nullptr;  ///< the screen after an accepted entry
};

// The largest single plus half its last unit: doubles from here on overflow when stored.
constexpr double overflow_threshold = 3.4028235677973366E38;

const Entry entries[] = {
    // The store: the threshold overflows, the double just below it is stored as the largest
    // single and refused by the bounds.
    {"3.4028235677973366E38", Outcome::store_overflow},
    {"-3.4028235677973366E38", Outcome::store_overflow},
    {"3.4028235677973362E38", Outcome::refused},
    {"1E39", Outcome::store_overflow},
    {"1E308", Outcome::store_overflow},
    {"1E309", Outcome::convert_overflow},
    {"1E-40", Outcome::refused},  // a subnormal single, silently
    // The lower bound is compared as singles. The half-way point between 870.03's single
    // (870.030029296875) and the one below rounds to even, up; just below it rounds down.
    {"870.03", Outcome::accepted, &channel_1},
    {"870.029998779296875", Outcome::accepted, &channel_1},
    {"870.029999", Outcome::accepted, &channel_1},
    {"870.0299987792968", Outcome::refused},
    {"870.0299", Outcome::refused},
    // The upper end. 890 and 890.0000001 (whose single is 890) pass the bounds, and 889.9951
    // is inside them, but all three come out at global number 667, which the identification
    // refuses with the same message as the bounds.
    {"889.98", Outcome::accepted, &channel_666},
    {"889.9951", Outcome::refused},
    {"890", Outcome::refused},
    {"890.0000001", Outcome::refused},
    {"890.0001", Outcome::refused},
};

TEST(EntryLoop, EntriesAtTheEdgesOfTheStoreAndTheBounds) {
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.text);
        std::string expected = fresh + entry.text + "\r\n";
        switch (entry.outcome) {
            case Outcome::accepted:
                expected += *entry.shown + "\r\n";
                break;
            case Outcome::refused:
                expected += "Invalid Data. Press <ENTER>\r\n" + fresh + "\r\n";
                break;
            case Outcome::store_overflow:
                expected += "\r\nOverflow in module TOLVENAR at address 0001:0120\r\n";
                break;
            case Outcome::convert_overflow:
                expected += "\r\nOverflow in module TOLVENAR at address 0001:0110\r\n";
                break;
        }
        // An empty line after each line the loop may read: the wait's, then the end. The fake
        // platform hands the bytes over as they are, so the lines end in carriage returns.
        const LoopRun run = run_loop(std::string(entry.text) + "\r\r\r");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, expected);
    }
}

// The rows above stand where they claim: the texts convert to the doubles and singles named.
TEST(EntryLoop, TheEdgeEntriesAreTheValuesTheyStandFor) {
    reset_fake_platform(batch_facts());
    ConsoleState console;
    start_console(console, batch_facts());
    EXPECT_EQ(numeric_value(console, "3.4028235677973366E38"), overflow_threshold);
    EXPECT_EQ(numeric_value(console, "3.4028235677973362E38"), std::nextafter(overflow_threshold, 0.0));
    EXPECT_EQ(static_cast<float>(std::nextafter(overflow_threshold, 0.0)), 3.4028234663852886E38F);
    const float lowest = lowest_transmit_frequency;
    const float below_lowest = std::nextafter(lowest, 0.0F);
    const double half_way = (static_cast<double>(lowest) + below_lowest) / 2;
    EXPECT_EQ(numeric_value(console, "870.029998779296875"), half_way);
    EXPECT_LT(numeric_value(console, "870.0299987792968"), half_way);
    EXPECT_EQ(static_cast<float>(numeric_value(console, "870.0299987792968")), below_lowest);
    EXPECT_EQ(static_cast<float>(numeric_value(console, "890.0000001")), highest_transmit_frequency);
}

}  // namespace

}  // namespace tolvenar
