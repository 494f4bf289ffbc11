#include "console/picture.hpp"

#include <string>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

void redirected_console(ConsoleState& console) {
    PlatformFacts facts;
    facts.input_redirected = true;
    facts.output_redirected = true;
    reset_fake_platform(facts);
    start_console(console, facts);
}

struct Case {
    const char* picture;
    float value;
    const char* sent;  // the field's text and the line end
};

// Pictures of every kind, some long and some without a field, written twice in turn: every write
// must use the field of its own picture, not one found before.
TEST(WriteNumberLine, EachPictureWritesThroughItsOwnField) {
    const Case cases[] = {
        {"###.###", 870.03F, "870.030\r\n"},
        {"###", 1.0F, "  1\r\n"},
        {"##", 18.0F, "18\r\n"},
        {"#.##", 1.5F, "1.50\r\n"},
        {"no field here", 5.0F, "\r\n"},
        {"", 5.0F, "\r\n"},
        {"a longer picture: ####", 42.0F, "  42\r\n"},
        {"Band ##.# MHz", 12.5F, "12.5\r\n"},
        {"Sum: ###.## now", 12.5F, " 12.50\r\n"},
        {"Sum: ###.## now!", 3.0F, "  3.00\r\n"},
        {"###", 333.0F, "333\r\n"},
    };
    ConsoleState console;
    redirected_console(console);
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            set_picture(console, c.picture);
            write_number_line(console, c.value);
            expected += c.sent;
        }
    }
    EXPECT_EQ(fake_platform().output, expected);
}

// The field goes by the picture's text, not by where the caller keeps it.
TEST(WriteNumberLine, APictureChangedInPlaceIsFoundAgain) {
    ConsoleState console;
    redirected_console(console);
    char picture[] = "###";
    set_picture(console, picture);
    write_number_line(console, 7.0F);
    picture[1] = '.';
    set_picture(console, picture);
    write_number_line(console, 7.0F);
    EXPECT_EQ(fake_platform().output, "  7\r\n7.0\r\n");
}

}  // namespace

}  // namespace tolvenar
