/*
 * Checks how keystrokes and redirected bytes become key events. The TranslateKey tests compare
 * translate_key and translate_input_byte with tables of PC character and scan codes. The terminal
 * tests go one stage further back: events_of feeds raw terminal bytes to a KeyDecoder, lets its
 * timeout settle what is held, and translates the keys that come out. The NextKeyEvent tests take
 * events from the fake platform, whose queued keys serve as the keyboard and whose input text
 * serves as redirected input. That platform is shared state, so each of those tests resets it
 * before setting it up.
 */
#include "console/key_acquisition.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "console/platform/key_decoder.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

// This and PrintTo stand outside the unnamed namespace so that argument-dependent lookup finds
// them from inside GoogleTest and from the comparisons of std::vector and std::optional.
static bool operator==(const KeyEvent& a, const KeyEvent& b) { return a.kind == b.kind && a.code == b.code; }

static void PrintTo(const KeyEvent& event, std::ostream* out) {
    // The names are indexed by the numeric value of the kind, so they must stay in the order of
    // its enumerators. The code is widened to int because a std::uint8_t would print as a
    // character.
    static constexpr const char* kinds[] = {"character", "editing", "function", "special", "end"};
    *out << kinds[static_cast<int>(event.kind)] << " " << int{event.code};
}

namespace {

using Kind = KeyEvent::Kind;

KeyEvent character(int code) { return {Kind::character, static_cast<std::uint8_t>(code)}; }
KeyEvent editing(int code) { return {Kind::editing_code, static_cast<std::uint8_t>(code)}; }
KeyEvent function(int number) { return {Kind::function_key, static_cast<std::uint8_t>(number)}; }
const KeyEvent special{Kind::special_key, 0};
const KeyEvent end_of_input{Kind::end_of_input, 0};

// Turns the success flag and output parameter into one value to compare: nullopt means the key is
// discarded, which differs from a special key, an event in its own right.
std::optional<KeyEvent> translated(PcKey key, bool enhanced = enhanced_keyboard) {
    KeyEvent event;
    if (!translate_key(key, enhanced, event)) return std::nullopt;
    return event;
}

// The control-character table, row by row as the key tables give it: the codes of a row, and
// the event they give, where a code of -1 stands for the key's own code.
struct ControlRow {
    std::vector<int> codes;
    Kind kind;
    int code;
};
// Two codes do not keep their own value: 27 gives editing code 21, the same as Ctrl+U, and 0 gives
// character 254.
const ControlRow control_rows[] = {
    {{2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 20, 21, 28, 29, 30, 31}, Kind::editing_code, -1},
    {{27}, Kind::editing_code, 21},
    {{0}, Kind::character, 254},
    {{1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26}, Kind::character, -1},
};

TEST(TranslateKey, ControlCharacterTable) {
    std::vector<int> seen;
    for (const ControlRow& row : control_rows) {
        for (const int code : row.codes) {
            SCOPED_TRACE(code);
            seen.push_back(code);
            const KeyEvent expected{row.kind, static_cast<std::uint8_t>(row.code < 0 ? code : row.code)};
            EXPECT_EQ(translate_input_byte(code), expected);
            // Only redirected input delivers a 0: a key with character code 0 is an extended key.
            if (code == 0) continue;
            // The scan code does not matter to a key with a character code.
            EXPECT_EQ(translated({static_cast<std::uint8_t>(code), 0x1E}), expected);
            EXPECT_EQ(translated({static_cast<std::uint8_t>(code), 0}), expected);
        }
    }
    // The rows name every code 0 to 31 once.
    std::sort(seen.begin(), seen.end());
    // Comparing the sorted codes with 0 to 31 catches both a code left out of the rows and one
    // listed twice.
    std::vector<int> all(32);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seen, all);
}

TEST(TranslateKey, EveryOtherCodeIsItsCharacter) {
    for (int code = 32; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(translate_input_byte(code), character(code)) << code;  // 254 too
        EXPECT_EQ(translated({c, 0}), character(code)) << code;          // 224, 240, 253 too
        // With a scan code, 0xE0 and 0xF0 mark a grey key, so {0xE0, 0x47} is Home and not
        // character 224. With scan code 0 they are ordinary characters, as the line above checks.
        if (code != 0xE0 && code != 0xF0) {
            EXPECT_EQ(translated({c, 0x47}), character(code)) << code;
        }
    }
    // The parameter has to be wider than a byte: -1 ends the input, while 255 is still a
    // character.
    EXPECT_EQ(translate_input_byte(-1), end_of_input);
}

