#include "console/line_input.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

// Keys as the PC keyboard gives them (character code, scan code).
constexpr PcKey enter_key{13, 0x1C};
constexpr PcKey esc_key{27, 0x01};
constexpr PcKey backspace_key{8, 0x0E};
constexpr PcKey tab_key{9, 0x0F};
constexpr PcKey ctrl_a{1, 0x1E};
constexpr PcKey ctrl_c{3, 0x2E};
constexpr PcKey ctrl_g{7, 0x22};
constexpr PcKey ctrl_j{10, 0x24};
constexpr PcKey ctrl_l{12, 0x26};
constexpr PcKey ctrl_t{20, 0x14};
constexpr PcKey ctrl_u{21, 0x16};
constexpr PcKey ctrl_break{0, 0x00};
constexpr PcKey f1_key{0, 0x3B};
constexpr PcKey home_key{0, 0x47};
constexpr PcKey up_key{0, 0x48};
constexpr PcKey pgup_key{0, 0x49};
constexpr PcKey left_key{0, 0x4B};
constexpr PcKey right_key{0, 0x4D};
constexpr PcKey end_key{0, 0x4F};
constexpr PcKey down_key{0, 0x50};
constexpr PcKey ins_key{0, 0x52};
constexpr PcKey del_key{0, 0x53};
constexpr PcKey shift_tab{0, 0x0F};
constexpr PcKey alt_a{0, 0x1E};
constexpr PcKey ctrl_left{0, 0x73};
constexpr PcKey ctrl_right{0, 0x74};
constexpr PcKey ctrl_end{0, 0x75};
constexpr PcKey ctrl_pgdn{0, 0x76};

/// One step of a key script: a run of printable characters, or one key.
struct Stroke {
    std::string_view chars;
    PcKey key{};
    Stroke(const char* typed) : chars(typed) {}  // NOLINT: a script reads best as plain strings
    Stroke(PcKey k) : key(k) {}                  // NOLINT
};

class LineInput : public testing::Test {
   protected:
    ConsoleState console;

    void start(bool input_redirected = false, bool output_redirected = false) {
        PlatformFacts facts;
        facts.input_redirected = input_redirected;
        facts.output_redirected = output_redirected;
        reset_fake_platform(facts);
        start_console(console, facts);
        clear_console(console);
    }
    void SetUp() override { start(); }

    static void type(std::initializer_list<Stroke> script) {
        for (const Stroke& s : script) {
            if (s.chars.empty()) {
                fake_platform().keys.push_back(s.key);
            } else {
                for (char c : s.chars) fake_platform().keys.push_back({static_cast<std::uint8_t>(c), 0});
            }
        }
    }

    std::string read(std::uint16_t flags = 1, std::string_view prompt = {}, std::uint16_t fixed_length = 0) {
        Text target;
        read_line(console, prompt, target, fixed_length, flags);
        return std::string(text_view(target));
    }

    /// Runs read_line to the end of the program; returns the exit status.
    int read_to_exit(Text& target) {
        try {
            read_line(console, {}, target, 0, 1);
        } catch (const FakeExit& e) {
            return e.status;
        }
        ADD_FAILURE() << "read_line returned";
        return -1;
    }

