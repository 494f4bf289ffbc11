/*
 * Drives the console's output calls and reads the effect back from the record's cells, cursor and
 * column count and from the fake platform's output bytes, bells and display cursor. On the screen,
 * a cursor one column past the width is the pending wrap: the row is full and the next one not yet
 * begun. With output redirected the same calls send bytes and count a column while the screen
 * stays as it is, and the echo flags can change that route. Several tests use one way of writing
 * as the model for another, such as whole texts against single bytes.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/screen_text.hpp"

namespace tolvenar {

namespace {

using namespace std::string_literals;

// Both redirections are off unless named, so a test that gives only a size gets the plain screen
// route.
PlatformFacts facts_of(std::uint8_t width, std::uint8_t height, bool input_redirected = false,
                       bool output_redirected = false) {
    PlatformFacts facts;
    facts.screen_width = width;
    facts.screen_height = height;
    facts.input_redirected = input_redirected;
    facts.output_redirected = output_redirected;
    return facts;
}

// Starts the console with a fresh fake. The record is made used first: start_console must keep
// nothing of what it held.
void started(ConsoleState& console, const PlatformFacts& facts = facts_of(80, 25)) {
    // The reset has to come before start_console, which itself acts on the fake by attaching the
    // grid to it. Output and bells of an earlier case are then gone before anything is counted.
    reset_fake_platform(facts);
    console.cursor_row = 9;
    console.cells[3][3].character = 'x';
    start_console(console, facts);
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// A text of n distinct printable characters, so a misplaced cell shows.
std::string pattern(std::size_t n) {
    std::string text;
    // The letters repeat every 26 characters and 80 is 3 × 26 + 2, so the second row of a long
    // text begins with 'C' and not 'A'. A row written twice or left out therefore shows.
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// Rows and columns count from 1, as the console's cursor does, while `cells` counts from 0, hence
// the "- 1" wherever a cell is read. Column 81 on an 80-column screen is a valid position, the
// pending wrap.
struct Position {
    int row;
    int column;
};

// Sets the record's cursor directly and tells the platform nothing, so the fake's display cursor
// lags behind until the next console call. It can also put the cursor where a test needs it
// without writing, at column 81 for instance.
void place(ConsoleState& console, Position at) {
    console.cursor_row = static_cast<std::uint8_t>(at.row);
    console.cursor_column = static_cast<std::uint8_t>(at.column);
}

// A macro, so that a failure names the line of the test and not that of a helper. The do-while
// makes it one statement that takes its own semicolon. Row and column are both reported, because
// EXPECT does not stop at the first.
#define EXPECT_CURSOR(console, r, c)             \
    do {                                         \
        EXPECT_EQ((console).cursor_row, (r));    \
        EXPECT_EQ((console).cursor_column, (c)); \
    } while (false)

TEST(StartConsole, TakesTheFactsAndAttachesABlankGrid) {
    struct Size {
        std::uint8_t width, height;
    };
    for (const Size size : {Size{80, 25}, Size{40, 25}, Size{80, 43}, Size{80, 50}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ConsoleState console;
        // The two flags differ, so a start that mixed them up would fail the checks below.
        started(console, facts_of(size.width, size.height, true, false));
        EXPECT_EQ(console.screen_width, size.width);
        EXPECT_EQ(console.screen_height, size.height);
        EXPECT_EQ(console.scroll_top, 1);
        // The last row lies outside the scroll region: with 25 rows the region is rows 1 to 24,
        // and row 25 is kept for the function-key line.
        EXPECT_EQ(console.scroll_bottom, size.height - 1);
        EXPECT_TRUE(console.input_redirected);
        EXPECT_FALSE(console.output_redirected);
        EXPECT_EQ(console.redirected_column, 1);
        EXPECT_FALSE(console.key_line_on);
        EXPECT_CURSOR(console, 1, 1);
        // Covers the whole grid and not just the size in use, so on a 40-column screen the cells
        // to the right of column 40 must be blank too.
        for (int row = 1; row <= max_screen_height; ++row) {
            for (int column = 1; column <= max_screen_width; ++column) {
                const Cell cell = console.cells[row - 1][column - 1];
                ASSERT_EQ(cell.character, ' ') << row << "," << column;
                ASSERT_EQ(cell.attribute, 7) << row << "," << column;
            }
        }
        // The platform is given the address of the record's own cells and reads them in place, so
        // the record must not move or end while it is attached. The stride is the grid's full
        // width on every screen: on a 40-column screen too, the next row begins max_screen_width
        // cells further on.
        EXPECT_EQ(fake_platform().screen.cells, &console.cells[0][0]);
        EXPECT_EQ(fake_platform().screen.width, size.width);
        EXPECT_EQ(fake_platform().screen.height, size.height);
        EXPECT_EQ(fake_platform().screen.stride, max_screen_width);
    }
}

TEST(StartConsole, CutsASizeBeyondTheGrid) {
    ConsoleState console;
    // The grid is a fixed array, so a larger size has to be cut before it is stored; otherwise
    // rows and columns counted by it would run past the cells. The scroll region follows the cut
    // height.
    started(console, facts_of(132, 60));
    EXPECT_EQ(console.screen_width, max_screen_width);
    EXPECT_EQ(console.screen_height, max_screen_height);
    EXPECT_EQ(console.scroll_bottom, max_screen_height - 1);
}

// Texts written from column 1 of row 1, then perhaps a line end: where the last character
// lands and where the cursor ends.
TEST(WriteText, WrapsAtTheRightEdgeWithAPendingWrap) {
    struct Case {
        std::uint8_t width;
        std::size_t length;
        bool end_after;
        Position cursor;
        Position last_character;
    };
    // On 80 columns, 80 characters leave the cursor at (1, 81), and only the 81st opens row 2 and
    // leaves it at (2, 2). The 255 characters are 3 × 80 + 15, so the last one lands at (4, 15).
    constexpr Case cases[] = {
        {80, 79, false, {1, 80}, {1, 79}}, {80, 80, false, {1, 81}, {1, 80}},  // the pending wrap
        {80, 80, true, {2, 1}, {1, 80}},  // a full row and its line end take one row
        {80, 81, false, {2, 2}, {2, 1}},   {80, 160, false, {2, 81}, {2, 80}},
        {80, 160, true, {3, 1}, {2, 80}},  {80, 255, false, {4, 16}, {4, 15}},
        {40, 40, false, {1, 41}, {1, 40}}, {40, 40, true, {2, 1}, {1, 40}},
        {40, 41, false, {2, 2}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " columns, " + std::to_string(c.length) + " characters" +
                     (c.end_after ? " and a line end" : ""));
        ConsoleState console;
        started(console, facts_of(c.width, 25));
        const std::string text = pattern(c.length);
        if (c.end_after) {
            write_line(console, text);
        } else {
            write_text(console, text);
        }
        EXPECT_CURSOR(console, c.cursor.row, c.cursor.column);
        EXPECT_EQ(console.cells[c.last_character.row - 1][c.last_character.column - 1].character,
                  static_cast<std::uint8_t>(text.back()));
        // Every character in reading order, row after row.
        std::string shown;
        // The rows come at full width, blanks at the end included, so character i of the text
        // stands at index i of the joined rows whatever the wrap.
        for (int row = 1; row <= c.last_character.row; ++row) shown += screen_row(console, row);
        EXPECT_EQ(shown.substr(0, c.length), text);
        // The display cursor cannot stand past the last column.
        EXPECT_EQ(fake_platform().cursor_row, c.cursor.row);
        EXPECT_EQ(fake_platform().cursor_column, std::min<int>(c.cursor.column, c.width));
    }
}

TEST(WriteText, NextTextAfterAFullRowAndLineEndStartsInColumnOne) {
    ConsoleState console;
    started(console);
    // The line end turns the pending wrap at (1, 81) straight into (2, 1). If the wrap were
    // carried out first and the line end after it, "next" would stand in row 3 with a blank row
    // above it.
    write_line(console, repeated('a', 80));
    write_text(console, "next");
    EXPECT_EQ(screen_row_trimmed(console, 2), "next");
    EXPECT_EQ(screen_row_trimmed(console, 3), "");
    EXPECT_CURSOR(console, 2, 5);
}

TEST(WriteLine, EmptyTextOnlyEndsTheLine) {
    ConsoleState console;
    started(console);
    write_text(console, "abc");
    write_line(console, "");
    EXPECT_CURSOR(console, 2, 1);
    EXPECT_EQ(screen_row_trimmed(console, 1), "abc");
    EXPECT_EQ(screen_row_trimmed(console, 2), "");
}

// The fit rule, tried with a text of n characters after a first text that leaves the cursor
// in some column.
TEST(FitOnLine, EndsTheLineOnlyWhenTheTextDoesNotFit) {
    struct Case {
        std::uint8_t width;
        std::size_t before;  // characters already on the row
        std::size_t length;
        Position start;  // where the text's first character lands (its cursor when empty)
    };
    // A text of n characters fits at column c when c + n - 1 does not pass the width. At column 21
    // a text of 60 ends at 80 and stays; one of 61 would end at 81, so the line is ended first. At
    // column 1 the rule does not apply, since a new line would give no more room.
    constexpr Case cases[] = {
        {80, 20, 60, {1, 21}},                        // ends exactly at column 80
        {80, 20, 61, {2, 1}},  {80, 20, 0, {1, 21}},  // an empty text always fits
        {80, 20, 1, {1, 21}},  {80, 79, 1, {1, 80}},  {80, 79, 2, {2, 1}},
        {80, 80, 1, {2, 1}},   // from the pending wrap
        {80, 80, 0, {1, 81}},  // an empty text leaves the pending wrap alone
        {80, 0, 255, {1, 1}},  // at column 1 everything fits and wraps
        {80, 1, 256, {2, 1}},  // longer than any text: never fits after column 1
        {80, 0, 256, {1, 1}},  {40, 20, 20, {1, 21}}, {40, 20, 21, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " columns, " + std::to_string(c.before) + " then " +
                     std::to_string(c.length));
        ConsoleState console;
        started(console, facts_of(c.width, 25));
        write_text(console, repeated('-', c.before));
        std::string text = pattern(c.length);
        // Marks where the text begins. In the case of 61 characters, a text that wrongly stayed on
        // row 1 would reach (2, 1) with its last letter, an 'I', so finding an X there shows that
        // the whole text moved.
        if (!text.empty()) text[0] = 'X';
        write_text(console, text);
        if (c.length == 0) {
            EXPECT_CURSOR(console, c.start.row, c.start.column);
        } else {
            EXPECT_EQ(console.cells[c.start.row - 1][c.start.column - 1].character, 'X');
        }
    }
}

TEST(FitOnLine, CharactersWrittenOneByOneAreNotSubjectToIt) {
    ConsoleState console;
    started(console);
    write_text(console, repeated('-', 70));
    const std::string tail = "0123456789ABC";
    // 70 + 13 passes column 80, so write_text would have moved the whole tail to row 2. put_chars
    // applies no fit rule: ten characters fill columns 71 to 80 and the other three wrap.
    put_chars(console, tail.data(), tail.size());
    EXPECT_EQ(screen_row(console, 1).substr(70), "0123456789");
    EXPECT_EQ(screen_row_trimmed(console, 2), "ABC");
}

// A line end with the cursor on some row; rows hold their own number so a move shows.
TEST(EndLine, ScrollsTheRegionAndKeepsTheBottomRow) {
    for (const std::uint8_t height : {std::uint8_t{25}, std::uint8_t{43}, std::uint8_t{50}}) {
        SCOPED_TRACE(std::to_string(height) + " rows");
        ConsoleState console;
        started(console, facts_of(80, height));
        // The bottom row gets visible text before the scroll, since a blank row could not show
        // whether it was moved or overwritten.
        console.key_line_on = true;
        draw_bottom_row(console);
        const std::string bottom = screen_row(console, height);
        for (int row = 1; row < height; ++row) {
            place(console, {row, 1});
            write_text(console, "row " + std::to_string(row));
        }
        // The last row of the scroll region: the cursor cannot go further down, so the region
        // moves up by one instead. With 25 rows, row 1's text is lost, row 23 then reads "row 24"
        // and row 24 is blank.
        place(console, {height - 1, 5});
        end_line(console);
        EXPECT_CURSOR(console, height - 1, 1);
        for (int row = 1; row < height - 1; ++row) {
            ASSERT_EQ(screen_row_trimmed(console, row), "row " + std::to_string(row + 1)) << row;
        }
        EXPECT_EQ(screen_row_trimmed(console, height - 1), "");
        EXPECT_EQ(screen_row(console, height), bottom);
        EXPECT_TRUE(all_attributes_are(console, 7));
    }
}

TEST(EndLine, AboveTheRegionBottomMovesDownAndKeepsTheRow) {
    ConsoleState console;
    started(console);
    write_text(console, "keep this");
    // The cursor stands in the middle of the text, so a line end that erased the rest of the row
    // would leave only "ke".
    place(console, {1, 3});
    end_line(console);
    EXPECT_CURSOR(console, 2, 1);
    EXPECT_EQ(screen_row_trimmed(console, 1), "keep this");
    EXPECT_EQ(fake_platform().cursor_row, 2);
    EXPECT_EQ(fake_platform().cursor_column, 1);
}

TEST(EndLine, OnTheBottomRowGoesToTheRegionBottomAndScrolls) {
    ConsoleState console;
    started(console);
    place(console, {24, 1});
    write_text(console, "last of region");
    // Row 25 is below the region. A line end there does not stay on the row: the cursor goes to
    // (24, 1) and the region scrolls, which takes the text of row 24 to row 23.
    place(console, {25, 10});
    end_line(console);
    EXPECT_CURSOR(console, 24, 1);
    EXPECT_EQ(screen_row_trimmed(console, 23), "last of region");
    EXPECT_EQ(screen_row_trimmed(console, 24), "");
}

TEST(EndLine, TextRunningPastTheRegionBottomScrolls) {
    ConsoleState console;
    started(console);
    place(console, {24, 1});
    // The first 80 letters fill row 24. The 81st needs a new row, so the region scrolls, the full
    // row moves to 23, and the last five letters leave the cursor at column 6.
    write_text(console, pattern(85));
    EXPECT_CURSOR(console, 24, 6);
    EXPECT_EQ(screen_row(console, 23), pattern(80));
    EXPECT_EQ(screen_row_trimmed(console, 24), pattern(85).substr(80));
    EXPECT_EQ(screen_row_trimmed(console, 25), "");
}

// Clearing from states that could leave traces: the cursor anywhere, in the pending wrap, on the
// bottom row, in the echo, with output redirected.
TEST(ClearConsole, BlanksEverythingAndHomesFromAnyState) {
    struct Case {
        const char* name;
        Position cursor;
        bool echo;
        bool output_redirected;
    };
    constexpr Case cases[] = {
        {"mid screen", {12, 40}, false, false},   {"pending wrap", {5, 81}, false, false},
        {"bottom row", {25, 80}, false, false},   {"region bottom, pending wrap", {24, 81}, false, false},
        {"during the echo", {7, 3}, true, false}, {"output redirected", {3, 3}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleState console;
        started(console, facts_of(80, 25, false, c.output_redirected));
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Both the characters and an attribute other than 7 are set, so that a clearing
                // which restored only one of them would fail.
                console.cells[row - 1][column - 1] = {static_cast<std::uint8_t>(row + column), 0x1F};
            }
        }
        place(console, c.cursor);
        console.echo_active = c.echo;
        console.echo_on_screen = c.echo;
        clear_console(console);
        for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row(console, row), repeated(' ', 80)) << row;
        EXPECT_TRUE(all_attributes_are(console, 7));
        EXPECT_CURSOR(console, 1, 1);
        EXPECT_EQ(fake_platform().cursor_row, 1);
        EXPECT_EQ(fake_platform().cursor_column, 1);
        // Clearing acts on the screen on every route. In the redirected case, too, no byte may
        // arrive.
        EXPECT_EQ(fake_platform().output, "");
    }
}

// A clearing after an earlier one still blanks the bottom row, whatever reached it between.
TEST(ClearConsole, BlanksTheBottomRowAgainAfterItWasWritten) {
    struct Case {
        const char* name;
        void (*touch)(ConsoleState&);
    };
    // Each case puts something on the bottom row, or moves it, by a different route. The table
    // holds plain function pointers, so the lambdas cannot capture anything and take the console
    // as their argument.
    const Case cases[] = {
        {"text on the bottom row",
         [](ConsoleState& c) {
             place(c, {25, 1});
             write_text(c, "junk");
         }},
        {"teletype scroll of the whole screen",
         [](ConsoleState& c) {
             // Byte 10 on row 25 scrolls all 25 rows here, so "junk" ends up in row 24 and the
             // bottom row is left blank by something other than a clearing.
             place(c, {25, 1});
             write_text(c, "junk");
             place(c, {25, 1});
             direct_console_output(c, 10);
         }},
        {"function-key line shown and left on", [](ConsoleState& c) { put_char(c, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleState console;
        started(console);
        // Leaves the bottom row blank before the touch. A console that remembered this and skipped
        // the row at the next clearing would fail below if the touch did not undo the memory.
        clear_console(console);
        // Only the third case begins with "function", so renaming it would turn the flag off and
        // leave its form feed drawing no key line. The flag is taken off again afterwards without
        // a redraw, so the old line is still on the screen when the second clearing starts.
        console.key_line_on = std::string_view{c.name}.starts_with("function");
        c.touch(console);
        console.key_line_on = false;
        clear_console(console);
        for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row(console, row), repeated(' ', 80)) << row;
    }
}

TEST(ClearConsole, RedrawsTheFunctionKeyLineWhenItIsOn) {
    ConsoleState console;
    started(console);
    console.key_line_on = true;
    place(console, {25, 1});
    write_text(console, "junk on the bottom row");
    // The redraw has to replace the whole bottom row: any of the junk left between the key numbers
    // would break the comparison.
    clear_console(console);
    EXPECT_EQ(screen_row_trimmed(console, 25),
              "1       2       3       4       5       6       7       8       9       10");
    for (int row = 1; row <= 24; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
    EXPECT_CURSOR(console, 1, 1);
}

TEST(DrawBottomRow, ShowsTheKeyFieldsAndKeepsTheCursor) {
    struct Case {
        std::uint8_t width;
        std::string expected;
    };
    // A key field takes 8 columns whatever its number, so 80 columns show ten keys and 40 columns
    // five. The number 10 uses two of its eight columns and is followed by six blanks.
    const Case cases[] = {
        {80, "1       2       3       4       5       6       7       8       9       10      "},
        {40, "1       2       3       4       5       "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ConsoleState console;
        started(console, facts_of(c.width, 25));
        place(console, {7, 9});
        console.key_line_on = true;
        draw_bottom_row(console);
        EXPECT_EQ(screen_row(console, 25), c.expected);
        EXPECT_CURSOR(console, 7, 9);
        // The same call draws the line or blanks it, depending on the flag. Changing the flag
        // alone leaves the screen as it was.
        console.key_line_on = false;
        draw_bottom_row(console);
        EXPECT_EQ(screen_row(console, 25), repeated(' ', c.width));
        EXPECT_CURSOR(console, 7, 9);
        EXPECT_TRUE(all_attributes_are(console, 7));
    }
}

TEST(DrawBottomRow, ActsOnTheScreenAlsoWhileOutputIsRedirected) {
    ConsoleState console;
    started(console, facts_of(80, 25, true, true));
    console.key_line_on = true;
    clear_console(console);
    EXPECT_EQ(screen_row(console, 25).substr(0, 10), "1       2 ");
    EXPECT_EQ(fake_platform().output, "");
}

// Every byte in ordinary output and in the echo: which ones are stored as a cell. The bytes that
// act are checked by their effect below; here the point is that nothing else acts.
TEST(PutChar, StoresEveryByteThatDoesNotAct) {
    // Bytes 7, 9 to 13 and 28 to 31. Byte 8 is not among them: outside the echo it is stored as a
    // glyph.
    const std::string ordinary_actors = "\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f"s;
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        SCOPED_TRACE(value);
        struct Mode {
            bool echo;
            bool marked;
            bool stores;
        };
        const bool acts_ordinarily = ordinary_actors.find(static_cast<char>(byte)) != std::string::npos;
        // In the echo the mark decides. An unmarked byte is stored, 10 and 12 included, with 13 as
        // the one exception, while a marked byte either acts or does nothing.
        const Mode modes[] = {
            {false, false, !acts_ordinarily},
            {false, true, !acts_ordinarily},  // the mark means nothing outside the echo
            {true, false, byte != 13},
            {true, true, false},
        };
        for (const Mode& mode : modes) {
            ConsoleState console;
            started(console);
            console.echo_active = mode.echo;
            place(console, {5, 10});
            put_char(console, byte, mode.marked);
            if (mode.stores) {
                EXPECT_EQ(console.cells[4][9].character, byte) << mode.echo << mode.marked;
                EXPECT_CURSOR(console, 5, 11);
            } else {
                // A tab stores blanks, which a blank cell cannot tell from storing nothing. The
                // tab test below counts them over cells filled with '#'.
                EXPECT_EQ(console.cells[4][9].character, ' ') << mode.echo << mode.marked;
            }
        }
    }
}

TEST(PutChar, MarkedBytesWithoutAnActionWriteNothing) {
    for (const std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{'A'}, std::uint8_t{27},
                                    std::uint8_t{127}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(byte));
        ConsoleState console;
        started(console);
        console.echo_active = true;
        place(console, {5, 10});
        put_char(console, byte, true);
        // The cursor has to be checked as well as the row, because a stored blank would move the
        // cursor and still leave the row looking empty.
        EXPECT_CURSOR(console, 5, 10);
        EXPECT_EQ(screen_row_trimmed(console, 5), "");
        EXPECT_EQ(fake_platform().bells, 0);
    }
}

TEST(PutChar, BackspaceIsAGlyphInOrdinaryOutputAndActsWhenMarked) {
    ConsoleState console;
    started(console);
    write_text(console, "abcd");
    put_char(console, 8);
    EXPECT_EQ(console.cells[0][4].character, 8);
    EXPECT_CURSOR(console, 1, 6);

    console.echo_active = true;
    // The marked byte steps back one column and blanks the cell it arrives at: from 6 to 5 it
    // removes the glyph just stored, and from 5 to 4 it removes the 'd'.
    put_char(console, 8, true);
    EXPECT_CURSOR(console, 1, 5);
    EXPECT_EQ(screen_row_trimmed(console, 1), "abcd");
    put_char(console, 8, true);
    EXPECT_CURSOR(console, 1, 4);
    EXPECT_EQ(screen_row_trimmed(console, 1), "abc");

    put_char(console, 8);  // unmarked in the echo: a glyph again
    EXPECT_EQ(console.cells[0][3].character, 8);

    place(console, {3, 1});
    console.cells[2][0].character = 'z';
    put_char(console, 8, true);  // at column 1 nothing happens
    EXPECT_CURSOR(console, 3, 1);
    EXPECT_EQ(console.cells[2][0].character, 'z');

    place(console, {3, 81});  // from the pending wrap: the last column is blanked
    console.cells[2][79].character = 'y';
    put_char(console, 8, true);
    EXPECT_CURSOR(console, 3, 80);
    EXPECT_EQ(console.cells[2][79].character, ' ');
}

// A tab from some column: where the cursor ends and how many blanks it stored (cells that held
// '#' before). In the echo the marked tab acts the same way.
TEST(PutChar, TabStoresBlanksToTheNextStop) {
    struct Case {
        Position from;
        Position to;
        int blanks;
    };
    // Stops stand at columns 9, 17 and so on up to 81, so a tab from column 2 stores 7 blanks and
    // ends at 9. From column 80 it stores one blank and leaves the pending wrap. From column 81
    // the wrap is carried out first, and the tab then runs from column 1 of the new row to column
    // 9.
    constexpr Case cases[] = {
        {{1, 1}, {1, 9}, 8},    {{1, 2}, {1, 9}, 7},   {{1, 8}, {1, 9}, 1},  {{1, 9}, {1, 17}, 8},
        {{1, 73}, {1, 81}, 8},  {{1, 80}, {1, 81}, 1}, {{1, 81}, {2, 9}, 8},  // from the pending wrap
        {{24, 81}, {24, 9}, 8},                                               // and scrolling
    };
    for (const bool echo : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.from.row) + "," + std::to_string(c.from.column) +
                         (echo ? " echo" : ""));
            ConsoleState console;
            started(console);
            // Rows 1 to 24 only. Row 25 stays blank and is left out of the count below as well.
            for (int row = 1; row <= 24; ++row) {
                for (int column = 1; column <= 80; ++column)
                    console.cells[row - 1][column - 1].character = '#';
            }
            place(console, c.from);
            console.echo_active = echo;
            put_char(console, 9, echo);
            EXPECT_CURSOR(console, c.to.row, c.to.column);
            int blanks = 0;
            for (int row = 1; row <= 24; ++row) {
                for (int column = 1; column <= 80; ++column)
                    if (console.cells[row - 1][column - 1].character == ' ') ++blanks;
            }
            // A scroll brings in one blank row of its own.
            EXPECT_EQ(blanks, c.blanks + (c.from.row == 24 && c.from.column == 81 ? 80 - c.blanks : 0));
        }
    }
}

// The cursor bytes, in ordinary output (and the same bytes marked in the echo).
TEST(PutChar, CursorBytesStayInsideTheScrollRegion) {
    struct Case {
        std::uint8_t byte;
        Position from;
        Position to;
    };
    // Right and left pass over row ends, (5, 80) to (6, 1) and (5, 1) to (4, 80), and stop at the
    // corners of the region, (24, 80) and (1, 1). From row 25, left at column 1 goes back to (24,
    // 80), while right at column 80, up and down leave the cursor where it is.
    constexpr Case cases[] = {
        {28, {5, 10}, {5, 11}}, {28, {5, 80}, {6, 1}},    {28, {24, 80}, {24, 80}},
        {28, {5, 81}, {6, 1}},  {28, {25, 80}, {25, 80}},  // right
        {29, {5, 10}, {5, 9}},  {29, {5, 1}, {4, 80}},    {29, {1, 1}, {1, 1}},
        {29, {5, 81}, {5, 80}}, {29, {25, 1}, {24, 80}},                             // left
        {30, {5, 10}, {4, 10}}, {30, {1, 10}, {1, 10}},   {30, {25, 10}, {25, 10}},  // up
        {31, {5, 10}, {6, 10}}, {31, {24, 10}, {24, 10}}, {31, {25, 10}, {25, 10}},  // down
        {11, {17, 33}, {1, 1}}, {11, {25, 81}, {1, 1}},                              // home
    };
    for (const bool echo : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.byte) + " from " + std::to_string(c.from.row) + "," +
                         std::to_string(c.from.column) + (echo ? " echo" : ""));
            ConsoleState console;
            started(console);
            console.echo_active = echo;
            place(console, c.from);
            put_char(console, c.byte, echo);
            EXPECT_CURSOR(console, c.to.row, c.to.column);
            // Must hold even where the cursor does not move. `place` told the fake nothing, so for
            // (25, 80) to (25, 80) the display cursor is right only if put_char sets it anyway.
            EXPECT_EQ(fake_platform().cursor_row, c.to.row);
            EXPECT_EQ(fake_platform().cursor_column, c.to.column);
            for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
        }
    }
}

TEST(PutChar, LineFeedAndCarriageReturnBothEndTheLine) {
    for (const std::uint8_t byte : {std::uint8_t{10}, std::uint8_t{13}}) {
        for (const bool echo : {false, true}) {
            SCOPED_TRACE(std::to_string(byte) + (echo ? " echo" : ""));
            ConsoleState console;
            started(console);
            console.echo_active = echo;
            // From the middle of a row, so that a carriage return which only went back to column 1
            // of row 3 would be seen. It moves down a row just as the line feed does.
            place(console, {3, 40});
            put_char(console, byte, echo);
            EXPECT_CURSOR(console, 4, 1);
        }
    }
}

TEST(PutChar, FormFeedClearsTheRegionRedrawsTheBottomRowAndHomes) {
    ConsoleState console;
    started(console);
    console.key_line_on = true;
    // Row 25 is written over too. Setting key_line_on draws nothing by itself, so the key line
    // found at the end must come from the form feed.
    for (int row = 1; row <= 25; ++row) {
        place(console, {row, 1});
        write_text(console, "text");
    }
    place(console, {10, 10});
    put_char(console, 12);
    EXPECT_CURSOR(console, 1, 1);
    for (int row = 1; row <= 24; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
    EXPECT_EQ(screen_row(console, 25).substr(0, 9), "1       2");
}

TEST(PutChar, MarkedKeyLineByteSwitchesTheFunctionKeyLine) {
    ConsoleState console;
    started(console);
    place(console, {4, 4});
    put_char(console, 21);  // a glyph in ordinary output
    EXPECT_EQ(console.cells[3][3].character, 21);
    EXPECT_FALSE(console.key_line_on);

    console.echo_active = true;
    // The glyph stored above moved the cursor to column 5. It is put back for the check that
    // switching the line does not move it.
    place(console, {4, 4});
    put_char(console, 21, true);
    EXPECT_TRUE(console.key_line_on);
    EXPECT_EQ(screen_row(console, 25).substr(0, 9), "1       2");
    EXPECT_CURSOR(console, 4, 4);
    put_char(console, 21, true);
    EXPECT_FALSE(console.key_line_on);
    EXPECT_EQ(screen_row_trimmed(console, 25), "");
}

TEST(PutChar, BellGoesThroughDirectConsoleOutput) {
    {
        SCOPED_TRACE("screen");
        ConsoleState console;
        started(console);
        place(console, {2, 2});
        put_char(console, 7);
        // The bell is only counted: it stores no cell and leaves the cursor alone. The count
        // reaches 2 further down because the same fake is still in use.
        EXPECT_EQ(fake_platform().bells, 1);
        EXPECT_CURSOR(console, 2, 2);
        EXPECT_EQ(screen_row_trimmed(console, 2), "");
        console.echo_active = true;
        put_char(console, 7, true);
        EXPECT_EQ(fake_platform().bells, 2);
        EXPECT_EQ(fake_platform().output, "");
    }
    {
        // The echo is on the screen, but the system's console output is the redirected file:
        // the bell lands there as a byte.
        SCOPED_TRACE("echo with output redirected");
        ConsoleState console;
        started(console, facts_of(80, 25, false, true));
        console.echo_active = true;
        console.echo_on_screen = true;
        put_char(console, 7, true);
        EXPECT_EQ(fake_platform().bells, 0);
        EXPECT_EQ(fake_platform().output, "\x07");
        // The byte was sent without being counted. The same byte written as ordinary redirected
        // output does take a column, as the "bell" case of SendsTheBytesWithLineEndPairs shows.
        EXPECT_EQ(console.redirected_column, 1);
    }
}

// Writing a text in one call and writing its bytes one by one give the same screen.
TEST(PutChars, RunsMatchCharacterByCharacterWriting) {
    const std::string texts[] = {
        pattern(200),
        "tab\there\tand\tthere" + pattern(70),
        "ab\ncd\rEF\x1c\x1c\x1dgh\x1e\x1fij\x0bkl" + pattern(90),
        "\x01\x02\x08\x7f\xff\xb0\xdb" + pattern(78) +
            "\x0c"
            "after clearing",
        repeated('z', 80) + "\r" + repeated('y', 80) + "\t!",
    };
    for (const bool echo : {false, true}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + (echo ? " echo" : ""));
            ConsoleState whole;
            started(whole);
            whole.echo_active = echo;
            // Six columns are left in row 22, so pattern(200) fills rows 22 to 24 with 6 + 80 + 80
            // characters and makes the region scroll for the last 34. A run written in one piece
            // is thus tried across wraps and a scroll.
            place(whole, {22, 75});
            put_chars(whole, text.data(), text.size());

            ConsoleState single;
            // There is only one fake platform, so it is reset before the second console attaches
            // its grid. `whole` is compared from its own cells and cursor afterwards and no longer
            // needs it.
            reset_fake_platform(facts_of(80, 25));
            start_console(single, facts_of(80, 25));
            single.echo_active = echo;
            place(single, {22, 75});
            for (const char c : text) put_char(single, static_cast<std::uint8_t>(c));

            EXPECT_CURSOR(whole, single.cursor_row, single.cursor_column);
            for (int row = 1; row <= 25; ++row)
                ASSERT_EQ(screen_row(whole, row), screen_row(single, row)) << row;
        }
    }
}

// Bytes sent to redirected standard output: what arrives and the column count after them.
TEST(RedirectedOutput, SendsTheBytesWithLineEndPairs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string sent;
        int column;
    };
    // 10 and 13 each send a whole pair, so "\r\n" arrives as two. Byte 0 is neither sent nor
    // counted. 11 and 12 are sent as they are and set the count back to 1, and a tab is sent as
    // one byte but counts to the next stop. Other bytes take a column each, byte 8 included: the
    // five cursor bytes go from 1 to 6. Nothing wraps, and the count stays at 255 once there.
    const Case cases[] = {
        {"plain", "abc", "abc", 4},
        {"carriage return", "ab\r", "ab\r\n", 1},
        {"line feed", "ab\n", "ab\r\n", 1},
        {"both", "a\r\nb", "a\r\n\r\nb", 2},
        {"byte 0 dropped", "a\0b"s, "ab", 3},
        {"only byte 0", "\0"s, "", 1},
        {"tab", "\t", "\t", 9},
        {"tab from 5", "abcd\t", "abcd\t", 9},
        {"tab from 9", "12345678\t", "12345678\t", 17},
        {"home", "abc\x0b", "abc\x0b", 1},
        {"form feed", "abc\x0c", "abc\x0c", 1},
        {"bell", "a\x07", "a\x07", 3},
        {"cursor bytes and 8", "\x1c\x1d\x1e\x1f\x08", "\x1c\x1d\x1e\x1f\x08", 6},
        {"high bytes", "\xb0\xff", "\xb0\xff", 3},
        {"no wrap at the width", repeated('w', 100), repeated('w', 100), 101},
        {"count stops at 255", repeated('w', 300), repeated('w', 300), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleState console;
        started(console, facts_of(80, 25, false, true));
        put_chars(console, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(fake_platform().output, c.sent);
        EXPECT_EQ(console.redirected_column, c.column);
        EXPECT_EQ(current_column(console), c.column);
        // Redirected text leaves the screen's cursor and cells untouched; only the separate column
        // count moves.
        EXPECT_CURSOR(console, 1, 1);
        for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
    }
}

// What redirected output makes of bytes, one at a time: the model a long text must match
// wherever its special bytes stand.
std::string sent_one_by_one(std::string_view bytes, int& column) {
    // `column` is the starting column on entry and the final one on return. It is not held at 255
    // as the console's count is, so a caller with a longer text has to cut it before comparing.
    std::string sent;
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b == 0) continue;
        if (b == 10 || b == 13) {
            sent += "\r\n";
            column = 1;
        } else {
            sent += ch;
            // A tab from column 5 gives (4 / 8 + 1) × 8 + 1 = 9, and from column 9 it gives (8 / 8
            // + 1) × 8 + 1 = 17, so a tab at a stop goes on to the next.
            column = b == 9 ? ((column - 1) / 8 + 1) * 8 + 1 : (b == 11 || b == 12) ? 1 : column + 1;
        }
    }
    return sent;
}

TEST(RedirectedOutput, SpecialBytesAreFoundAtEveryPlaceOfALongText) {
    // Around the bytes that act, and the bytes just past them that do not.
    const std::uint8_t probes[] = {0, 1, 7, 8, 9, 10, 11, 12, 13, 14, 31, 32, 127, 128, 255};
    // Many lengths lie at multiples of 8 or just beside them, so a scan that takes several bytes
    // at a time meets the special byte both in a full block and in the leftover at the end. At 200
    // characters and one tab the column stays under 255, so the model's count needs no cut.
    for (std::size_t length : {8U, 9U, 15U, 16U, 17U, 23U, 24U, 31U, 32U, 33U, 40U, 126U, 127U, 200U}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const std::uint8_t probe : probes) {
                std::string text = pattern(length);
                text[at] = static_cast<char>(probe);
                // A second special byte further on, so a scan must go on after the first.
                if (at + 5 < length) text[at + 5] = '\r';
                SCOPED_TRACE(testing::Message()
                             << "length " << length << ", byte " << int{probe} << " at " << at);
                int column = 1;
                const std::string sent = sent_one_by_one(text, column);
                ConsoleState console;
                started(console, facts_of(80, 25, false, true));
                put_chars(console, text.data(), text.size());
                ASSERT_EQ(fake_platform().output, sent);
                ASSERT_EQ(console.redirected_column, column);
                // The same text as a line, from column 1, where the fit rule does nothing.
                started(console, facts_of(80, 25, false, true));
                write_line(console, text);
                ASSERT_EQ(fake_platform().output, sent + "\r\n");
                ASSERT_EQ(console.redirected_column, 1);
            }
        }
    }
}

// What arrives on standard output while `write` runs with `room` bytes free in a buffer that the
// console fills in place, as the real platform's is; room 0 is no buffer at all, as the fake has.
template <typename Write>
std::string arriving(std::size_t room, Write write) {
    static char bytes[2048];
    char* const kept_bytes = platform_output.bytes;
    const std::size_t kept_capacity = platform_output.capacity;
    const std::size_t kept_length = platform_output.length;
    // The buffer is declared filled up to here, which leaves exactly `room` bytes: with room 1500
    // the console starts writing at offset 548. `room` must not exceed the 2048 bytes, or this
    // subtraction would wrap round.
    const std::size_t earlier = sizeof bytes - room;  // stands for output that came before
    if (room > 0) {
        // platform_output is shared by the whole program, so its three fields are put back after
        // the call. Otherwise later tests would write into this buffer instead of reaching the
        // fake.
        platform_output.bytes = bytes;
        platform_output.capacity = sizeof bytes;
        platform_output.length = earlier;
    }
    write();
    // Whatever reached the fake comes first, then what still lies in the buffer. The subtraction
    // counts on the length not having fallen below `earlier`, so `room` has to hold all that
    // arrives.
    std::string sent = fake_platform().output;
    if (room > 0) sent.append(bytes + earlier, platform_output.length - earlier);
    platform_output.bytes = kept_bytes;
    platform_output.capacity = kept_capacity;
    platform_output.length = kept_length;
    return sent;
}

// The same bytes arrive, and the column comes out the same, whether they are made in the
// buffer, go through it in pieces because it has not room for the most they could grow to, or
// go to the platform with no buffer; as a text, as a line, and one byte at a time.
TEST(RedirectedOutput, TheBufferDoesNotChangeWhatArrives) {
    std::string long_text = pattern(600);
    // Tabs stand about byte 8, about byte 256 and at the very end. By index 254 the count has
    // already stopped at 255; the carriage return at 300 starts it again from 1, and it passes 255
    // once more before the end. The byte 0 makes the text that arrives differ in length from the
    // one given.
    for (const std::size_t at : {7U, 8U, 254U, 255U, 256U, 257U, 511U, 599U}) long_text[at] = '\t';
    long_text[300] = '\r';
    long_text[301] = '\0';
    const std::string texts[] = {
        "",
        "8",
        "\r",
        "\n",
        "abc\t",
        "12345678",
        "1234567\r",
        "123456789",
        "1234567890123456",
        "\v1234567",
        "ab\0cdefgh\x0c"s,
        "\x01\x02\x03\x04\x05\x06\x07\x08",
        "0123456789abcdefghij\t",
        repeated('w', 300),
        long_text,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
        // Starting at column 5 makes a tab depend on the count from before the call: in "abc\t"
        // the letters go from 5 to 8 and the tab moves to 9. The line below starts at column 1,
        // where write_line's fit rule does nothing.
        int column = 5;
        const std::string sent = sent_one_by_one(text, column);
        int line_column = 1;
        const std::string line = sent_one_by_one(text, line_column) + "\r\n";
        // No buffer; room for just what arrives, which is less than the most it could grow to;
        // room to spare.
        const auto rooms_for = [](const std::string& arrives) {
            // At least 1, because room 0 means no buffer, and the empty text would otherwise
            // repeat that case. A carriage return grows from one byte to two, so a text may need
            // up to twice its size, and the middle room is often less than that.
            return std::array<std::size_t, 3>{0, std::max<std::size_t>(arrives.size(), 1), 1500};
        };
        for (const std::size_t room : rooms_for(sent)) {
            SCOPED_TRACE(testing::Message() << "a text, room " << room);
            ConsoleState console;
            started(console, facts_of(80, 25, false, true));
            console.redirected_column = 5;
            EXPECT_EQ(arriving(room, [&] { put_chars(console, text.data(), text.size()); }), sent);
            EXPECT_EQ(console.redirected_column, std::min(column, 255));
        }
        for (const std::size_t room : rooms_for(line)) {
            SCOPED_TRACE(testing::Message() << "a line, room " << room);
            ConsoleState console;
            started(console, facts_of(80, 25, false, true));
            EXPECT_EQ(arriving(room, [&] { write_line(console, text); }), line);
            EXPECT_EQ(console.redirected_column, 1);

            ConsoleState bytewise_console;
            started(bytewise_console, facts_of(80, 25, false, true));
            // Does what write_line does at column 1, but with a separate call for each byte, so
            // the buffer is taken up in the smallest steps.
            const auto bytewise = [&] {
                for (const char byte : text) put_char(bytewise_console, static_cast<std::uint8_t>(byte));
                end_line(bytewise_console);
            };
            EXPECT_EQ(arriving(room, bytewise), line) << "one byte at a time";
            EXPECT_EQ(bytewise_console.redirected_column, 1);
        }
    }
}

TEST(RedirectedOutput, MarkedBytesGoAsTheyAre) {
    ConsoleState console;
    started(console, facts_of(80, 25, true, true));
    console.echo_active = true;
    // The mark has no effect on this route: 'a' and 8 are sent as bytes, though on the screen a
    // marked 'a' writes nothing. A 13 still becomes the pair.
    put_char(console, 'a', true);
    put_char(console, 8, true);
    put_char(console, 13, true);
    EXPECT_EQ(fake_platform().output, "a\x08\r\n");
}

TEST(RedirectedOutput, TheFitRuleCountsTheRedirectedColumn) {
    ConsoleState console;
    started(console, facts_of(80, 25, false, true));
    write_text(console, "Transmit Frequency: ");
    EXPECT_EQ(console.redirected_column, 21);
    // 21 + 60 - 1 = 80, so the text just fits and leaves the count at 81. The "x" would end at 81,
    // so a line end goes out before it and the count finishes at 2.
    write_text(console, repeated('6', 60));
    EXPECT_EQ(fake_platform().output, "Transmit Frequency: " + repeated('6', 60));
    write_text(console, "x");  // column 81: only an empty text fits there
    write_text(console, "");
    EXPECT_EQ(fake_platform().output, "Transmit Frequency: " + repeated('6', 60) + "\r\nx");
    EXPECT_EQ(console.redirected_column, 2);
}

TEST(RedirectedOutput, AScreenOfLinesArrivesAsLinesAndTheScreenIsOnlyCleared) {
    ConsoleState console;
    started(console, facts_of(80, 25, true, true));
    place(console, {6, 6});
    // Homes the screen cursor from (6, 6) and sends nothing, so the expected output begins with
    // the first line written.
    clear_console(console);
    write_line(console, "Non-Wireline Cellular Telephone");
    write_line(console, "");
    write_text(console, "     Cellular Band: ");
    write_line(console, "A");
    EXPECT_EQ(fake_platform().output, "Non-Wireline Cellular Telephone\r\n\r\n     Cellular Band: A\r\n");
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
    EXPECT_CURSOR(console, 1, 1);
    EXPECT_EQ(console.redirected_column, 1);
}

// A prepared text is written as its text is, on every route and from every column the fit rule
// tells apart: the same bytes out, the same column, the same screen and cursor. Redirected output
// copies the whole record in one piece where its buffer has room for all of it: with no buffer,
// with room for one byte less than the record and with room for the record and more, the same
// bytes arrive.
TEST(WritePrepared, WritesWhatWriteTextAndWriteLineWrite) {
    const std::string texts[] = {
        "",          "A",         "Transmit Frequency: ", "one\rtwo", "one\rtwo\r", "\r",
        pattern(60), pattern(61), pattern(79) + "\rxy",   "\t",       "a\nb",       std::string("a\0b", 3)};
    struct Route {
        const char* name;
        bool input_redirected;
        bool output_redirected;
        bool echo_on_screen;
    };
    // In the "nowhere" route both sides are redirected and the echo belongs to the screen, so
    // characters are neither shown nor sent. Prepared and plain writing must agree on that as
    // well.
    const Route routes[] = {
        {"screen", false, false, false}, {"redirected", true, true, false}, {"nowhere", true, true, true}};
    for (const std::string& text : texts) {
        const auto prepared_text = prepared_write_text<512>(text);
        const auto prepared_line = prepared_write_line<512>(text);
        // A text with a byte 0, a tab or a line feed cannot be prepared: `usable` must be false,
        // and such a record is not written. The length 3 is given because the search string itself
        // begins with a byte 0.
        const bool plain = text.find_first_of(std::string("\0\t\n", 3)) == std::string::npos;
        EXPECT_EQ(prepared_text.usable, plain) << text;
        if (!plain) continue;
        for (const Route& route : routes) {
            // Column 21 separates the texts of 60 and 61 characters: the first ends at 80 and
            // fits, the second makes the line end first. Column 81 is the pending wrap, where only
            // an empty text fits.
            for (const std::size_t column : {1U, 21U, 60U, 81U}) {
                for (const bool line : {false, true}) {
                    for (const std::size_t room : {0U, 511U, 512U, 1500U}) {
                        SCOPED_TRACE(testing::Message()
                                     << '"' << text << "\" " << route.name << ", column " << column
                                     << (line ? ", line" : "") << ", room " << room);
                        const auto written = [&](bool prepared) {
                            ConsoleState console;
                            started(console,
                                    facts_of(80, 25, route.input_redirected, route.output_redirected));
                            const std::string before = pattern(column - 1);
                            put_chars(console, before.data(), before.size());
                            // Set only after the filler is written. Set earlier, it would send the
                            // filler the "nowhere" way too, and the column count would stay at 1.
                            console.echo_on_screen = route.echo_on_screen;
                            // The plain writing gets no buffer in any round, so it is a fixed
                            // reference for each room that the prepared writing is tried with.
                            const std::string arrived = arriving(prepared ? room : 0, [&] {
                                if (prepared) {
                                    write_prepared(console, line ? prepared_line : prepared_text);
                                } else if (line) {
                                    write_line(console, text);
                                } else {
                                    write_text(console, text);
                                }
                            });
                            std::string screen;
                            for (int row = 1; row <= 25; ++row)
                                screen += screen_row_trimmed(console, row) + "\n";
                            // Bytes, column, screen and cursor are joined in one string, so a
                            // single comparison covers them all and a failure shows both complete
                            // results.
                            return testing::Message()
                                   << arrived << "|" << int{console.redirected_column} << "|" << screen << "|"
                                   << int{console.cursor_row} << "," << int{console.cursor_column};
                        };
                        EXPECT_EQ(written(true).GetString(), written(false).GetString());
                    }
                }
            }
        }
    }
}

// Texts prepared as one, the fit rule taken for the first: as the first written as a line and
// the rest after it, at column 1, where the fit rule does nothing.
TEST(WritePrepared, TextsAfterALineEndAreWrittenAsOne) {
    // The first text has 30 characters: at columns 1 and 21 it fits, ending at 30 and 50, and at
    // 60 it would end at 89, so a line end goes out before it.
    for (const std::size_t column : {1U, 21U, 60U}) {
        for (const bool redirected : {false, true}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (redirected ? ", redirected" : ""));
            auto prepared = prepared_write_line<512>(pattern(30));
            // Ends in a line end, so the 50 letters appended next also start at column 1. A piece
            // that ended in the middle of a row could make write_text end the line in the
            // reference, which the joined record would not do.
            append_prepared(prepared, "one\rtwo\r\r");
            append_prepared(prepared, pattern(50));
            const auto written = [&](bool as_one) {
                ConsoleState console;
                started(console, facts_of(80, 25, redirected, redirected));
                const std::string before = pattern(column - 1);
                put_chars(console, before.data(), before.size());
                if (as_one) {
                    write_prepared(console, prepared);
                } else {
                    write_line(console, pattern(30));
                    write_text(console, "one\rtwo\r\r");
                    write_text(console, pattern(50));
                }
                std::string screen;
                for (int row = 1; row <= 25; ++row) screen += screen_row_trimmed(console, row) + "\n";
                return testing::Message()
                       << fake_platform().output << "|" << int{console.redirected_column} << "|" << screen
                       << "|" << int{console.cursor_row} << "," << int{console.cursor_column};
            };
            EXPECT_EQ(written(true).GetString(), written(false).GetString());
        }
    }
}

// Where put_char goes while output is redirected, by the echo's routing flags.
TEST(RedirectedOutput, EchoRouting) {
    struct Case {
        const char* name;
        bool input_redirected;
        bool echo_on_screen;
        bool to_screen;
        bool to_output;
    };
    // echo_active is on in all four cases, so it does not decide the route. With echo_on_screen
    // off the characters go to the output; with it on they go to the screen, or nowhere when the
    // input is redirected too.
    constexpr Case cases[] = {
        {"keyboard, echo on screen", false, true, true, false},
        {"keyboard, after enter", false, false, false, true},
        {"both redirected, echo", true, true, false, false},
        {"both redirected, after enter", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleState console;
        started(console, facts_of(80, 25, c.input_redirected, true));
        console.echo_active = true;
        console.echo_on_screen = c.echo_on_screen;
        place(console, {13, 21});
        put_char(console, '8');
        // The first character goes through put_char and the other two through put_chars, so "880"
        // in one place shows that both follow the same route.
        const char more[] = "80";
        put_chars(console, more, 2);
        EXPECT_EQ(screen_row_trimmed(console, 13), c.to_screen ? repeated(' ', 20) + "880" : "");
        EXPECT_EQ(fake_platform().output, c.to_output ? "880" : "");
        EXPECT_EQ(console.redirected_column, c.to_output ? 4 : 1);
    }
}

TEST(CurrentColumn, FollowsTheSideThatIsWritten) {
    ConsoleState screen;
    started(screen);
    write_text(screen, "12345");
    EXPECT_EQ(current_column(screen), 6);
    EXPECT_EQ(line_width(screen), 80);

    ConsoleState redirected;
    started(redirected, facts_of(40, 25, false, true));
    write_text(redirected, "123");
    // Moves only the screen's cursor. With output redirected, current_column must still answer 4,
    // the column after "123", while line_width stays the screen's 40.
    place(redirected, {1, 30});
    EXPECT_EQ(current_column(redirected), 4);
    EXPECT_EQ(line_width(redirected), 40);
}

// The system's direct console output on the screen: a teletype at the cursor.
TEST(DirectConsoleOutput, IsATeletypeOnTheScreen) {
    ConsoleState console;
    started(console);
    console.key_line_on = true;
    draw_bottom_row(console);
    place(console, {3, 79});
    // 'a' and 'b' fill columns 79 and 80, and the cursor moves on to row 4 at once. Here a
    // carriage return only goes to column 1 and a line feed only goes down a row, while put_char
    // ends the line on either of them.
    for (const char c : "abc\r\nde"s) direct_console_output(console, static_cast<std::uint8_t>(c));
    EXPECT_EQ(screen_row(console, 3).substr(78), "ab");  // no pending wrap: 'c' went to row 4
    EXPECT_EQ(screen_row_trimmed(console, 4), "c");      // the CR went back to its column 1
    EXPECT_EQ(screen_row_trimmed(console, 5), "de");
    EXPECT_CURSOR(console, 5, 3);
    EXPECT_EQ(fake_platform().cursor_row, 5);
    EXPECT_EQ(fake_platform().cursor_column, 3);
    EXPECT_EQ(fake_platform().output, "");

    direct_console_output(console, 7);
    EXPECT_EQ(fake_platform().bells, 1);
    EXPECT_CURSOR(console, 5, 3);
}

TEST(DirectConsoleOutput, ScrollsTheWholeScreenAtTheBottom) {
    ConsoleState console;
    started(console);
    console.key_line_on = true;
    draw_bottom_row(console);
    const std::string key_line = screen_row(console, 25);
    place(console, {1, 1});
    write_text(console, "top");
    place(console, {25, 80});
    // On the last row the whole screen moves up, bottom row included, whereas end_line scrolls
    // only the region above it. The line feed keeps column 80, and "top" is lost from row 1.
    direct_console_output(console, 10);
    EXPECT_CURSOR(console, 25, 80);
    EXPECT_EQ(screen_row(console, 24), key_line);  // the bottom row moved up with the rest
    EXPECT_EQ(screen_row_trimmed(console, 25), "");
    EXPECT_EQ(screen_row_trimmed(console, 1), "");

    place(console, {25, 80});
    direct_console_output(console, 'Z');  // the last cell, then the next row by scrolling
    EXPECT_CURSOR(console, 25, 1);
    EXPECT_EQ(screen_row(console, 24).substr(79), "Z");
}

TEST(DirectConsoleOutput, StartsANewRowFromThePendingWrap) {
    ConsoleState console;
    started(console);
    write_text(console, pattern(80));
    // Column 81 has no cell to store in, so the output first goes to (2, 1) and the full row above
    // keeps its last letter.
    direct_console_output(console, '*');
    EXPECT_EQ(screen_row(console, 1), pattern(80));
    EXPECT_EQ(screen_row_trimmed(console, 2), "*");
}

TEST(DirectConsoleOutput, GoesToRedirectedOutputUnchanged) {
    ConsoleState console;
    started(console, facts_of(80, 25, false, true));
    // Unlike put_chars, this sends byte 0 and leaves CR and LF single, and the column count does
    // not change. The string object keeps the written \0 but not the literal's terminator, which a
    // loop over the plain literal would send as one more byte.
    for (const char c : "x\r\n\x07\0"s) direct_console_output(console, static_cast<std::uint8_t>(c));
    EXPECT_EQ(fake_platform().output, "x\r\n\x07\0"s);
    EXPECT_EQ(fake_platform().bells, 0);
    EXPECT_EQ(console.redirected_column, 1);
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(screen_row_trimmed(console, row), "") << row;
}

}  // namespace

}  // namespace tolvenar
