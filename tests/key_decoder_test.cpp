#include "console/platform/key_decoder.hpp"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tolvenar {

static bool operator==(const PcKey& a, const PcKey& b) {
    return a.char_code == b.char_code && a.scan_code == b.scan_code;
}

static void PrintTo(const PcKey& key, std::ostream* out) {
    *out << "{" << int{key.char_code} << ", 0x" << std::hex << int{key.scan_code} << std::dec << "}";
}

namespace {

using Keys = std::vector<PcKey>;

constexpr PcKey bad = unrepresentable_key;

void feed(KeyDecoder& decoder, std::string_view bytes) {
    for (const char c : bytes) decoder_feed(decoder, static_cast<std::uint8_t>(c));
}

Keys drain(KeyDecoder& decoder) {
    Keys keys;
    PcKey key;
    while (decoder_pop(decoder, key)) keys.push_back(key);
    return keys;
}

// The keys of bytes fed at once, with no pause after them.
Keys decode(std::string_view bytes) {
    KeyDecoder decoder{};
    feed(decoder, bytes);
    return drain(decoder);
}

struct SequenceCase {
    const char* bytes;
    PcKey key;
};

// Key sequences of the terminals in use, and the PC key each stands for.
constexpr SequenceCase sequence_cases[] = {
    // Arrows: xterm normal and application cursor mode, Ctrl, Alt, Shift (no PC form of its own)
    {"\x1b[A", {0, 0x48}},
    {"\x1b[B", {0, 0x50}},
    {"\x1b[C", {0, 0x4D}},
    {"\x1b[D", {0, 0x4B}},
    {"\x1bOA", {0, 0x48}},
    {"\x1bOB", {0, 0x50}},
    {"\x1bOC", {0, 0x4D}},
    {"\x1bOD", {0, 0x4B}},
    {"\x1b[1;5A", {0, 0x8D}},
    {"\x1b[1;5B", {0, 0x91}},
    {"\x1b[1;5C", {0, 0x74}},
    {"\x1b[1;5D", {0, 0x73}},
    {"\x1b[1;3D", {0, 0x9B}},
    {"\x1b[1;2C", {0, 0x4D}},
    {"\x1b[1;7D", {0, 0x9B}},  // Ctrl+Alt: Alt wins, as on the PC
    // rxvt: Ctrl+arrows in SS3 lower case, Shift+arrows in CSI lower case, Alt as an extra Esc
    {"\x1bOa", {0, 0x8D}},
    {"\x1bOb", {0, 0x91}},
    {"\x1bOc", {0, 0x74}},
    {"\x1bOd", {0, 0x73}},
    {"\x1b[c", {0, 0x4D}},
    {"\x1b\x1b[A", {0, 0x98}},
    {"\x1b\x1bOd", {0, 0x9B}},
    // Home and End: xterm, application mode, tmux and screen, rxvt; Ctrl in xterm and rxvt
    {"\x1b[H", {0, 0x47}},
    {"\x1b[F", {0, 0x4F}},
    {"\x1bOH", {0, 0x47}},
    {"\x1bOF", {0, 0x4F}},
    {"\x1b[1~", {0, 0x47}},
    {"\x1b[4~", {0, 0x4F}},
    {"\x1b[7~", {0, 0x47}},
    {"\x1b[8~", {0, 0x4F}},
    {"\x1b[1;5H", {0, 0x77}},
    {"\x1b[1;5F", {0, 0x75}},
    {"\x1b[7^", {0, 0x77}},
    {"\x1b[8^", {0, 0x75}},
    // Ins, Del, PgUp, PgDn; Ctrl+PgUp and Ctrl+PgDn in xterm and rxvt; rxvt's Shift suffix
    {"\x1b[2~", {0, 0x52}},
    {"\x1b[3~", {0, 0x53}},
    {"\x1b[5~", {0, 0x49}},
    {"\x1b[6~", {0, 0x51}},
    {"\x1b[5;5~", {0, 0x84}},
    {"\x1b[6;5~", {0, 0x76}},
    {"\x1b[5^", {0, 0x84}},
    {"\x1b[6^", {0, 0x76}},
    {"\x1b[3;5~", {0, 0x93}},
    {"\x1b[2$", {0, 0x52}},
    // F1 to F4: xterm SS3, rxvt numbers, the Linux console
    {"\x1bOP", {0, 0x3B}},
    {"\x1bOQ", {0, 0x3C}},
    {"\x1bOR", {0, 0x3D}},
    {"\x1bOS", {0, 0x3E}},
    {"\x1b[11~", {0, 0x3B}},
    {"\x1b[12~", {0, 0x3C}},
    {"\x1b[13~", {0, 0x3D}},
    {"\x1b[14~", {0, 0x3E}},
    {"\x1b[[A", {0, 0x3B}},
    {"\x1b[[B", {0, 0x3C}},
    {"\x1b[[C", {0, 0x3D}},
    {"\x1b[[D", {0, 0x3E}},
    // F5 to F12; the Linux console's F5
    {"\x1b[15~", {0, 0x3F}},
    {"\x1b[17~", {0, 0x40}},
    {"\x1b[18~", {0, 0x41}},
    {"\x1b[19~", {0, 0x42}},
    {"\x1b[20~", {0, 0x43}},
    {"\x1b[21~", {0, 0x44}},
    {"\x1b[23~", {0, 0x85}},
    {"\x1b[24~", {0, 0x86}},
    {"\x1b[[E", {0, 0x3F}},
    // Modified function keys: xterm's modifier parameter, older xterm's SS3 modifier, rxvt's
    // suffixes and its Shift+F3 to Shift+F10 numbers
    {"\x1b[1;2P", {0, 0x54}},
    {"\x1b[1;5S", {0, 0x61}},
    {"\x1b[1;3Q", {0, 0x69}},
    {"\x1b[1;9P", {0, 0x68}},   // Meta counts as Alt
    {"\x1b[1;10P", {0, 0x68}},  // Alt+Shift: Alt wins
    {"\x1b[15;5~", {0, 0x62}},
    {"\x1b[21;2~", {0, 0x5D}},
    {"\x1b[23;2~", {0, 0x87}},
    {"\x1b[24;2~", {0, 0x88}},
    {"\x1b[23;5~", {0, 0x89}},
    {"\x1b[24;5~", {0, 0x8A}},
    {"\x1b[23;3~", {0, 0x8B}},
    {"\x1b[24;3~", {0, 0x8C}},
    {"\x1bO2P", {0, 0x54}},
    {"\x1bO1;5R", {0, 0x60}},
    {"\x1b[11^", {0, 0x5E}},
    {"\x1b[23$", {0, 0x87}},
    {"\x1b[24@", {0, 0x8A}},  // Ctrl+Shift: Ctrl wins
    {"\x1b[25~", {0, 0x56}},
    {"\x1b[34~", {0, 0x5D}},
    {"\x1b[1;5:1P", {0, 0x5E}},  // a sub-parameter after the modifier is ignored
    // Shift+Tab, and Tab with the modifier parameter
    {"\x1b[Z", {0, 0x0F}},
    {"\x1b[1;5Z", {0, 0x94}},
    // The numeric keypad in application mode types its characters
    {"\x1bOM", {13, 0x1C}},
    {"\x1bOp", {'0', 0x0B}},
    {"\x1bOy", {'9', 0x0A}},
    {"\x1bOk", {'+', 0x0D}},
    // Alt+key: Esc and the key's byte
    {"\x1b"
     "a",
     {0, 0x1E}},
    {"\x1bZ", {0, 0x2C}},
    {"\x1b\x01", {0, 0x1E}},  // Alt+Ctrl+A: Alt wins
    {"\x1b"
     "1",
     {0, 0x78}},
    {"\x1b=", {0, 0x83}},
    {"\x1b-", {0, 0x82}},
    {"\x1b;", {0, 0x27}},
    {"\x1b\x7f", {0, 0x0E}},
    {"\x1b\r", {0, 0x1C}},
    {"\x1b\t", {0, 0xA5}},
    {"\x1b ", {' ', 0x39}},
    // Characters beyond ASCII, as UTF-8
    {"\xc3\xa9", {130, 0}},      // é
    {"\xc2\xbd", {171, 0}},      // ½
    {"\xc3\x87", {128, 0}},      // Ç
    {"\xc2\xa0", {255, 0}},      // no-break space
    {"\xe2\x96\x91", {176, 0}},  // light shade
    {"\xe2\x82\xac", bad},       // the euro sign has no byte
    {"\xe2\x98\xba", bad},       // the glyph of byte 1 is not typed as byte 1
    {"\xf0\x9f\x98\x80", bad},   // beyond the basic plane
};

TEST(KeyDecoder, SequencesGiveTheirKeys) {
    for (const SequenceCase& c : sequence_cases) {
        KeyDecoder decoder{};
        feed(decoder, c.bytes);
        EXPECT_FALSE(decoder_holding(decoder)) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(drain(decoder), Keys{c.key}) << testing::PrintToString(std::string(c.bytes));
    }
}

// A sequence split across reads, the pause not passed between them, is still one key, and
// nothing comes out of its first part.
TEST(KeyDecoder, SequencesSplitAtEveryOffset) {
    for (const SequenceCase& c : sequence_cases) {
        const std::string bytes = c.bytes;
        for (std::size_t split = 1; split < bytes.size(); ++split) {
            KeyDecoder decoder{};
            feed(decoder, std::string_view(bytes).substr(0, split));
            EXPECT_TRUE(decoder_holding(decoder)) << testing::PrintToString(bytes) << " at " << split;
            EXPECT_FALSE(decoder_has_key(decoder)) << testing::PrintToString(bytes) << " at " << split;
            feed(decoder, std::string_view(bytes).substr(split));
            EXPECT_EQ(drain(decoder), Keys{c.key}) << testing::PrintToString(bytes) << " at " << split;
            EXPECT_FALSE(decoder_holding(decoder));
        }
    }
}

// A sequence takes exactly its own bytes: what follows is the next key.
TEST(KeyDecoder, SequencesTakeNoMoreThanTheirBytes) {
    for (const SequenceCase& c : sequence_cases) {
        const std::string bytes = std::string(c.bytes) + "x" + c.bytes;
        EXPECT_EQ(decode(bytes), (Keys{c.key, {'x', 0x2D}, c.key})) << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, SingleBytes) {
    struct Case {
        const char* name;
        std::uint8_t byte;
        PcKey key;
    };
    constexpr Case cases[] = {
        {"Ctrl+Space or Ctrl+2", 0, {0, 0x03}},
        {"Ctrl+A", 1, {1, 0x1E}},
        {"Ctrl+C", 3, {3, 0x2E}},
        {"Ctrl+Z", 26, {26, 0x2C}},
        {"Backspace as 8", 8, {8, 0x0E}},
        {"Backspace as 127", 127, {8, 0x0E}},
        {"Tab", 9, {9, 0x0F}},
        {"Ctrl+J", 10, {10, 0x24}},
        {"Enter", 13, {13, 0x1C}},
        {"Ctrl+\\", 28, {28, 0x2B}},
        {"Ctrl+]", 29, {29, 0x1B}},
        {"Ctrl+6", 30, {30, 0x07}},
        {"Ctrl+-", 31, {31, 0x0C}},
        {"a", 'a', {'a', 0x1E}},
        {"A", 'A', {'A', 0x1E}},
        {"0", '0', {'0', 0x0B}},
        {".", '.', {'.', 0x34}},
        {"space", ' ', {' ', 0x39}},
        {"~", '~', {'~', 0x29}},
        {"[", '[', {'[', 0x1A}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder{};
        decoder_feed(decoder, c.byte);
        EXPECT_FALSE(decoder_holding(decoder)) << c.name;
        EXPECT_EQ(drain(decoder), Keys{c.key}) << c.name;
    }
}

// Every ASCII byte but Esc is a key at once, with the scan code of a key (none is left out of
// the keyboard table), and with Alt it is a key too.
TEST(KeyDecoder, EveryAsciiByteIsAKey) {
    for (int b = 0; b < 128; ++b) {
        if (b == 0x1B) continue;
        KeyDecoder decoder{};
        decoder_feed(decoder, static_cast<std::uint8_t>(b));
        const Keys keys = drain(decoder);
        ASSERT_EQ(keys.size(), 1u) << b;
        EXPECT_NE(keys[0].scan_code, 0) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(keys[0].char_code, b);
        }

        if (b == '[' || b == 'O') continue;  // these begin sequences
        KeyDecoder with_alt{};
        decoder_feed(with_alt, 0x1B);
        decoder_feed(with_alt, static_cast<std::uint8_t>(b));
        const Keys alt_keys = drain(with_alt);
        ASSERT_EQ(alt_keys.size(), 1u) << b;
        EXPECT_NE(alt_keys[0].scan_code, 0) << b;
        if (b != ' ') {
            EXPECT_EQ(alt_keys[0].char_code, 0) << b;
        }
    }
}

TEST(KeyDecoder, EscFollowedBeforeThePauseIsAltElseTwoKeys) {
    KeyDecoder soon{};
    decoder_feed(soon, 0x1B);
    EXPECT_TRUE(decoder_holding(soon));
    EXPECT_FALSE(decoder_has_key(soon));
    decoder_feed(soon, 'a');
    EXPECT_EQ(drain(soon), (Keys{{0, 0x1E}}));

    KeyDecoder late{};
    decoder_feed(late, 0x1B);
    decoder_timeout(late);
    feed(late, "a[A");
    EXPECT_EQ(drain(late), (Keys{{27, 0x01}, {'a', 0x1E}, {'[', 0x1A}, {'A', 0x1E}}));
}

TEST(KeyDecoder, TimeoutSettlesWhatIsHeld) {
    struct Case {
        const char* bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"\x1b", {{27, 0x01}}},
        {"\x1b\x1b", {{0, 0x01}}},  // Alt+Esc
        {"\x1b[", {{0, 0x1A}}},     // Alt+[
        {"\x1bO", {{0, 0x18}}},     // Alt+O
        {"\x1b[1;", {}},            // a sequence broken off
        {"\x1b[[", {}},
        {"\x1bO2", {}},
        {"\xc3", {bad}},  // a character broken off
        {"\xf0\x9f\x98", {bad}},
        {"\x1b\x1b"
         "a",
         {{0, 0x01}, {'a', 0x1E}}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder{};
        feed(decoder, c.bytes);
        decoder_timeout(decoder);
        EXPECT_FALSE(decoder_holding(decoder)) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(drain(decoder), c.keys) << testing::PrintToString(std::string(c.bytes));
        // After the timeout the decoder starts afresh.
        feed(decoder, "\x1b[B");
        EXPECT_EQ(drain(decoder), (Keys{{0, 0x50}})) << testing::PrintToString(std::string(c.bytes));
    }
}

// Sequences that are no key are dropped whole; none of their bytes becomes a key, and the key
// after them is read as usual.
TEST(KeyDecoder, UnknownAndMalformedSequencesAreDiscarded) {
    constexpr const char* cases[] = {
        "\x1b[99~",       // no key has this number
        "\x1b[~",         // no number at all
        "\x1b[16~",       // a gap in the function key numbers
        "\x1b[65538~",    // a number that would wrap round onto Ins
        "\x1b[1;5X",      // an unknown final byte
        "\x1b[?1;2c",     // a device attributes report
        "\x1b[<0;10;5M",  // an SGR mouse report
        "\x1b[>1u",       // a private parameter before a known final
        "\x1b[I",         // focus in
        "\x1b[200~",      // the start of a paste
        "\x1b[1 ~",       // an intermediate byte
        "\x1b[1!2~",      // a parameter after an intermediate
        "\x1b[[Z",        // not one of the Linux console's F1 to F5
        "\x1bO~",
        "\x1bOz",
        "\x1b[123456789012345678901234567890~",  // a long run of parameter bytes
        "\x1b[12345678901234567890A",            // a number where a key has 1
    };
    for (const char* bytes : cases) {
        KeyDecoder decoder{};
        feed(decoder, bytes);
        decoder_feed(decoder, 'x');
        EXPECT_EQ(drain(decoder), (Keys{{'x', 0x2D}})) << testing::PrintToString(std::string(bytes));
        EXPECT_FALSE(decoder_holding(decoder));
    }
}

// A byte that cannot stand inside a sequence ends it unfinished: the sequence is dropped and
// the byte is read as the start of the next key.
TEST(KeyDecoder, SequenceCutShortByAnotherKey) {
    struct Case {
        const char* bytes;
        PcKey key;
    };
    constexpr Case cases[] = {
        {"\x1b[1\x03", {3, 0x2E}},    {"\x1b[1;\x1b[B", {0, 0x50}}, {"\x1b[\x7f", {8, 0x0E}},
        {"\x1b[2\xc3\xa9", {130, 0}}, {"\x1b[[\r", {13, 0x1C}},     {"\x1bO\t", {9, 0x0F}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), Keys{c.key}) << testing::PrintToString(std::string(c.bytes));
}

// Each broken piece of UTF-8 is one refused key; the byte that broke it is read afresh.
TEST(KeyDecoder, InvalidUtf8) {
    struct Case {
        const char* bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"\x80", {bad}},                             // a continuation byte with no lead
        {"\xff", {bad}},                             // never in UTF-8
        {"\xc0\x80", {bad, bad}},                    // overlong NUL
        {"\xe0\x80\xaf", {bad, bad, bad}},           // overlong '/'
        {"\xed\xa0\x80", {bad, bad, bad}},           // a surrogate
        {"\xf4\x90\x80\x80", {bad, bad, bad, bad}},  // beyond 10FFFF
        {"\xc3"
         "a",
         {bad, {'a', 0x1E}}},
        {"\xe2\x82\x1b[A", {bad, {0, 0x48}}},
        {"\xc3\xc3\xa9", {bad, {130, 0}}},
        {"\x1b\xc3\xa9", {bad}},  // Alt with a character beyond ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
}

// A terminal in another charset sends one byte a character: the table gives its code page 437
// byte, or none, which is refused; ASCII and the sequences are as before.
TEST(KeyDecoder, AnotherCharsetByItsTable) {
    std::uint8_t latin1[128] = {};
    latin1[0xE9 - 0x80] = 130;  // é
    latin1[0xBD - 0x80] = 171;  // ½
    KeyDecoder decoder{};
    decoder.charset_bytes = latin1;
    feed(decoder,
         "\xe9"
         "a\xbd\xa4\x1b[A\x1b\xe9\xc3\xa9");
    EXPECT_EQ(drain(decoder), (Keys{{130, 0}, {'a', 0x1E}, {171, 0}, bad, {0, 0x48}, bad, bad, bad}));
    EXPECT_FALSE(decoder_holding(decoder));
}

// Keys come out in the order they were fed, across the wrap of the queue, and a caller that
// feeds only while there is room for two keys loses none.
bool room_for_a_byte(const KeyDecoder& decoder) { return decoder_queue_capacity - decoder.queue_count >= 2; }

TEST(KeyDecoder, QueueKeepsOrder) {
    KeyDecoder decoder{};
    std::string fed;
    std::string taken;
    PcKey key;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 40 && room_for_a_byte(decoder); ++i) {
            const char c = static_cast<char>('a' + (fed.size() % 26));
            fed += c;
            decoder_feed(decoder, static_cast<std::uint8_t>(c));
        }
        for (int i = 0; i < 30 && decoder_pop(decoder, key); ++i) taken += static_cast<char>(key.char_code);
    }
    while (room_for_a_byte(decoder)) {
        fed += 'z';
        decoder_feed(decoder, 'z');
    }
    EXPECT_EQ(decoder.queue_count, decoder_queue_capacity - 1);
    while (decoder_pop(decoder, key)) taken += static_cast<char>(key.char_code);
    EXPECT_EQ(taken, fed);
    EXPECT_FALSE(decoder_has_key(decoder));
}

}  // namespace

}  // namespace tolvenar