    std::string row(int r, int from = 1, int to = 80) const {
        std::string s;
        for (int c = from; c <= to; ++c) s += static_cast<char>(console.cells[r - 1][c - 1].character);
        return s;
    }
    bool screen_holds(std::string_view text) const {
        for (int r = 1; r <= 25; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string trimmed_row(int r) const {
        std::string s = row(r);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    void place_cursor(std::uint8_t r, std::uint8_t c) {
        console.cursor_row = r;
        console.cursor_column = c;
    }
};

// Each script is typed at the keyboard and ended with ENTER; the line returned is compared.
struct ScriptCase {
    const char* what;
    std::initializer_list<Stroke> script;
    const char* line;
    int bells;
};

TEST_F(LineInput, EditingKeysShapeTheLine) {
    const ScriptCase cases[] = {
        {"plain entry", {"870.03"}, "870.03", 0},
        {"nothing typed", {}, "", 0},
        {"blanks kept as typed", {"  87 0 "}, "  87 0 ", 0},
        {"Ctrl+A is a character", {"a", ctrl_a, "b"}, "a\001b", 0},
        // Overwrite is the mode at the start; Ins toggles.
        {"overwrite replaces", {"abc", home_key, "x"}, "xbc", 0},
        {"insert inserts", {"abc", home_key, ins_key, "x"}, "xabc", 0},
        {"insert twice is overwrite", {"abc", home_key, ins_key, ins_key, "x"}, "xbc", 0},
        {"overwrite grows past the end", {"abc", left_key, "xyz"}, "abxyz", 0},
        // The movement keys end insert mode; Backspace, Del and Tab keep it.
        {"Home ends insert", {"abc", ins_key, home_key, "x"}, "xbc", 0},
        {"Left ends insert", {"abc", ins_key, left_key, "x"}, "abx", 0},
        {"Right ends insert", {"abc", home_key, ins_key, right_key, "x"}, "axc", 0},
        {"Ctrl+J ends insert and does nothing else", {"abc", left_key, ins_key, ctrl_j, "x"}, "abx", 0},
        {"Backspace keeps insert", {"abcd", left_key, left_key, ins_key, backspace_key, "x"}, "axcd", 0},
        {"Del keeps insert", {"abcd", left_key, left_key, ins_key, del_key, "x"}, "abxd", 0},
        {"Tab keeps insert", {"ab", home_key, ins_key, tab_key, "x"}, "        xab", 0},
        // Deleting.
        {"Backspace before the cursor", {"abc", backspace_key}, "ab", 0},
        {"Backspace at index 0 deletes under the cursor", {"abc", home_key, backspace_key}, "bc", 0},
        {"Backspace on an empty line", {backspace_key, backspace_key}, "", 0},
        {"Del under the cursor", {"abc", home_key, del_key}, "bc", 0},
        {"Del at the end", {"abc", del_key}, "abc", 0},
        {"Ctrl+End erases to the end", {"abcdef", left_key, left_key, left_key, ctrl_end}, "abc", 0},
        {"Esc erases the line", {"abc", esc_key}, "", 0},
        {"Ctrl+U erases the line", {"abc", left_key, ctrl_u, "x"}, "x", 0},
        // Movement.
        {"Left at index 0 stays", {"ab", home_key, left_key, "x"}, "xb", 0},
        {"Right at the end adds a blank", {"ab", right_key, "c"}, "ab c", 0},
        {"Right at the end alone", {"ab", right_key}, "ab ", 0},
        {"End after Home", {"ab", home_key, end_key, "c"}, "abc", 0},
        {"word left from the end", {"ab cd  ef", ctrl_left, "X"}, "ab cd  Xf", 0},
        {"word left twice", {"ab cd  ef", ctrl_left, ctrl_left, "X"}, "ab Xd  ef", 0},
        {"word left to index 0", {"  ab", ctrl_left, ctrl_left, "X"}, "X ab", 0},
        {"word right", {"ab cd  ef", home_key, ctrl_right, "X"}, "ab Xd  ef", 0},
        {"word right over punctuation", {"870.03", home_key, ctrl_right, "X"}, "870.X3", 0},
        {"word right stops at the end", {"ab cd", home_key, ctrl_right, ctrl_right, "X"}, "ab cdX", 0},
        // Tab reaches the next stop, in the current mode.
        {"Tab at index 0", {tab_key, "x"}, "        x", 0},
        {"Tab at index 3", {"abc", tab_key, "x"}, "abc     x", 0},
        {"Tab in overwrite replaces", {"abcdefghij", home_key, tab_key}, "        ij", 0},
        // Keys that act as nothing, or refuse with the bell.
        {"F1 does nothing", {"ab", f1_key, "c"}, "abc", 0},
        {"refused keys",
         {"ab", up_key, down_key, pgup_key, shift_tab, alt_a, ctrl_g, ctrl_l, ctrl_pgdn, "c"},
         "abc",
         8},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        type(c.script);
        type({enter_key});
        EXPECT_EQ(read(), c.line);
        EXPECT_EQ(fake_platform().bells, c.bells);
        EXPECT_TRUE(fake_platform().keys.empty());
    }
}

TEST_F(LineInput, TheFirstElevenKeysOfTheTableEndInsertMode) {
    // After Ins and the key, the shape of the cursor while ENTER is awaited tells the mode.
    struct Case {
        const char* what;
        PcKey key;
        bool ends_insert;
    };
    const Case cases[] = {
        {"Ctrl+Left", ctrl_left, true},
        {"Ctrl+End", ctrl_end, true},
        {"Ctrl+Right", ctrl_right, true},
        {"Ctrl+J", ctrl_j, true},
        {"Home", home_key, true},
        {"End", end_key, true},
        {"Esc", esc_key, true},
        {"Right", right_key, true},
        {"Left", left_key, true},
        {"Backspace", backspace_key, false},
        {"Tab", tab_key, false},
        {"Del", del_key, false},
        {"Ctrl+T", ctrl_t, false},
        {"Up (refused)", up_key, false},
        {"F1", f1_key, false},
        {"a character", {'z', 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        type({"abcd", left_key, left_key, ins_key, c.key, enter_key});
        read();
        ASSERT_FALSE(fake_platform().waits.empty());
        EXPECT_EQ(fake_platform().waits.back().shape,
                  c.ends_insert ? CursorShape::underline : CursorShape::block);
    }
}

TEST_F(LineInput, TypeAheadIsPlacedInBatchesOrKeyByKey) {
    // With every key already waiting, the batches are placed whole; keys typed one by one are
    // placed as they come. Either way the screen ends the same.
    for (bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "typed ahead" : "typed slowly");
        start();
        fake_platform().keys_show_waiting = waiting;
        type({"the quick brown fox jumps over", home_key, ctrl_right, ins_key, "very ", enter_key});
        EXPECT_EQ(read(), "the very quick brown fox jumps over");
        EXPECT_EQ(trimmed_row(1), "the very quick brown fox jumps over");
        EXPECT_EQ(console.cursor_row, 2);
        EXPECT_EQ(console.cursor_column, 1);
    }
}

TEST_F(LineInput, TheLineStopsAt255WithABell) {
    const std::string full(255, 'x');
    for (bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "typed ahead" : "typed slowly");
        start();
        fake_platform().keys_show_waiting = waiting;
        type({full.c_str(), ctrl_j, "y", enter_key});
        EXPECT_EQ(read(), full);
        EXPECT_EQ(fake_platform().bells, 1);
    }
    // Insert mode in the middle of a full line, a Tab and a Right at the end: all refused.
    start();
    type({full.c_str(), home_key, ins_key, "y", tab_key, end_key, right_key, enter_key});
    EXPECT_EQ(read(), full);
    EXPECT_EQ(fake_platform().bells, 3);
    // Overwrite at the end of a full line is refused too; inside it, it is not.
    start();
    type({full.c_str(), left_key, "yz", left_key, "w", enter_key});
    EXPECT_EQ(read(), std::string(253, 'x') + "wx");
    EXPECT_EQ(fake_platform().bells, 1);
}

TEST_F(LineInput, ABatchThatDoesNotFitIsDroppedWhole) {
    // 250 characters, then ten typed ahead in one burst: the burst is one batch and is refused
    // with one bell. Typed one by one, five of them fit and five are refused.
    const std::string start_text(250, 'a');
    start();
    type({start_text.c_str(), ctrl_j, "0123456789", enter_key});
    EXPECT_EQ(read(), start_text);
    EXPECT_EQ(fake_platform().bells, 1);

    start();
    fake_platform().keys_show_waiting = false;
    type({start_text.c_str(), ctrl_j, "0123456789", enter_key});
    EXPECT_EQ(read(), start_text + "01234");
    EXPECT_EQ(fake_platform().bells, 5);
}

// Digits that never repeat at a distance of 16 or 32, so that a line made of two pieces of them
// cannot pass for their start.
std::string counting_digits(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('0' + i % 7);
    return s;
}

TEST_F(LineInput, ALongRunOfCharactersKeepsOnlyItsStart) {
    // Typed ahead, characters come in batches of 16: the batch that would pass 255 is refused
    // with a bell, and so is the rest of the run up to the next editing code, also a shorter last
    // batch that would fit. Typed one by one, every key past 255 is refused with its bell.
    struct Case {
        std::size_t length;
        int bells_in_batches;
    };
    const Case cases[] = {{255, 0}, {256, 1}, {260, 1}, {262, 1}, {300, 3}, {70000, 4360}};
    enum class Way { typed_ahead, redirected, typed_slowly };
    for (const Case& c : cases) {
        const std::string typed = counting_digits(c.length);
        for (Way way : {Way::typed_ahead, Way::redirected, Way::typed_slowly}) {
            SCOPED_TRACE(std::to_string(c.length) + " characters, way " +
                         std::to_string(static_cast<int>(way)));
            start(way == Way::redirected, false);
            if (way == Way::redirected) {
                fake_platform().input = typed + "\r";
            } else {
                fake_platform().keys_show_waiting = way == Way::typed_ahead;
                type({typed.c_str(), enter_key});
            }
            const bool slowly = way == Way::typed_slowly;
            const std::size_t kept = c.length <= 255 ? c.length : slowly ? 255 : 240;
            EXPECT_EQ(read(), typed.substr(0, kept));
            EXPECT_EQ(fake_platform().bells, slowly ? static_cast<int>(c.length - kept) : c.bells_in_batches);
        }
    }
}

TEST_F(LineInput, AnEditingCodeEndsTheRunThatLostABatch) {
    const std::string long_run = counting_digits(262);
    const std::string kept = long_run.substr(0, 240);
    // 250 characters fit; the Tab's 6 blanks after them do not, and are refused on their own.
    const std::string short_run = counting_digits(250);
    struct Case {
        const char* what;
        const std::string& typed;
        PcKey key;
        std::string line;
        int bells;
    };
    const Case cases[] = {
        {"Ctrl+J, which only ends insert mode", long_run, ctrl_j, kept + "ab", 1},
        {"Backspace", long_run, backspace_key, kept.substr(0, 239) + "ab", 1},
        {"F1, no editing code", long_run, f1_key, kept, 1},
        {"PgUp, refused, no editing code", long_run, pgup_key, kept, 2},
        {"Tab whose blanks do not fit", short_run, tab_key, short_run + "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        type({c.typed.c_str(), c.key, "ab", enter_key});
        EXPECT_EQ(read(), c.line);
        EXPECT_EQ(fake_platform().bells, c.bells);
    }
}

TEST_F(LineInput, TheScreenFollowsTheLine) {
    type({"abcdef", home_key, del_key, end_key, backspace_key});
    type({enter_key});
    EXPECT_EQ(read(), "bcde");
    EXPECT_EQ(row(1, 1, 8), "bcde    ");

    // Esc blanks what was typed and the cursor returns to the input origin.
    start();
    type({"Prompt", esc_key});
    type({"12345678", home_key, ctrl_right, ins_key, "ab", esc_key, enter_key});
    EXPECT_EQ(read(1, "? "), "");
    EXPECT_EQ(row(1, 1, 14), "?             ");
    EXPECT_EQ(fake_platform().waits.back().row, 1);
    EXPECT_EQ(fake_platform().waits.back().column, 3);

    // Ctrl+A shows as its glyph, byte 1 in the cell.
    start();
    type({ctrl_a, enter_key});
    EXPECT_EQ(read(), "\x01");
    EXPECT_EQ(console.cells[0][0].character, 1);
}

TEST_F(LineInput, TheCursorIsShownInTheShapeOfTheModeWhileAKeyIsAwaited) {
    fake_platform().keys_show_waiting = false;
    type({"ab", ins_key, "c", left_key, enter_key});
    EXPECT_EQ(read(), "abc");
    const std::vector<FakeWait>& w = fake_platform().waits;
    ASSERT_EQ(w.size(), 6u);
    const CursorShape expected[] = {CursorShape::underline, CursorShape::underline, CursorShape::underline,
                                    CursorShape::block,     CursorShape::block,     CursorShape::underline};
    const std::uint8_t columns[] = {1, 2, 3, 3, 4, 3};
    for (std::size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].shape, expected[i]);
        EXPECT_EQ(w[i].row, 1);
        EXPECT_EQ(w[i].column, columns[i]);
    }
    EXPECT_EQ(fake_platform().cursor_shape, CursorShape::hidden);
}

TEST_F(LineInput, ALineRunsOnOverRowsAndWraps) {
    // The prompt leaves ten columns; the next twenty characters go on to the second row.
    const std::string prompt(70, '.');
    type({"0123456789abcdefghij", home_key, enter_key});
    EXPECT_EQ(read(1, prompt), "0123456789abcdefghij");
    EXPECT_EQ(row(1, 71, 80), "0123456789");
    EXPECT_EQ(trimmed_row(2), "abcdefghij");
    // ENTER on the first row: the next output starts on the second row, over the rest.
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cursor_column, 1);

    // Home walks back over the row boundary; a deletion there pulls the next row's start back.
    start();
    type({"0123456789abcdefghij", home_key, del_key});
    type({enter_key});
    EXPECT_EQ(read(1, prompt), "123456789abcdefghij");
    EXPECT_EQ(row(1, 71, 80), "123456789a");
    EXPECT_EQ(row(2, 1, 10), "bcdefghij ");
}

TEST_F(LineInput, ALineThatFillsTheLastColumnMovesTheCursorOnAtOnce) {
    const std::string prompt(70, '.');
    fake_platform().keys_show_waiting = false;
    type({"0123456789", enter_key});
    EXPECT_EQ(read(1, prompt), "0123456789");
    // The cursor was shown at column 1 of the next row while ENTER was awaited...
    EXPECT_EQ(fake_platform().waits.back().row, 2);
    EXPECT_EQ(fake_platform().waits.back().column, 1);
    // ...so ENTER leaves that row empty and the next output starts one row further down.
    EXPECT_EQ(trimmed_row(2), "");
    EXPECT_EQ(console.cursor_row, 3);
    EXPECT_EQ(console.cursor_column, 1);

    // A prompt that ends in the last column leaves the cursor in the pending wrap: the editor
    // starts on the next row.
    start();
    type({"x", enter_key});
    EXPECT_EQ(read(1, std::string(80, '.')), "x");
    EXPECT_EQ(trimmed_row(2), "x");
}

TEST_F(LineInput, ALineAtTheBottomOfTheRegionScrollsIt) {
    place_cursor(24, 1);
    const std::string text = std::string(80, 'a') + "bbbb";
    type({text.c_str(), home_key, "X", enter_key});
    EXPECT_EQ(read(), "X" + text.substr(1));
    EXPECT_EQ(row(23), "X" + std::string(79, 'a'));
    EXPECT_EQ(trimmed_row(24), "bbbb");
    EXPECT_EQ(trimmed_row(25), "");
    // ENTER on row 23, so the next output starts on row 24.
    EXPECT_EQ(console.cursor_row, 24);
    EXPECT_EQ(console.cursor_column, 1);
}

TEST_F(LineInput, ENTERInsideTheLineReturnsItWholeAndEndsTheRow) {
    type({"870.04", left_key, left_key, left_key, enter_key});
    EXPECT_EQ(read(), "870.04");
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cursor_column, 1);