TEST(TranslateKey, GreyKeyMarkOnlyWithTheEnhancedKeyboard) {
    EXPECT_EQ(translated({0xE0, 0x47}, true), editing(11));
    EXPECT_EQ(translated({0xF0, 0x53}, true), editing(127));
    EXPECT_EQ(translated({0xE0, 0x47}, false), character(0xE0));
    EXPECT_EQ(translated({0xF0, 0x53}, false), character(0xF0));
    EXPECT_EQ(translated({0xE0, 0x8D}, true), std::nullopt);  // Ctrl+Up: discarded
}

TEST(TranslateKey, CtrlBreakIsTheBreak) { EXPECT_EQ(translated({0, 0}), editing(3)); }

// The extended key table, swept over every scan code: each row of the table, and nothing else.
TEST(TranslateKey, ExtendedKeyTable) {
    // Entries start out as nullopt, so a scan code that is not filled in below is expected to be
    // discarded.
    std::optional<KeyEvent> expected[256];
    for (int s = 0x3B; s <= 0x44; ++s) expected[s] = function(s - 0x3A);
    expected[0x85] = function(11);
    expected[0x86] = function(12);
    // These are F1 to F10 with Shift, Ctrl and Alt, ten codes each; 0x87 to 0x8C are the same for
    // F11 and F12. A function key with a modifier gives a special event, not a function event.
    for (int s = 0x54; s <= 0x71; ++s) expected[s] = special;
    for (int s = 0x87; s <= 0x8C; ++s) expected[s] = special;
    for (const char letter : std::string_view("QWERTYUIOPASDFGHJKLZXCVBNM")) {
        static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        static constexpr int first[] = {0x10, 0x1E, 0x2C};
        // Alt+letter scan codes run along the keyboard rows. D is at index 2 of the second row, so
        // it gets 0x1E + 2 = 0x20; the other two rows do not contain it and are skipped.
        for (int r = 0; r < 3; ++r) {
            const std::size_t at = rows[r].find(letter);
            if (at != std::string_view::npos) expected[first[r] + static_cast<int>(at)] = special;
        }
    }
    expected[0x73] = editing(2);
    expected[0x75] = editing(5);
    expected[0x74] = editing(6);
    expected[0x47] = editing(11);
    expected[0x77] = editing(12);
    expected[0x4F] = editing(14);
    expected[0x52] = editing(18);
    // Ctrl+PgDn shares the number 26 with Ctrl+Z, but that one is a character event; only the kind
    // tells them apart.
    expected[0x76] = editing(26);
    expected[0x4D] = editing(28);
    expected[0x4B] = editing(29);
    expected[0x48] = editing(30);
    expected[0x50] = editing(31);
    expected[0x53] = editing(127);
    for (const int s : {0x03, 0x0F, 0x49, 0x51, 0x72, 0x84}) expected[s] = special;
    for (int s = 0x78; s <= 0x83; ++s) expected[s] = special;

    // Scan code 0 is left out because {0, 0} is Ctrl+Break and {0xE0, 0} is a plain character.
    for (int s = 1; s < 256; ++s) {
        const auto scan = static_cast<std::uint8_t>(s);
        EXPECT_EQ(translated({0, scan}), expected[s]) << std::hex << s;
        EXPECT_EQ(translated({0xE0, scan}), expected[s]) << std::hex << s;
    }
}

// What a terminal's bytes end up as: decoded, the pause passed, translated, the discarded
// keys passed over.
std::vector<KeyEvent> events_of(std::string_view bytes) {
    KeyDecoder decoder{};
    // Where char is signed, a byte such as 0xC3 would be negative, so it is cast before it is
    // widened.
    for (const char c : bytes) decoder_feed(decoder, static_cast<std::uint8_t>(c));
    // A lone Esc is held because it may begin a sequence or an Alt key. Without this call it would
    // give no event at all.
    decoder_timeout(decoder);
    std::vector<KeyEvent> events;
    PcKey key;
    while (decoder_pop(decoder, key)) {
        KeyEvent event;
        // A discarded key leaves no trace: Ctrl+Up decodes to {0, 0x8D}, which is not translated,
        // so the result is empty.
        if (translate_key(key, enhanced_keyboard, event)) events.push_back(event);
    }
    return events;
}

