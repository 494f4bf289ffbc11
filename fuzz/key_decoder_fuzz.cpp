// The key decoder and the key translation on arbitrary terminal bytes and pauses.
//
// The property: a key sequence of the terminals in use (chosen by the first two bytes), fed byte
// by byte, gives its PC key, and then the rest of the input gives exactly the keys it gives a
// fresh decoder. So no sequence takes a byte that is not its own or leaves state behind. The expected keys
// are written out here as the PC keyboard has them, not taken from the decoder's tables. Besides, every key
// is well-formed and translates into a well-formed event.
//
// The rest of the input: bytes to feed, where 0xFF starts a pair: 0xFF 0xFF feeds 0xFF, 0xFF 0xFE
// is the timeout, and 0xFF n takes the keys decoded so far, as between two reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_state.hpp"
#include "console/key_acquisition.hpp"
#include "console/platform/key_decoder.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool same(PcKey a, PcKey b) { return a.char_code == b.char_code && a.scan_code == b.scan_code; }

// ---- The expected keys -------------------------------------------------------------------------

// The keys of a US keyboard that type ASCII: scan code, the character unshifted and shifted.
struct TypingKey {
    std::uint8_t scan;
    char plain;
    char shifted;
};
constexpr TypingKey typing_keys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

std::uint8_t scan_of_character(char c) {
    for (const TypingKey& k : typing_keys)
        if (k.plain == c || k.shifted == c) return k.scan;
    std::abort();
}

// The PC key of a byte a terminal sends for a key of its own: the control bytes are the letter
// keys (and a few others) with Ctrl.
PcKey key_of_byte(std::uint8_t byte) {
    switch (byte) {
        case 0:
            return {0, 0x03};  // Ctrl+2
        case 8:
        case 127:
            return {8, 0x0E};  // Backspace
        case 9:
            return {9, 0x0F};
        case 13:
            return {13, 0x1C};
        case 28:
            return {28, 0x2B};  // Ctrl+Backslash
        case 29:
            return {29, 0x1B};  // Ctrl+]
        case 30:
            return {30, 0x07};  // Ctrl+6
        case 31:
            return {31, 0x0C};  // Ctrl+minus
        default:
            break;
    }
    if (byte >= 1 && byte <= 26) return {byte, scan_of_character(static_cast<char>('a' + byte - 1))};
    return {byte, scan_of_character(static_cast<char>(byte))};
}

// The PC key of a byte typed with Alt: letters and the other keys give their scan code alone,
// the keys of the digit row their own Alt codes, Alt+Tab its code, and Alt+Space a blank.
PcKey alt_key_of_byte(std::uint8_t byte) {
    const PcKey key = key_of_byte(byte);
    if (key.scan_code >= 0x02 && key.scan_code <= 0x0D)
        return {0, static_cast<std::uint8_t>(key.scan_code + 0x76)};
    if (key.scan_code == 0x0F) return {0, 0xA5};
    if (key.scan_code == 0x39) return {' ', 0x39};
    return {0, key.scan_code};
}