    // With the bit of value 2 the output position stays where the cursor stood.
    start();
    type({"870.04", left_key, left_key, enter_key});
    EXPECT_EQ(read(2), "870.04");
    EXPECT_EQ(console.cursor_row, 1);
    EXPECT_EQ(console.cursor_column, 5);
}

TEST_F(LineInput, TheTargetIsCutOrPaddedToAFixedLength) {
    type({"abcdef", enter_key, "ab", enter_key});
    EXPECT_EQ(read(1, {}, 4), "abcd");
    EXPECT_EQ(read(1, {}, 4), "ab  ");
}

TEST_F(LineInput, CtrlTSwitchesTheKeyLineAndLeavesTheLineAlone) {
    std::string key_line;
    for (int k = 1; k <= 10; ++k) {
        std::string field = std::to_string(k);
        field.resize(8, ' ');
        key_line += field;
    }
    type({"ab", ctrl_t, "c", enter_key});
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(row(25), key_line);
    EXPECT_EQ(trimmed_row(1), "abc");
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_TRUE(console.key_line_on);

    // It stays on for the next line, and a second Ctrl+T blanks the row.
    type({"d", ctrl_t, enter_key});
    EXPECT_EQ(read(), "d");
    EXPECT_EQ(trimmed_row(25), "");
    EXPECT_FALSE(console.key_line_on);
    EXPECT_EQ(trimmed_row(2), "d");
}

