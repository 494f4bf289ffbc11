#include "console/platform/windows/windows_key_records.hpp"

#include <ostream>

#include <gtest/gtest.h>

#include "console/platform/key_decoder.hpp"
#include "console/platform/pc_keyboard.hpp"

namespace tolvenar {

static bool operator==(const PcKey& a, const PcKey& b) {
    return a.char_code == b.char_code && a.scan_code == b.scan_code;
}

static void PrintTo(const PcKey& key, std::ostream* out) {
    *out << "{" << int{key.char_code} << ", 0x" << std::hex << int{key.scan_code} << std::dec << "}";
}

namespace {

using namespace console_key;

constexpr std::uint32_t ctrl = left_ctrl;
constexpr std::uint32_t alt = left_alt;
constexpr std::uint32_t grey = enhanced;
constexpr std::uint32_t num_lock = 0x0020;  // a lock key's bit changes no key

struct KeyCase {
    const char* name;
    ConsoleKeyRecord record;  ///< {down, virtual key, scan code, character, control state}
    PcKey key;
};

// Key records as the console gives them, and the key pair the PC keyboard gives for the key.
constexpr KeyCase key_cases[] = {
    // Typed characters; Ctrl with a letter, Alt outranks Ctrl and Shift
    {"a", {true, 0x41, 0x1E, u'a', 0}, {'a', 0x1E}},
    {"Shift+A", {true, 0x41, 0x1E, u'A', shift}, {'A', 0x1E}},
    {"a with NumLock on", {true, 0x41, 0x1E, u'a', num_lock}, {'a', 0x1E}},
    {"Ctrl+A", {true, 0x41, 0x1E, 1, ctrl}, {1, 0x1E}},
    {"Ctrl+C", {true, 0x43, 0x2E, 3, right_ctrl}, {3, 0x2E}},
    {"Alt+A", {true, 0x41, 0x1E, u'a', alt}, {0, 0x1E}},
    {"Alt+Ctrl+A", {true, 0x41, 0x1E, 1, alt | ctrl}, {0, 0x1E}},
    {"Alt+1", {true, 0x31, 0x02, u'1', right_alt}, {0, 0x78}},
    {"Alt+Space", {true, 0x20, 0x39, u' ', alt}, {' ', 0x39}},
    {"Ctrl+2", {true, 0x32, 0x03, 0, ctrl}, {0, 0x03}},
    // AltGr (Right Alt with Left Ctrl) types its character
    {"AltGr+Q types @", {true, 0x51, 0x10, u'@', right_alt | left_ctrl}, {'@', 0x03}},
    // Keys that keep their scan code whatever they type
    {"Enter", {true, 0x0D, 0x1C, 13, 0}, {13, 0x1C}},
    {"Ctrl+Enter", {true, 0x0D, 0x1C, 10, ctrl}, {10, 0x1C}},
    {"grey Enter", {true, 0x0D, 0x1C, 13, grey}, {13, 0xE0}},
    {"grey slash", {true, 0x6F, 0x35, u'/', grey}, {'/', 0xE0}},
    {"Esc", {true, 0x1B, 0x01, 27, 0}, {27, 0x01}},
    {"Esc typing nothing", {true, 0x1B, 0x01, 0, 0}, {27, 0x01}},
    {"Alt+Esc typing nothing", {true, 0x1B, 0x01, 0, alt}, {0, 0x01}},
    {"Backspace", {true, 0x08, 0x0E, 8, 0}, {8, 0x0E}},
    {"Ctrl+Backspace", {true, 0x08, 0x0E, 127, ctrl}, {127, 0x0E}},
    {"Tab", {true, 0x09, 0x0F, 9, 0}, {9, 0x0F}},
    {"Shift+Tab", {true, 0x09, 0x0F, 0, shift}, {0, 0x0F}},
    {"Ctrl+Tab", {true, 0x09, 0x0F, 0, ctrl}, {0, 0x94}},
    // Function keys in their four forms
    {"F1", {true, 0x70, 0x3B, 0, 0}, {0, 0x3B}},
    {"Shift+F1", {true, 0x70, 0x3B, 0, shift}, {0, 0x54}},
    {"Ctrl+F1", {true, 0x70, 0x3B, 0, ctrl}, {0, 0x5E}},
    {"Alt+F1", {true, 0x70, 0x3B, 0, alt}, {0, 0x68}},
    {"F10", {true, 0x79, 0x44, 0, 0}, {0, 0x44}},
    {"F12", {true, 0x7B, 0x58, 0, 0}, {0, 0x86}},
    {"Ctrl+F12", {true, 0x7B, 0x58, 0, ctrl}, {0, 0x8A}},
    // Cursor and editing keys: on the keypad plain, the grey ones marked E0h but for Alt
    {"keypad Left", {true, 0x25, 0x4B, 0, 0}, {0, 0x4B}},
    {"grey Left", {true, 0x25, 0x4B, 0, grey}, {0xE0, 0x4B}},
    {"Ctrl+grey Left", {true, 0x25, 0x4B, 0, grey | ctrl}, {0xE0, 0x73}},
    {"Alt+grey Left", {true, 0x25, 0x4B, 0, grey | alt}, {0, 0x9B}},
    {"Shift+grey Up", {true, 0x26, 0x48, 0, grey | shift}, {0xE0, 0x48}},
    {"keypad Home", {true, 0x24, 0x47, 0, 0}, {0, 0x47}},
    {"Ctrl+grey End", {true, 0x23, 0x4F, 0, grey | ctrl}, {0xE0, 0x75}},
    {"grey PgUp", {true, 0x21, 0x49, 0, grey}, {0xE0, 0x49}},
    {"Ctrl+keypad PgDn", {true, 0x22, 0x51, 0, ctrl}, {0, 0x76}},
    {"grey Ins", {true, 0x2D, 0x52, 0, grey}, {0xE0, 0x52}},
    {"keypad Del", {true, 0x2E, 0x53, 0, 0}, {0, 0x53}},
    {"Alt+grey Del", {true, 0x2E, 0x53, 0, grey | alt}, {0, 0xA3}},
    // Characters beyond ASCII: their code page 437 byte, with no scan code
    {"e acute", {true, 0xDE, 0x28, u'\u00e9', 0}, {0x82, 0}},
    {"box corner", {true, 0, 0, u'\u2554', 0}, {0xC9, 0}},
    {"euro sign", {true, 0x45, 0x12, u'\u20ac', right_alt | left_ctrl}, unrepresentable_key},
    {"high surrogate", {true, 0, 0, char16_t{0xD83D}, 0}, unrepresentable_key},
    // Alt held while digits are typed on the keypad: the character comes with Alt's release
    {"Alt+keypad 130", {false, 0x12, 0x38, u'\u00e9', 0}, {0x82, 0}},
    {"Alt+keypad 65", {false, 0x12, 0x38, u'A', 0}, {'A', 0x1E}},
};

TEST(ConsoleKeys, KeyRecordsGiveThePcKeys) {
    for (const KeyCase& c : key_cases) {
        PcKey key{0xAA, 0xAA};
        EXPECT_TRUE(console_key_to_pc(c.record, key)) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

// Records that are no key of their own.
constexpr KeyCase no_key_cases[] = {
    {"a released", {false, 0x41, 0x1E, u'a', 0}, {}},
    {"Alt released alone", {false, 0x12, 0x38, 0, 0}, {}},
    {"Shift alone", {true, 0x10, 0x2A, 0, shift}, {}},
    {"Ctrl alone", {true, 0x11, 0x1D, 0, ctrl}, {}},
    {"Alt alone", {true, 0x12, 0x38, 0, alt}, {}},
    {"Caps Lock", {true, 0x14, 0x3A, 0, 0}, {}},
    {"Ctrl+Break, a control event instead", {true, 0x03, 0x46, 0, ctrl | grey}, {}},
    {"Ctrl+5, which types nothing", {true, 0x35, 0x06, 0, ctrl}, {}},
    {"low surrogate", {true, 0, 0, char16_t{0xDE00}, 0}, {}},
    {"Alt+keypad 1, a digit of a code", {true, 0x23, 0x4F, 0, alt}, {}},
    {"Alt+keypad 8 with NumLock on", {true, 0x68, 0x48, 0, alt | num_lock}, {}},
};

TEST(ConsoleKeys, RecordsThatAreNoKeyGiveNone) {
    for (const KeyCase& c : no_key_cases) {
        PcKey key{0xAA, 0xAA};
        EXPECT_FALSE(console_key_to_pc(c.record, key)) << c.name;
        EXPECT_EQ(key, (PcKey{0xAA, 0xAA})) << c.name << " changed the key";
    }
}

// Every printable ASCII character typed alone is the key the terminals' decoder gives for its
// byte: the two key sources share one keyboard.
TEST(ConsoleKeys, TypedAsciiIsTheTerminalsKey) {
    for (char16_t c = 32; c < 127; ++c) {
        PcKey key;
        ASSERT_TRUE(console_key_to_pc({true, 0, 0, c, 0}, key)) << int{c};
        KeyDecoder decoder{};
        decoder_feed(decoder, static_cast<std::uint8_t>(c));
        PcKey decoded;
        ASSERT_TRUE(decoder_pop(decoder, decoded)) << int{c};
        EXPECT_EQ(key, decoded) << int{c};
        ASSERT_TRUE(console_key_to_pc({true, 0, 0, c, alt}, key)) << int{c};
        EXPECT_EQ(key, alt_key(static_cast<std::uint8_t>(c))) << "Alt+" << int{c};
    }
}

}  // namespace

}  // namespace tolvenar
