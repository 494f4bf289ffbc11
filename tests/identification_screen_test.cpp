// The identification screen against the screen written line by line, each number through its
// picture: the grid, the cursor, redirected output and its column count, for every record of the
// band plan and a few others, on screens wide and narrow, with redirected output buffered or not.
#include "identify/identification_screen.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "console/picture.hpp"
#include "identify/band_plan.hpp"
#include "identify/identification_state.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

void number_line(ConsoleState& console, std::string_view label, std::string_view picture, float value) {
    write_text(console, label);
    set_picture(console, picture);
    write_number_line(console, value);
}

// The screen as its lines are written one by one.
void draw_line_by_line(ConsoleState& console, IdentificationState& state) {
    clear_console(console);
    update_receive_frequency(state);
    write_line(console, "Non-Wireline Cellular Telephone");
    write_line(console, "Network Identification Utility");
    write_line(console, "Empty entry exits.");
    write_line(console, "Marrowdene");
    write_line(console, "");
    write_text(console, "     Cellular Band: ");
    write_line(console, text_view(state.cellular_band));
    number_line(console, "Transmit Frequency: ", "###.###", state.transmit_frequency);
    number_line(console, " Receive Frequency: ", "###.###", state.receive_frequency);
    number_line(console, "     Global Number: ", "###", state.global_number);
    number_line(console, "       Cell Number:  ", "##", state.cell_number);
    number_line(console, "    Channel Number:  ", "##", state.channel_number);
    write_line(console, "");
}

struct Drawn {
    ConsoleState console;
    std::string output;
};

// A console of this width, output redirected or not, where earlier output has left the cursor on
// `row` and redirected output's column count at `column`; the record drawn on it. With `buffered`,
// redirected output is made in a buffer of the platform's, as the real platforms keep one, rather
// than handed to the platform at each write.
void draw(Drawn& drawn, void (*how)(ConsoleState&, IdentificationState&), IdentificationState state,
          std::uint8_t width, bool redirected, std::uint8_t row, std::uint8_t column, bool buffered = false) {
    PlatformFacts facts;
    facts.screen_width = width;
    facts.output_redirected = redirected;
    facts.input_redirected = redirected;
    reset_fake_platform(facts);
    start_console(drawn.console, facts);
    drawn.console.cursor_row = row;
    drawn.console.redirected_column = column;
    static char buffer[4096];
    char* const kept_bytes = platform_output.bytes;
    const std::size_t kept_capacity = platform_output.capacity;
    if (buffered) {
        platform_output.bytes = buffer;
        platform_output.capacity = sizeof buffer;
    }
    how(drawn.console, state);
    drawn.output = fake_platform().output;
    drawn.output.append(platform_output.bytes, platform_output.length);
    platform_output.bytes = kept_bytes;
    platform_output.capacity = kept_capacity;
    platform_output.length = 0;
}

void expect_same(const Drawn& a, const Drawn& b) {
    ASSERT_EQ(a.output, b.output);
    ASSERT_EQ(a.console.redirected_column, b.console.redirected_column);
    ASSERT_EQ(a.console.cursor_row, b.console.cursor_row);
    ASSERT_EQ(a.console.cursor_column, b.console.cursor_column);
    ASSERT_EQ(std::memcmp(a.console.cells, b.console.cells, sizeof a.console.cells), 0);
}

std::vector<IdentificationState> records() {
    std::vector<IdentificationState> all;
    for (float g = 0.0F; g <= 666.0F; g += 1.0F) {
        IdentificationState state;
        if (g > 0.0F) {
            state.transmit_frequency = raster_frequency(g);
            identify_channel(state);
        }
        all.push_back(state);
    }
    // Records the plan does not hold: a value too wide for its picture, a long band, a line end
    // in the band, a frequency off the raster.
    IdentificationState other = all[1];
    other.global_number = 12345.0F;
    all.push_back(other);
    assign_text(other.cellular_band, std::string(70, 'b'));
    all.push_back(other);
    assign_text(other.cellular_band, "A\rB");
    all.push_back(other);
    other = all[2];
    other.transmit_frequency = 870.5F;
    all.push_back(other);
    return all;
}

TEST(IdentificationScreen, IsTheScreenWrittenLineByLine) {
    const std::vector<IdentificationState> all = records();
    struct Start {
        bool redirected;
        std::uint8_t row, column;
        bool buffered;
    };
    const Start starts[] = {{false, 1, 1, false}, {false, 24, 1, false}, {true, 1, 1, false},
                            {true, 1, 60, false}, {true, 1, 255, false}, {true, 1, 1, true},
                            {true, 1, 60, true},  {true, 1, 255, true}};
    Drawn by_screen;
    Drawn by_lines;
    const std::uint8_t widths[] = {80, 40, 31, 27, 21, 20, 19, 7, 1};
    for (const std::uint8_t width : widths) {
        for (const Start& start : starts) {
            for (const IdentificationState& state : all) {
                SCOPED_TRACE("width " + std::to_string(width) + (start.redirected ? " redirected" : "") +
                             (start.buffered ? " buffered" : "") + " column " + std::to_string(start.column) +
                             ", global number " + std::to_string(state.global_number) + " band " +
                             std::string(text_view(state.cellular_band)));
                draw(by_screen, draw_identification_screen, state, width, start.redirected, start.row,
                     start.column, start.buffered);
                draw(by_lines, draw_line_by_line, state, width, start.redirected, start.row, start.column);
                expect_same(by_screen, by_lines);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// The fresh screen and a channel's, as redirected output shows them.
TEST(IdentificationScreen, ShowsTheRecord) {
    const std::vector<IdentificationState> all = records();
    Drawn drawn;
    draw(drawn, draw_identification_screen, all[0], 80, true, 1, 1);
    const std::string banner =
        "Non-Wireline Cellular Telephone\r\nNetwork Identification Utility\r\nEmpty entry exits.\r\n"
        "Marrowdene\r\n\r\n";
    EXPECT_EQ(drawn.output, banner +
                                "     Cellular Band: \r\nTransmit Frequency:   0.000\r\n"
                                " Receive Frequency:   0.000\r\n     Global Number:   0\r\n"
                                "       Cell Number:   0\r\n    Channel Number:   0\r\n\r\n");
    draw(drawn, draw_identification_screen, all[334], 80, true, 1, 1);
    EXPECT_EQ(drawn.output, banner +
                                "     Cellular Band: B\r\nTransmit Frequency: 880.020\r\n"
                                " Receive Frequency: 835.020\r\n     Global Number: 334\r\n"
                                "       Cell Number:   1\r\n    Channel Number:   1\r\n\r\n");
}

}  // namespace

}  // namespace tolvenar