TEST_F(LineInput, TheBreakKeysEndTheProgram) {
    for (PcKey key : {ctrl_c, ctrl_break}) {
        start();
        type({"880", home_key, key, "more"});
        fake_platform().later_keys.push_back({'q', 0});  // the key that answers the end's wait
        Text target;
        assign_text(target, "old");
        EXPECT_EQ(read_to_exit(target), 0);
        EXPECT_EQ(text_view(target), "old");
        EXPECT_EQ(row(1, 1, 10), "880*Break*");
        EXPECT_TRUE(fake_platform().keys.empty());
        EXPECT_FALSE(console.echo_active);
        EXPECT_FALSE(console.echo_on_screen);
    }
}

// Redirected standard input: bytes instead of keys.
class RedirectedLineInput : public LineInput {
   protected:
    void SetUp() override { start(true, false); }
    void feed(std::string_view bytes) { fake_platform().input.assign(bytes); }
};

TEST_F(RedirectedLineInput, BytesAreEditedAsTheirKeys) {
    struct Case {
        std::string_view bytes;
        const char* line;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"870.04\r"sv, "870.04"},
        {"\r"sv, ""},
        {"ab\tc\r"sv, "ab      c"},
        {"abc\bd\r"sv, "abd"},
        {"abc\033d\r"sv, "d"},
        {"a\0b\r"sv, "a\376b"},
        {"a\001\177\377\r"sv, "a\001\177\377"},
        // A line feed of its own only ends insert mode: Left, Left, Ctrl+R, the line feed, x.
        {"abcd\035\035\022\nx\r"sv, "abxd"},
        {"abcd\035\035\022x\r"sv, "abxcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        start(true, false);
        feed(c.bytes);
        EXPECT_EQ(read(), c.line);
        EXPECT_EQ(trimmed_row(1), c.line);
        EXPECT_EQ(console.cursor_row, 2);
    }
}