struct TerminalCase {
    const char* name;
    // A view carries its own length, which the Ctrl+2 row needs: its single byte is 0, and a plain
    // C string would end before it.
    std::string_view bytes;
    std::optional<KeyEvent> event;  // none: the key is discarded
};

// Every key the tables name, as xterm sends it (some in other terminals' forms too).
const TerminalCase terminal_cases[] = {
    // Control keys
    {"Ctrl+A", "\x01", character(1)},
    {"Ctrl+B", "\x02", editing(2)},
    {"Ctrl+C", "\x03", editing(3)},
    {"Ctrl+D", "\x04", character(4)},
    {"Ctrl+E", "\x05", editing(5)},
    {"Ctrl+F", "\x06", editing(6)},
    {"Ctrl+G", "\x07", editing(7)},
    {"Backspace", "\x7f", editing(8)},
    {"Backspace as Ctrl+H", "\x08", editing(8)},
    {"Tab", "\t", editing(9)},
    {"Ctrl+J", "\n", editing(10)},
    {"Ctrl+K", "\x0b", editing(11)},
    {"Ctrl+L", "\x0c", editing(12)},
    {"Enter", "\r", editing(13)},
    {"Ctrl+N", "\x0e", editing(14)},
    {"Ctrl+O", "\x0f", character(15)},
    {"Ctrl+R", "\x12", editing(18)},
    {"Ctrl+T", "\x14", editing(20)},
    {"Ctrl+U", "\x15", editing(21)},
    {"Ctrl+Z", "\x1a", character(26)},
    {"Esc", "\x1b", editing(21)},
    {"Ctrl+\\", "\x1c", editing(28)},
    {"Ctrl+]", "\x1d", editing(29)},
    {"Ctrl+6", "\x1e", editing(30)},
    {"Ctrl+-", "\x1f", editing(31)},
    {"Ctrl+2", std::string_view("\0", 1), special},
    // Characters
    {"a", "a", character('a')},
    {"blank", " ", character(' ')},
    {"e acute", "\xc3\xa9", character(130)},
    {"one half", "\xc2\xbd", character(171)},
    {"euro sign", "\xe2\x82\xac", special},
    {"invalid UTF-8", "\xff", special},
    // Function keys
    {"F1", "\x1bOP", function(1)},
    {"F2", "\x1bOQ", function(2)},
    {"F3", "\x1bOR", function(3)},
    {"F4", "\x1bOS", function(4)},
    {"F5", "\x1b[15~", function(5)},
    {"F6", "\x1b[17~", function(6)},
    {"F7", "\x1b[18~", function(7)},
    {"F8", "\x1b[19~", function(8)},
    {"F9", "\x1b[20~", function(9)},
    {"F10", "\x1b[21~", function(10)},
    {"F11", "\x1b[23~", function(11)},
    {"F12", "\x1b[24~", function(12)},
    {"F1 rxvt", "\x1b[11~", function(1)},
    {"F1 Linux console", "\x1b[[A", function(1)},
    {"Shift+F1", "\x1b[1;2P", special},
    {"Ctrl+F5", "\x1b[15;5~", special},
    {"Alt+F10", "\x1b[21;3~", special},
    {"Shift+F11", "\x1b[23;2~", special},
    {"Shift+F12", "\x1b[24;2~", special},
    {"Ctrl+F11", "\x1b[23;5~", special},
    {"Ctrl+F12", "\x1b[24;5~", special},
    {"Alt+F11", "\x1b[23;3~", special},
    {"Alt+F12", "\x1b[24;3~", special},
    // Cursor and editing keys
    {"Ctrl+Left", "\x1b[1;5D", editing(2)},
    {"Ctrl+Left rxvt", "\x1bOd", editing(2)},
    {"Ctrl+End", "\x1b[1;5F", editing(5)},
    {"Ctrl+Right", "\x1b[1;5C", editing(6)},
    {"Home", "\x1b[H", editing(11)},
    {"Home tmux", "\x1b[1~", editing(11)},
    {"Ctrl+Home", "\x1b[1;5H", editing(12)},
    {"End", "\x1b[F", editing(14)},
    {"End tmux", "\x1b[4~", editing(14)},
    {"Ins", "\x1b[2~", editing(18)},
    {"Ctrl+PgDn", "\x1b[6;5~", editing(26)},
    {"Right", "\x1b[C", editing(28)},
    {"Left", "\x1b[D", editing(29)},
    {"Up", "\x1b[A", editing(30)},
    {"Down", "\x1b[B", editing(31)},
    {"Del", "\x1b[3~", editing(127)},
    // Refused keys
    {"Shift+Tab", "\x1b[Z", special},
    {"PgUp", "\x1b[5~", special},
    {"PgDn", "\x1b[6~", special},
    {"Ctrl+PgUp", "\x1b[5;5~", special},
    {"Alt+A",
     "\x1b"
     "a",
     special},
    {"Alt+1",
     "\x1b"
     "1",
     special},
    {"Alt+=", "\x1b=", special},
    // Discarded keys: extended keys the table does not name
    {"Ctrl+Up", "\x1b[1;5A", std::nullopt},
    {"Alt+Home", "\x1b[1;3H", std::nullopt},
    {"Ctrl+Del", "\x1b[3;5~", std::nullopt},
    {"Alt+Enter", "\x1b\r", std::nullopt},
    {"Ctrl+Tab", "\x1b[1;5Z", std::nullopt},
};

