/*
 * Runs each way the program can end (a raised failure, a break, a refused start, a version check,
 * a plain end) and checks what the user is left with. A test resets the shared fake platform,
 * starts a console on chosen redirection facts, writes some text, queues keys and then runs the
 * ending inside exit_status_of, which turns the FakeExit exception into a status. The expectations
 * then read the console's rows and cursor, and the fake platform's output bytes, remaining keys
 * and counters. Redirected output is checked as exact bytes, screen output row by row.
 */
#include "console/failure.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "console/program_end.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/screen_text.hpp"

namespace tolvenar {

namespace {

// The remaining facts keep their PlatformFacts defaults; a test that needs others, such as the
// version, sets them on the returned copy.
PlatformFacts facts_of(bool input_redirected, bool output_redirected) {
    PlatformFacts facts;
    facts.input_redirected = input_redirected;
    facts.output_redirected = output_redirected;
    return facts;
}

// The reset comes before the start, so that the output and counters a test checks belong to this
// run and not to an earlier pass of the same loop. Keys are queued after this call.
void started(ConsoleState& console, const PlatformFacts& facts) {
    reset_fake_platform(facts);
    start_console(console, facts);
}

// Runs an end of the program; the exit status it ended with, or nothing when it returned.
template <class End>
std::optional<int> exit_status_of(End end) {
    // Only FakeExit is caught, so any other exception still fails the test. An ending that wrongly
    // returns gives nullopt, which is unequal to 0, so the callers' comparison with 0 catches that
    // too.
    try {
        end();
    } catch (const FakeExit& exit) {
        return exit.status;
    }
    return std::nullopt;
}

// A key typed ahead of the prompt and one typed after it.
void type_keys_around_the_prompt() {
    // The two queues tell the outcomes apart: a discard drops the first key, and later_keys still
    // holding one entry proves that no key wait took place.
    fake_platform().keys.push_back({'a', 0x1E});
    fake_platform().later_keys.push_back({' ', 0x39});
}

// The report as it lands in a redirected standard output: the bytes exactly, no key wait.
TEST(RaiseFailure, WritesTheReportToRedirectedOutput) {
    struct Case {
        FailureNumber number;
        FailurePlace place;
        const char* report;
    };
    // The place is printed as two 16-bit halves in hexadecimal: 0xABCD00EF gives ABCD:00EF. The
    // last two rows cast raw numbers to reach digit patterns that the named places above them do
    // not cover.
    const Case cases[] = {
        {FailureNumber::overflow, FailurePlace::entry_store,
         "\r\nOverflow in module TOLVENAR at address 0001:0120\r\n"},
        {FailureNumber::overflow, FailurePlace::entry_conversion,
         "\r\nOverflow in module TOLVENAR at address 0001:0110\r\n"},
        {FailureNumber::type_mismatch, FailurePlace::entry_conversion,
         "\r\nType mismatch in module TOLVENAR at address 0001:0110\r\n"},
        {FailureNumber::input_past_end_of_file, FailurePlace::line_read,
         "\r\nInput past end of file in module TOLVENAR at address 0002:0210\r\n"},
        // Four upper-case digits on each side, leading zeros kept.
        {FailureNumber::overflow, static_cast<FailurePlace>(0xABCD'00EFU),
         "\r\nOverflow in module TOLVENAR at address ABCD:00EF\r\n"},
        {FailureNumber::overflow, static_cast<FailurePlace>(0x0000'FFFFU),
         "\r\nOverflow in module TOLVENAR at address 0000:FFFF\r\n"},
    };
    // Once output is redirected, the source of input must make no difference: both passes expect
    // the same bytes and no wait.
    for (const bool input_redirected : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.report) + (input_redirected ? " both redirected" : ""));
            ConsoleState console;
            started(console, facts_of(input_redirected, true));
            // Ends its own line, so the report's leading line end shows up as an empty line even
            // when the cursor is already at the start of one.
            write_line(console, "earlier screens");
            type_keys_around_the_prompt();
            EXPECT_EQ(exit_status_of([&] { raise_failure(console, c.number, c.place); }), 0);
            EXPECT_EQ(fake_platform().output, std::string("earlier screens\r\n") + c.report);
            EXPECT_EQ(fake_platform().later_keys.size(), 1U);  // no key was read
            EXPECT_EQ(fake_platform().discards, 0);
            EXPECT_EQ(fake_platform().paused_milliseconds, 0U);
            EXPECT_GE(fake_platform().presents, 1);
            // Redirected text goes to the platform's output alone, so all 25 rows of the grid must
            // still be blank.
            for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
        }
    }
}

// On the screen with the keyboard: the report at the cursor, a blank line, the prompt for a key,
// the key wait with the typed-ahead keys dropped first.
TEST(RaiseFailure, OnTheScreenWaitsForOneKey) {
    ConsoleState console;
    started(console, facts_of(false, false));
    write_text(console, "Transmit Frequency: ");
    write_line(console, "1E39");  // the line editor ends the line after ENTER
    type_keys_around_the_prompt();
    // The rows below follow from the line ends: the typed line leaves the cursor on row 2, the
    // report's leading line end leaves that row blank, the report fills row 3, row 4 is the blank
    // line, and the prompt on row 5 ends with the cursor on row 6.
    EXPECT_EQ(
        exit_status_of([&] { raise_failure(console, FailureNumber::overflow, FailurePlace::entry_store); }),
        0);
    EXPECT_EQ(screen_row_trimmed(console, 1), "Transmit Frequency: 1E39");
    EXPECT_EQ(screen_row_trimmed(console, 2), "");
    EXPECT_EQ(screen_row_trimmed(console, 3), "Overflow in module TOLVENAR at address 0001:0120");
    EXPECT_EQ(screen_row_trimmed(console, 4), "");
    EXPECT_EQ(screen_row_trimmed(console, 5), "Hit any key to return to system");
    EXPECT_EQ(screen_row_trimmed(console, 6), "");
    EXPECT_EQ(console.cursor_row, 6);
    EXPECT_EQ(console.cursor_column, 1);
    // The key typed ahead was discarded, the one typed after the prompt was read.
    EXPECT_TRUE(fake_platform().keys.empty());
    EXPECT_TRUE(fake_platform().later_keys.empty());
    EXPECT_EQ(fake_platform().discards, 1);
    // A range and not an exact figure: the pause may change between 100 and 300 milliseconds
    // without breaking the test.
    EXPECT_GE(fake_platform().paused_milliseconds, 100U);
    EXPECT_LE(fake_platform().paused_milliseconds, 300U);
    EXPECT_EQ(fake_platform().output, "");
    EXPECT_GE(fake_platform().presents, 1);
}

// Redirected input alone is enough to drop the prompt and the key wait, while the report still
// goes to the screen because output is not redirected.
TEST(RaiseFailure, WithOnlyInputRedirectedWritesOnTheScreenWithoutAWait) {
    ConsoleState console;
    started(console, facts_of(true, false));
    write_line(console, "870.03");
    type_keys_around_the_prompt();
    EXPECT_EQ(exit_status_of([&] {
                  raise_failure(console, FailureNumber::input_past_end_of_file, FailurePlace::line_read);
              }),
              0);
    EXPECT_EQ(screen_row_trimmed(console, 2), "");
    EXPECT_EQ(screen_row_trimmed(console, 3),
              "Input past end of file in module TOLVENAR at address 0002:0210");
    EXPECT_EQ(screen_row_trimmed(console, 4), "");
    EXPECT_EQ(fake_platform().later_keys.size(), 1U);
    EXPECT_EQ(fake_platform().discards, 0);
    EXPECT_EQ(fake_platform().output, "");
}

// Input is redirected here so that no prompt adds further line ends. From row 25 the first line
// end scrolls and the report lands on the new row 25; the second lifts it to row 24. The
// function-key line goes from 25 to 23.
TEST(RaiseFailure, AtTheBottomScrollsTheWholeScreen) {
    ConsoleState console;
    started(console, facts_of(true, false));
    console.key_line_on = true;
    clear_console(console);
    console.cursor_row = 25;
    console.cursor_column = 1;
    EXPECT_EQ(exit_status_of([&] {
                  raise_failure(console, FailureNumber::type_mismatch, FailurePlace::entry_conversion);
              }),
              0);
    // Each of the two line feeds moves everything up a row, the function-key line too.
    EXPECT_EQ(screen_row(console, 23).substr(0, 10), "1       2 ");
    EXPECT_EQ(screen_row_trimmed(console, 24), "Type mismatch in module TOLVENAR at address 0001:0110");
    EXPECT_EQ(screen_row_trimmed(console, 25), "");
}

// Unlike a failure report, the break text continues the current line, and the prompt follows on
// the very next row with no blank line between them.
TEST(EndOnBreak, WritesBreakAfterTheTypedTextAndWaits) {
    ConsoleState console;
    started(console, facts_of(false, false));
    console.cursor_row = 13;
    write_text(console, "Transmit Frequency: ");
    write_text(console, "880");
    type_keys_around_the_prompt();
    EXPECT_EQ(exit_status_of([&] { end_on_break(console); }), 0);
    EXPECT_EQ(screen_row_trimmed(console, 13), "Transmit Frequency: 880*Break*");
    EXPECT_EQ(screen_row_trimmed(console, 14), "Hit any key to return to system");
    EXPECT_EQ(console.cursor_row, 15);
    EXPECT_TRUE(fake_platform().later_keys.empty());
    EXPECT_EQ(fake_platform().discards, 2);  // once for the break, once before the key wait
    EXPECT_EQ(fake_platform().output, "");
}

// No line end follows the text, since the prompt is left out. The one discard is the break's own;
// the second belongs to the key wait, which does not happen here.
TEST(EndOnBreak, WithRedirectedOutputWritesOnlyBreak) {
    ConsoleState console;
    started(console, facts_of(false, true));
    write_text(console, "Transmit Frequency: ");
    type_keys_around_the_prompt();
    EXPECT_EQ(exit_status_of([&] { end_on_break(console); }), 0);
    EXPECT_EQ(fake_platform().output, "Transmit Frequency: *Break*");
    EXPECT_EQ(fake_platform().later_keys.size(), 1U);
    EXPECT_EQ(fake_platform().discards, 1);
}

TEST(RefuseStart, WritesTheRefusalBetweenTwoLineEndsWithoutAWait) {
    {
        SCOPED_TRACE("output redirected");
        ConsoleState console;
        started(console, facts_of(false, true));
        type_keys_around_the_prompt();
        EXPECT_EQ(exit_status_of([&] { refuse_start(console); }), 0);
        EXPECT_EQ(fake_platform().output, "\r\nRequires DOS 2.10 or later\r\n");
        EXPECT_EQ(fake_platform().later_keys.size(), 1U);
        EXPECT_EQ(fake_platform().discards, 0);
    }
    {
        SCOPED_TRACE("screen");
        ConsoleState console;
        started(console, facts_of(false, false));
        // The leading line end moves from row 4 to row 5 for the text, and the closing one to row
        // 6. The keyboard is available, yet the queued key must stay unread.
        console.cursor_row = 4;
        type_keys_around_the_prompt();
        EXPECT_EQ(exit_status_of([&] { refuse_start(console); }), 0);
        EXPECT_EQ(screen_row_trimmed(console, 5), "Requires DOS 2.10 or later");
        EXPECT_EQ(console.cursor_row, 6);
        EXPECT_EQ(console.cursor_column, 1);
        EXPECT_EQ(fake_platform().later_keys.size(), 1U);
        EXPECT_EQ(fake_platform().output, "");
    }
}

// The version the platform reports at start-up, injected through its facts.
TEST(CheckSystemVersion, RefusesOnlyVersionsBefore210) {
    struct Case {
        std::uint8_t major, minor;
        bool ends;
        const char* output;
    };
    // Major is compared first, then minor as a whole number: 2.9 is refused because 9 is less than
    // 10, and 7.0 passes despite its minor of 0. Versions 1.25 and 0.0 end the program without any
    // output.
    constexpr Case cases[] = {
        {3, 30, false, ""},
        {2, 10, false, ""},
        {2, 11, false, ""},
        {7, 0, false, ""},
        {2, 9, true, "\r\nRequires DOS 2.10 or later\r\n"},
        {2, 0, true, "\r\nRequires DOS 2.10 or later\r\n"},
        {1, 25, true, ""},  // too old to be told anything
        {0, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        PlatformFacts facts = facts_of(false, true);
        facts.version_major = c.major;
        facts.version_minor = c.minor;
        reset_fake_platform(facts);
        ConsoleState console;
        // The version is taken from what platform_start returns, not from the local facts, so the
        // test follows the path of a real start. That is why started is not used here.
        const PlatformFacts reported = platform_start();
        start_console(console, reported);
        const std::optional<int> status = exit_status_of(
            [&] { check_system_version(console, reported.version_major, reported.version_minor); });
        // Having a status means the program ended. The next check then demands status 0 from the
        // cases that end, and holds trivially for those that return.
        EXPECT_EQ(status.has_value(), c.ends);
        EXPECT_EQ(status.value_or(0), 0);
        EXPECT_EQ(fake_platform().output, c.output);
    }
}

TEST(EndProgram, WritesNothingAndNeverWaits) {
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected);
        ConsoleState console;
        started(console, facts_of(redirected, redirected));
        write_text(console, "last screen");
        // Taken after the text is written, because in the redirected pass the output already holds
        // it; the ending must add nothing in either pass.
        const std::string before = fake_platform().output;
        type_keys_around_the_prompt();
        EXPECT_EQ(exit_status_of([&] { end_program(console); }), 0);
        EXPECT_EQ(fake_platform().output, before);
        EXPECT_EQ(fake_platform().later_keys.size(), 1U);
        EXPECT_EQ(fake_platform().discards, 0);
        EXPECT_EQ(fake_platform().paused_milliseconds, 0U);
        EXPECT_GE(fake_platform().presents, 1);
        // Still on the first row, so no closing line end was written on the screen.
        EXPECT_EQ(console.cursor_row, 1);
        if (!redirected) {
            EXPECT_EQ(screen_row_trimmed(console, 1), "last screen");
        }
    }
}

}  // namespace

}  // namespace tolvenar