// The PC forms of a key that sequences stand for.
struct Forms {
    PcKey plain, shifted, with_ctrl, with_alt;
};
enum Named {
    up,
    down,
    right,
    left,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    tab
};
constexpr Forms forms_of[] = {
    {{0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}}, {{0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},
    {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}}, {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},
    {{0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}}, {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},
    {{0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}}, {{0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},
    {{0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}}, {{0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},
    {{0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}}, {{0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},
    {{0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}}, {{0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},
    {{0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}}, {{0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},
    {{0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}}, {{0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},
    {{0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}}, {{0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},
    {{0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}}, {{0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},
    {{9, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},
};

constexpr unsigned with_shift = 1;
constexpr unsigned with_alt = 2;
constexpr unsigned with_ctrl = 4;
constexpr unsigned with_meta = 8;  // the Alt key of a terminal that tells Meta from Alt

// Alt outranks Ctrl, Ctrl outranks Shift, as on the PC.
PcKey form(Named key, unsigned modifiers) {
    const Forms& f = forms_of[key];
    if ((modifiers & (with_alt | with_meta)) != 0) return f.with_alt;
    if ((modifiers & with_ctrl) != 0) return f.with_ctrl;
    if ((modifiers & with_shift) != 0) return f.shifted;
    return f.plain;
}

struct Sequence {
    std::string bytes;
    PcKey key;
};

// Every sequence, with and without modifiers, and every single byte.
std::vector<Sequence> make_sequences() {
    std::vector<Sequence> all;
    const std::string esc = "\x1b";
    // A sequence of a named key, and the same with one more Esc before it: rxvt's Alt.
    const auto add = [&](const std::string& bytes, Named key, unsigned modifiers) {
        all.push_back({bytes, form(key, modifiers)});
        all.push_back({esc + bytes, form(key, modifiers | with_alt)});
    };
    struct Letter {
        char final_byte;
        Named key;
    };
    // ESC [ X and ESC O X, and ESC [ 1 ; m X and ESC O m X with the xterm modifier parameter m.
    constexpr Letter letters[] = {{'A', up},  {'B', down}, {'C', right}, {'D', left}, {'H', home},
                                  {'F', end}, {'P', f1},   {'Q', f2},    {'R', f3},   {'S', f4}};
    for (const Letter& l : letters) {
        add(esc + "[" + l.final_byte, l.key, 0);
        add(esc + "O" + l.final_byte, l.key, 0);
        for (unsigned m = 1; m <= 16; ++m) {
            add(esc + "[1;" + std::to_string(m) + l.final_byte, l.key, m - 1);
            add(esc + "O" + std::to_string(m) + l.final_byte, l.key, m - 1);
        }
    }
    add(esc + "[Z", tab, with_shift);
    for (unsigned m = 1; m <= 16; ++m) add(esc + "[1;" + std::to_string(m) + "Z", tab, with_shift | (m - 1));
    // rxvt: Shift with the arrows as ESC [ a..d, Ctrl as ESC O a..d.
    constexpr Letter rxvt_arrows[] = {{'a', up}, {'b', down}, {'c', right}, {'d', left}};
    for (const Letter& l : rxvt_arrows) {
        add(esc + "[" + l.final_byte, l.key, with_shift);
        add(esc + "O" + l.final_byte, l.key, with_ctrl);
    }
    // The Linux console's F1 to F5.
    constexpr Letter linux_keys[] = {{'A', f1}, {'B', f2}, {'C', f3}, {'D', f4}, {'E', f5}};
    for (const Letter& l : linux_keys) add(esc + "[[" + l.final_byte, l.key, 0);
    // ESC [ n ~ and ESC [ n ; m ~; rxvt's ^ (Ctrl), $ (Shift) and @ (Ctrl+Shift) finals.
    struct Number {
        unsigned number;
        Named key;
        unsigned modifiers;
    };
    constexpr Number numbers[] = {
        {1, home, 0},         {2, insert, 0},       {3, del, 0},          {4, end, 0},
        {5, page_up, 0},      {6, page_down, 0},    {7, home, 0},         {8, end, 0},
        {11, f1, 0},          {12, f2, 0},          {13, f3, 0},          {14, f4, 0},
        {15, f5, 0},          {17, f6, 0},          {18, f7, 0},          {19, f8, 0},
        {20, f9, 0},          {21, f10, 0},         {23, f11, 0},         {24, f12, 0},
        {25, f3, with_shift}, {26, f4, with_shift}, {28, f5, with_shift}, {29, f6, with_shift},
        {31, f7, with_shift}, {32, f8, with_shift}, {33, f9, with_shift}, {34, f10, with_shift},
    };
    for (const Number& n : numbers) {
        const std::string number = esc + "[" + std::to_string(n.number);
        add(number + "~", n.key, n.modifiers);
        for (unsigned m = 1; m <= 16; ++m)
            add(number + ";" + std::to_string(m) + "~", n.key, n.modifiers | (m - 1));
        add(number + "^", n.key, n.modifiers | with_ctrl);
        add(number + "$", n.key, n.modifiers | with_shift);
        add(number + "@", n.key, n.modifiers | with_ctrl | with_shift);
    }
    // The numeric keypad in its application mode: the characters its keys type.
    constexpr const char keypad_finals[] = "MXjklmnopqrstuvwxy";
    constexpr const char keypad_typed[] = "\r=*+,-./0123456789";
    for (std::size_t i = 0; keypad_finals[i] != 0; ++i) {
        const auto typed = static_cast<std::uint8_t>(keypad_typed[i]);
        all.push_back({esc + "O" + keypad_finals[i], key_of_byte(typed)});
        all.push_back({esc + esc + "O" + keypad_finals[i], alt_key_of_byte(typed)});
    }
    // Single bytes, and with Alt (Esc first); Esc itself and ESC [ and ESC O wait for more.
    for (unsigned b = 0; b < 128; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (byte == 0x1B) continue;
        all.push_back({std::string(1, static_cast<char>(byte)), key_of_byte(byte)});
        if (byte != '[' && byte != 'O') all.push_back({esc + static_cast<char>(byte), alt_key_of_byte(byte)});
    }
    // UTF-8 characters: to their code page 437 byte, or refused when there is none.
    all.push_back({"\xc3\xa9", {130, 0}});           // é
    all.push_back({"\xc2\xa0", {255, 0}});           // no-break space
    all.push_back({"\xe2\x96\x88", {219, 0}});       // full block
    all.push_back({"\xce\xb1", {224, 0}});           // alpha
    all.push_back({"\xe2\x82\xac", {0, 0x72}});      // euro sign: none
    all.push_back({"\xf0\x9f\x98\x80", {0, 0x72}});  // beyond the basic plane
    all.push_back({"\x80", {0, 0x72}});              // a continuation byte out of place
    all.push_back({"\xff", {0, 0x72}});              // a byte UTF-8 never uses
    return all;
}

const std::vector<Sequence> sequences = make_sequences();

// ---- Well-formedness ---------------------------------------------------------------------------

void check_event(const KeyEvent& event) {
    switch (event.kind) {
        case KeyEvent::Kind::character:
            check(event.code >= 1);
            break;
        case KeyEvent::Kind::editing_code:
            check((event.code >= 2 && event.code <= 31) || event.code == 127);
            break;
        case KeyEvent::Kind::function_key:
            check(event.code >= 1 && event.code <= 12);
            break;
        case KeyEvent::Kind::special_key:
            break;
        case KeyEvent::Kind::end_of_input:
            std::abort();  // no key gives it
    }
}

void check_key(PcKey key) {
    // {0, 0} is Ctrl+Break, which no terminal byte stands for (Ctrl+C is byte 3).
    check(key.char_code != 0 || key.scan_code != 0);
    // A character beyond ASCII comes from UTF-8 and carries no scan code; Esc only as itself.
    if (key.char_code >= 0x80) check(key.scan_code == 0);
    if (key.char_code == 0x1B) check(key.scan_code == 0x01);
    KeyEvent event;
    if (translate_key(key, enhanced_keyboard, event)) check_event(event);
}

ConsoleState console;

// Takes the decoded keys, checks them and hands them on to next_key_event as the platform would.
void take_keys(KeyDecoder& decoder, std::vector<PcKey>& keys) {
    PcKey key;
    FakePlatform& fake = fake_platform();
    fake.keys.clear();
    while (decoder_pop(decoder, key)) {
        check_key(key);
        fake.keys.push_back(key);
        keys.push_back(key);
    }
    try {
        while (!fake.keys.empty()) check_event(next_key_event(console));
    } catch (const FakeKeysExhausted&) {
        // the last keys were all discarded: the wait would go on
    }
}

// The rest of the input through one decoder: the keys it gives. The decoder need not be fresh.
std::vector<PcKey> run(KeyDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    std::vector<PcKey> keys;
    std::size_t bytes_fed = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // One byte completes at most two keys: the keys are taken before the queue could lose one.
        if (decoder_queue_capacity - decoder.queue_count < 2) take_keys(decoder, keys);
        if (data[i] != 0xFF || i + 1 == size) {
            decoder_feed(decoder, data[i]);
            ++bytes_fed;
            continue;
        }
        const std::uint8_t next = data[++i];
        if (next == 0xFF) {
            decoder_feed(decoder, 0xFF);
            ++bytes_fed;
        } else if (next == 0xFE) {
            decoder_timeout(decoder);
            check(!decoder_holding(decoder));
        } else {
            take_keys(decoder, keys);
        }
        check(decoder.queue_count <= decoder_queue_capacity);
    }
    decoder_timeout(decoder);
    check(!decoder_holding(decoder));
    take_keys(decoder, keys);
    // One byte makes at most two keys, and a lone Esc at most one more.
    check(keys.size() <= 2 * bytes_fed + 1);
    return keys;
}

bool same_keys(const std::vector<PcKey>& a, const std::vector<PcKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input starts from a fresh fake, whose record of waits would otherwise grow for ever.
    reset_fake_platform();
    if (size < 2) {
        KeyDecoder decoder{};
        run(decoder, data, size);
        return 0;
    }
    const Sequence& sequence = sequences[(data[0] | unsigned{data[1]} << 8) % sequences.size()];
    data += 2;
    size -= 2;

    KeyDecoder decoder{};
    for (std::size_t i = 0; i < sequence.bytes.size(); ++i) {
        check(!decoder_has_key(decoder));
        decoder_feed(decoder, static_cast<std::uint8_t>(sequence.bytes[i]));
    }
    check(!decoder_holding(decoder));
    std::vector<PcKey> first;
    take_keys(decoder, first);
    check(first.size() == 1 && same(first[0], sequence.key));

    KeyDecoder fresh{};
    check(same_keys(run(decoder, data, size), run(fresh, data, size)));
    return 0;
}

}  // namespace tolvenar