TEST(KeyAcquisition, TerminalKeysGiveTheirEvents) {
    for (const TerminalCase& c : terminal_cases) {
        // The whole list is compared, so a sequence that gives its event and then a stray second
        // one fails too.
        std::vector<KeyEvent> expected;
        if (c.event) expected.push_back(*c.event);
        EXPECT_EQ(events_of(c.bytes), expected) << c.name;
    }
}

TEST(KeyAcquisition, EveryAltLetterIsRefused) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The letter is appended as a char because, inside one literal, a letter from a to f after
        // \x1b would be read as another hex digit.
        const std::string bytes = std::string("\x1b") + letter;
        EXPECT_EQ(events_of(bytes), std::vector<KeyEvent>{special}) << letter;
    }
}

// The tables' pairs of keys with one meaning.
TEST(KeyAcquisition, KeysThatShareAnEditingCode) {
    EXPECT_EQ(events_of("\x1b"), events_of("\x15"));       // Esc and Ctrl+U
    EXPECT_EQ(events_of("\x1b[H"), events_of("\x0b"));     // Home and Ctrl+K
    EXPECT_EQ(events_of("\x1b[F"), events_of("\x0e"));     // End and Ctrl+N
    EXPECT_EQ(translated({0, 0}), translated({3, 0x2E}));  // Ctrl+Break and Ctrl+C
}

// Each test gets a fresh ConsoleState from the fixture, but the fake platform outlives the test,
// hence the reset at the start of each one.
class NextKeyEvent : public testing::Test {
   protected:
    ConsoleState console;
};

TEST_F(NextKeyEvent, PassesOverDiscardedKeys) {
    reset_fake_platform();
    fake_platform().keys = {{0, 0x8D}, {0, 0x01}, {0, 0x97}, {'7', 0x08}, {0, 0x3B}};
    EXPECT_TRUE(key_waiting());
    // The first three keys are extended keys the table does not name. One call takes them and the
    // 7 behind them, leaving only F1 in the queue.
    EXPECT_EQ(next_key_event(console), character('7'));
    EXPECT_EQ(fake_platform().keys.size(), 1u);
    EXPECT_EQ(next_key_event(console), function(1));
    EXPECT_FALSE(key_waiting());
}

TEST_F(NextKeyEvent, KeyWaitingTakesNothing) {
    reset_fake_platform();
    fake_platform().keys = {{13, 0x1C}};
    EXPECT_TRUE(key_waiting());
    // Asking a second time shows that the first call did not use up the only key.
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(fake_platform().keys.size(), 1u);
    EXPECT_EQ(next_key_event(console), editing(13));
}

TEST_F(NextKeyEvent, RedirectedInputIsReadByteByByte) {
    reset_fake_platform();
    console.input_redirected = true;
    fake_platform().keys = {{'k', 0x25}};  // the keyboard is not read
    // The length is given because the text contains a 0 byte, at which a C string would end.
    fake_platform().input = std::string("8\x1b\0\xfe\r\n", 6);
    // Bytes are translated one at a time without the decoder: Esc gives 21 at once, and the 0 byte
    // and 0xFE both give character 254. CR and LF stay two events, and the end of input is
    // reported again on each further call.
    const KeyEvent expected[] = {character('8'), editing(21), character(254), character(254),
                                 editing(13),    editing(10), end_of_input,   end_of_input};
    for (const KeyEvent& e : expected) EXPECT_EQ(next_key_event(console), e);
    EXPECT_EQ(fake_platform().keys.size(), 1u);
}

}  // namespace

}  // namespace tolvenar