TEST_F(RedirectedLineInput, CarriageReturnAndLineFeedIsOneLineEnd) {
    feed("870.04\r\n");
    EXPECT_EQ(read(), "870.04");
    Text target;
    EXPECT_EQ(read_to_exit(target), 0);
    EXPECT_EQ(target.length, 0);
    EXPECT_TRUE(screen_holds("Input past end of file"));
}

TEST_F(RedirectedLineInput, TheEndOfInputEndsTheProgramWhateverStandsOnTheLine) {
    feed("870");
    Text target;
    EXPECT_EQ(read_to_exit(target), 0);
    EXPECT_EQ(target.length, 0);
    EXPECT_FALSE(console.echo_active);
    EXPECT_FALSE(console.echo_on_screen);
    EXPECT_TRUE(screen_holds("Input past end of file"));
    // Standard output is the screen, so the editing was shown there.
    for (const FakeWait& w : fake_platform().waits) EXPECT_EQ(w.shape, CursorShape::underline);
}

TEST_F(RedirectedLineInput, ByteThreeBreaks) {
    feed("88\0030\r");
    Text target;
    EXPECT_EQ(read_to_exit(target), 0);
    EXPECT_EQ(target.length, 0);
    EXPECT_TRUE(screen_holds("*Break*"));
}

TEST_F(RedirectedLineInput, CharactersArePlacedSixteenAtATime) {
    // Without keys waiting, the characters gather until 16 are pending: 260 characters come as
    // sixteen batches and a rest of four; the batch that would pass 255 is dropped whole, and the
    // rest after it too.
    feed(std::string(260, 'x') + "\r");
    EXPECT_EQ(read(), std::string(240, 'x'));
    EXPECT_EQ(fake_platform().bells, 1);
}

// Redirected standard output: the finished line goes there, once and whole.
TEST_F(LineInput, WithOutputRedirectedTheEchoStaysOnTheScreen) {
    start(false, true);
    type({"870.04", home_key, right_key, enter_key});
    EXPECT_EQ(read(), "870.04");
    EXPECT_EQ(fake_platform().output, "870.04\r\n");
    EXPECT_EQ(trimmed_row(1), "870.04");
    // The line end is made on the screen as well.
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cursor_column, 1);
    EXPECT_EQ(console.redirected_column, 1);
}

TEST_F(LineInput, WithBothRedirectedNothingReachesTheScreen) {
    start(true, true);
    fake_platform().input = "abc\b\033870.04\r\r";
    EXPECT_EQ(read(), "870.04");
    EXPECT_EQ(read(), "");
    EXPECT_EQ(fake_platform().output, "870.04\r\n\r\n");
    EXPECT_EQ(trimmed_row(1), "");
    EXPECT_EQ(console.cursor_row, 1);
    EXPECT_EQ(console.cursor_column, 1);
    for (const FakeWait& w : fake_platform().waits) EXPECT_EQ(w.shape, CursorShape::hidden);
}

// Both sides redirected: a line of at most 255 characters the editor places as they are is taken
// from the input whole, anything else byte by byte, and either way the run gives the same lines and
// the same bytes of output, bells and failure report included.
struct WholeRun {
    std::vector<std::string> lines;
    std::string output;
    int status = -1;
    std::size_t taken_whole = 0;
};

class BothRedirectedLineInput : public LineInput {
   protected:
    WholeRun run(std::string_view input, bool whole) {
        start(true, true);
        fake_platform().input.assign(input);
        fake_platform().input_lines_whole = whole;
        WholeRun r;
        try {
            for (;;) r.lines.push_back(read());
        } catch (const FakeExit& e) {
            r.status = e.status;
        }
        r.output = fake_platform().output;
        r.taken_whole = fake_platform().lines_taken_whole;
        return r;
    }
};

TEST_F(BothRedirectedLineInput, LinesTakenWholeGiveTheBytesOfLinesTakenByteByByte) {
    using namespace std::string_literals;
    const std::string long_line = counting_digits(300);
    const struct {
        std::string input;
        std::size_t whole;  ///< lines taken whole
    } cases[] = {
        {"870.04\r\n885\r\n\r\n", 3},  // the line feed of each CR LF starts the next line
        {"870.04\r885\r\r", 3},
        {"\n870\r\r", 2},  // a line feed before the first line as well
        {std::string(255, '8') + "\r" + std::string(256, '8') + "\r" + long_line + "\r\r", 2},
        {std::string(262, ' ') + "\r\r", 1},
        // after the line feed of a CR LF, the longest line taken as it is and the shortest not
        {"1\r\n" + std::string(255, '7') + "\r\n" + std::string(256, '8') + "\r\n\r", 3},
        {"a\001\032\177\376\377\r\r", 2},  // control characters entered as characters, high bytes
        {"abc\b\033870.04\r\r"s, 1},       // editing codes: byte by byte
        {"ab\tc\r\r", 1},
        {"a\0b\r\r"s, 1},             // a NUL is entered as 254
        {"ab\ncd\r\r", 1},            // a line feed inside a line, which only ends insert mode
        {long_line + "\022\r\r", 1},  // a long line, then insert mode
        {"88\0030\r"s, 0},            // the break
        {"870\r885", 1},              // the end of input inside a line
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        const WholeRun whole = run(c.input, true);
        const WholeRun by_byte = run(c.input, false);
        EXPECT_EQ(whole.lines, by_byte.lines);
        EXPECT_EQ(whole.output, by_byte.output);
        EXPECT_EQ(whole.status, by_byte.status);
        EXPECT_EQ(whole.taken_whole, c.whole);
        EXPECT_EQ(by_byte.taken_whole, 0U);
    }
}

}  // namespace

}  // namespace tolvenar
