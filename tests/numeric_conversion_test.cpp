#include "console/numeric/numeric_conversion.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/big_unsigned.hpp"

namespace tolvenar {

namespace {

constexpr NumericFailure none = NumericFailure::none;
constexpr NumericFailure overflow = NumericFailure::overflow;
constexpr NumericFailure mismatch = NumericFailure::type_mismatch;

struct Case {
    std::string_view text;
    double value;  // compared bit for bit, so the sign of a zero counts
    NumericFailure failure = none;
};

void expect_cases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const NumericConversion result = convert_numeric_text(c->text);
        EXPECT_EQ(result.failure, c->failure) << '"' << c->text << '"';
        if (c->failure == none) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(result.value), std::bit_cast<std::uint64_t>(c->value))
                << '"' << c->text << "\" gave " << result.value << ", expected " << c->value;
        }
    }
}

TEST(NumericConversion, DecimalNumbers) {
    const Case cases[] = {
        {"870.03", 870.03},
        {" 870.03", 870.03},
        {"870.03   ", 870.03},
        {"+870.03", 870.03},
        {"000870.03", 870.03},
        {"8 70.0 3", 870.03},  // blanks inside are ignored
        {"\t8\n7\r0.03", 870.03},
        {"\r870.03", 870.03},  // a carriage return is not skipped first, but is ignored inside
        {"-870.03", -870.03},
        {"- 870.03", -870.03},
        {"870,03", 870.0},  // the comma ends the number
        {"870.03MHz", 870.03},
        {"870.03.5", 870.03},  // a second point ends it
        {"8.7003E2", 870.03},
        {"8.7003e2", 870.03},
        {"8.7003D2", 870.03},
        {"8.7003d2", 870.03},
        {"87003E-2", 870.03},
        {"8.7003 E 2", 870.03},
        {"8.7003E+ 2", 870.03},
        {"870.030000000000000000001", 870.03},  // digits after the 18th are dropped
        {"870.0299999", 870.0299999},
        {"890.0000001", 890.0000001},
        {".5", 0.5},
        {"5.", 5.0},
        {"5E", 5.0},
        {"5E+", 5.0},
        {"5E-", 5.0},
        {"5Ex", 5.0},
        {"0.001", 0.001},
        {".000123", 0.000123},
        {"1E308", 1e308},
        {"1E39", 1e39},
        {"1E-320", 1e-320},  // a subnormal double
        {"1E-400", 0.0},
        {"-1E-400", -0.0},  // the sign is applied to the rounded value
        {"12345678901234567890", 12345678901234567800.0},
        {"123456789012345678999999", 1.23456789012345678e23},
        {"1.7976931348623157E308", 1.7976931348623157e308},    // the largest double
        {"4.9406564584124654E-324", 4.9406564584124654e-324},  // the smallest subnormal
        {"2E-324", 0.0},                                       // below half of it
        {"1E32767", 0.0, overflow},
        {"1E99999999999", 0.0, overflow},  // the exponent saturates
        {"0E99999", 0.0},                  // no significant digit: zero whatever the exponent
        {"1E-99999", 0.0},
        {"00000000000000000000000000000000000001", 1.0},
        {"0.00000000000000000000000000000000000001", 1e-38},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumericConversion, TextsWithoutANumberAreZero) {
    const Case cases[] = {
        {"", 0.0},    {" ", 0.0},   {"abc", 0.0}, {"E2", 0.0},     {".", 0.0},   {"-", 0.0},
        {"--5", 0.0}, {"+-5", 0.0}, {"-0", 0.0},  {"-0.0E5", 0.0}, {"..5", 0.0}, {"\r", 0.0},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumericConversion, HexadecimalAndOctal) {
    const Case cases[] = {
        {"&H367", 871.0},
        {"&h367", 871.0},
        {"&O1547", 871.0},
        {"&o1547", 871.0},
        {"&1547", 871.0},
        {"  &H367", 871.0},
        {"&H366", 870.0},
        {"&Hff", 255.0},
        {"&H 367", 0.0},  // no blank allowed after the prefix
        {"&H36 7", 54.0},
        {"&HFFFF", -1.0},
        {"&H8000", -32768.0},
        {"&H7FFF", 32767.0},
        {"&H10000", 65536.0},
        {"&HFFFFFFFF", -1.0},
        {"&H80000000", -2147483648.0},
        {"&H-367", -871.0},
        {"&H+367", 871.0},
        {"&HFFFF&", 65535.0},  // an ampersand after the digits keeps the 32-bit reading
        {"&", 0.0},
        {"&H", 0.0},
        {"&8", 0.0},
        {"&17", 15.0},
        {"&O8", 0.0},
        {"&H1G", 1.0},
        {"&O-1", -1.0},
        {"\r&H10", 0.0, mismatch},  // a carriage return first makes it a decimal text ending at &
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumericConversion, HexadecimalBeyond32BitsIsNoFailureAndIsOutOfRange) {
    const std::string_view texts[] = {"&H123456789", "&HFFFFFFFFF", "&O77777777777", "&H-FFFFFFFFFF"};
    for (std::string_view text : texts) {
        const NumericConversion result = convert_numeric_text(text);
        EXPECT_EQ(result.failure, none) << text;
        EXPECT_GE(std::fabs(result.value), 268435456.0) << text;  // 2^28: the entry loop refuses it
    }
    EXPECT_EQ(convert_numeric_text("&H123456789%").failure, mismatch);
    EXPECT_EQ(convert_numeric_text("&H123456789&").failure, mismatch);
}

TEST(NumericConversion, TypeSuffixes) {
    const Case cases[] = {
        {"871%", 871.0},
        {"871&", 871.0},
        {"871#", 871.0},
        {"871!", 871.0},
        {"870 %", 870.0},
        {"871.5#", 871.5},
        {"871.5!", 871.5},
        {"1E2#", 100.0},
        {"32767%", 32767.0},
        {"-32768%", -32768.0},
        {"2147483647&", 2147483647.0},
        {"-2147483648&", -2147483648.0},
        {"0%", 0.0},
        {"-0%", 0.0},
        {"&HFFFF%", -1.0},
        {"&H-8000%", -32768.0},
        {"&H-80000000&", -2147483648.0},
        {"&H7FFFFFFF&", 2147483647.0},
        {"870.03%", 0.0, mismatch},
        {"100000%", 0.0, mismatch},
        {"32768%", 0.0, mismatch},
        {"-32769%", 0.0, mismatch},
        {"1E2%", 0.0, mismatch},
        {"%", 0.0, mismatch},
        {"-%", 0.0, mismatch},
        {"870.03&", 0.0, mismatch},
        {"1E2&", 0.0, mismatch},
        {"5E&", 0.0, mismatch},
        {"2147483648&", 0.0, mismatch},
        {"-2147483649&", 0.0, mismatch},
        {"99999999999&", 0.0, mismatch},  // the leading integer overflowed 32 bits
        {"1E400%", 0.0, mismatch},        // the suffix is tested before the overflow
        {"&H80000000&", 0.0, mismatch},
        {"&H10000%", 0.0, mismatch},
        {"&HFFFF&%", 65535.0},  // only the character right after the digits is a suffix
        {"&H%", 0.0, mismatch},
        {"&%", 0.0, mismatch},
        {"&H 367%", 0.0},  // the blank ended the number: the % is not examined
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumericConversion, Overflow) {
    const Case cases[] = {
        {"1E309", 0.0, overflow},
        {"2E308", 0.0, overflow},
        {"1D400", 0.0, overflow},
        {"-1E309", 0.0, overflow},
        {"1.7976931348623159E308", 0.0, overflow},           // above the threshold
        {"1.7976931348623158E308", 1.7976931348623157e308},  // just below it: rounds to the largest
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumericConversion, TheSingleTheCallerStores) {
    struct SingleCase {
        std::string_view text;
        float single;
    };
    const SingleCase cases[] = {
        {"870.03", 870.030029296875F},
        {"8 70.0 3", 870.030029296875F},
        {"8.7003E2", 870.030029296875F},
        {"870.0299999", 870.030029296875F},
        {"890.0000001", 890.0F},
        {"870,03", 870.0F},
        {"&H367", 871.0F},
        {"1E-320", 0.0F},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(static_cast<float>(convert_numeric_text(c.text).value), c.single) << c.text;
    }
}

TEST(NumericConversion, OnlyTheFirst255CharactersAreExamined) {
    // 254 zeros and a 1 are 255 characters: the 1 is read. One zero more pushes it out.
    const std::string read = std::string(254, '0') + "1";
    const std::string cut = std::string(255, '0') + "1";
    EXPECT_EQ(convert_numeric_text(read).value, 1.0);
    EXPECT_EQ(convert_numeric_text(cut).value, 0.0);
    // Leading blanks before the number do not count; blanks inside it do.
    EXPECT_EQ(convert_numeric_text(std::string(300, ' ') + "5").value, 5.0);
    EXPECT_EQ(convert_numeric_text("5" + std::string(253, ' ') + "7").value, 57.0);
    EXPECT_EQ(convert_numeric_text("5" + std::string(254, ' ') + "7").value, 5.0);
    EXPECT_EQ(convert_numeric_text("&H" + std::string(254, '0') + "1").value, 1.0);
    EXPECT_EQ(convert_numeric_text("&H" + std::string(255, '0') + "1").value, 0.0);
}

// Where the reading stopped: after the number, the blanks it skipped looking for more of it and
// its suffix; 0 when no digit was read, whatever else was.
TEST(NumericConversion, TheReadingStopsWhereTheNumberEnds) {
    struct EndCase {
        std::string_view text;
        std::size_t end;
        NumericFailure failure = none;
    };
    const EndCase cases[] = {
        // Decimal numbers, whole and in part.
        {"870.03", 6},
        {"  870.03", 8},
        {"870.03   ", 9},
        {"8 70.0 3", 8},
        {"870,03", 3},
        {"870.03MHz", 6},
        {"870.03 x", 7},
        {"870.03.5", 6},
        {"880.5x", 5},
        {"5E", 2},
        {"5E+", 3},
        {"5Ex", 2},
        {"8.7003 E 2", 10},
        {"-0", 2},
        {"0", 1},
        // Suffixes are read with the number, also when they fail.
        {"871%", 4},
        {"870 %", 5},
        {"871.5#x", 6},
        {"12.5%", 5, mismatch},
        {"12.5%x", 5, mismatch},
        {"1E309", 5, overflow},
        // No digit: no number, also where a suffix or an exponent was read.
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {".", 0},
        {"-", 0},
        {"E2", 0},
        {"%", 0, mismatch},
        {"-%", 0, mismatch},
        // Hexadecimal and octal.
        {"&H367", 5},
        {"&H367 ", 5},
        {"&1547", 5},
        {"&H1G", 3},
        {"&HFFFF&", 7},
        {"&HFFFF&%", 7},
        {"&H123456789", 11},
        {"&H 367", 0},
        {"&H", 0},
        {"&8", 0},
        {"&H%", 0, mismatch},
    };
    for (const EndCase& c : cases) {
        const NumericConversion result = convert_numeric_text(c.text);
        EXPECT_EQ(result.end, c.end) << '"' << c.text << '"';
        EXPECT_EQ(result.failure, c.failure) << '"' << c.text << '"';
    }
    // At the limit of 255 characters the reading stops, though the number goes on.
    EXPECT_EQ(convert_numeric_text(std::string(255, '0') + "1").end, 255U);
    EXPECT_EQ(convert_numeric_text("5" + std::string(254, ' ') + "7").end, 255U);
    EXPECT_EQ(convert_numeric_text(std::string(300, ' ') + "5").end, 301U);
}

void expect_same_conversion(const NumericConversion& got, const NumericConversion& reference,
                            std::string_view text) {
    ASSERT_EQ(got.failure, reference.failure) << '"' << text << '"';
    ASSERT_EQ(got.end, reference.end) << '"' << text << '"';
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.value), std::bit_cast<std::uint64_t>(reference.value))
        << '"' << text << "\" gave " << got.value << ", the whole conversion " << reference.value;
}

// Every entry of the common shape from 860 to 900 with up to 7 significant digits: 3 integer
// digits and 0 to 4 decimals, trailing zeros and a bare point included, each alone, with a sign,
// and with blanks before and after it. The shortcut takes every one and gives what the whole way
// gives: the value bit for bit, no failure and the same stop.
TEST(NumericConversion, TheCommonEntryTakesTheShortcutToTheSameResult) {
    struct Around {
        std::string_view before;
        std::string_view after;
    };
    const Around arounds[] = {{"", ""}, {"  -", ""}, {"+", " \r"}, {"\t \n", "  "}};
    static constexpr int powers_of_ten[] = {1, 10, 100, 1000, 10000};
    std::string text;
    int taken = 0;
    for (int whole = 860; whole <= 900; ++whole) {
        // -1 decimals: no point; 0: a bare point, as in "870."
        for (int decimals = -1; decimals <= 4; ++decimals) {
            const int fractions = whole == 900 || decimals <= 0 ? 1 : powers_of_ten[decimals];
            for (int fraction = 0; fraction < fractions; ++fraction) {
                char number[16];
                const int length = decimals < 0    ? std::snprintf(number, sizeof number, "%d", whole)
                                   : decimals == 0 ? std::snprintf(number, sizeof number, "%d.", whole)
                                                   : std::snprintf(number, sizeof number, "%d.%0*d", whole,
                                                                   decimals, fraction);
                for (const Around& around : arounds) {
                    text.assign(around.before);
                    text.append(number, static_cast<std::size_t>(length));
                    text.append(around.after);
                    NumericConversion shortcut;
                    ASSERT_TRUE(convert_common_decimal(text, shortcut)) << '"' << text << '"';
                    expect_same_conversion(shortcut, convert_numeric_text_in_full(text), text);
                    ++taken;
                }
            }
        }
    }
    EXPECT_EQ(taken, std::ssize(arounds) * (40 * (1 + 1 + 10 + 100 + 1000 + 10000) + 6));
}

// Every text of 4 decimals and fewer than 8 digits, which take one division without the residue
// check: each must give what the whole way gives.
TEST(NumericConversion, EveryShortFourDecimalTextGivesTheWholeWaysValue) {
    char text[16];
    for (int digits = 1; digits < 10000000; ++digits) {
        const int length = std::snprintf(text, sizeof text, "%d.%04d", digits / 10000, digits % 10000);
        const std::string_view view(text, static_cast<std::size_t>(length));
        NumericConversion shortcut;
        ASSERT_TRUE(convert_common_decimal(view, shortcut)) << '"' << view << '"';
        expect_same_conversion(shortcut, convert_numeric_text_in_full(view), view);
    }
}

// Texts at the edges of the shape: what the shortcut takes it must give as the whole way does,
// and the rest it must leave to it.
TEST(NumericConversion, TheShortcutLeavesEveryOtherTextToTheWholeWay) {
    struct EdgeCase {
        std::string_view text;
        bool taken;
    };
    const EdgeCase cases[] = {
        // Taken: the shape, with a stop before a character that cannot continue a number.
        {"870.03", true},
        {"000870.03", true},
        {".5", true},
        {"5.", true},
        {"-0", true},
        {"0.000", true},
        {"870.03MHz", true},
        {"870.03 x", true},
        {"870,03", true},
        {"870-5", true},
        {"870 +5", true},
        // One division gives another double than the whole way for these, whose value lies very
        // near the midpoint between two doubles: the shortcut must notice.
        {"860.000788", true},
        {"860.007047", true},
        {"0.01207", true},
        {"-0.02414", true},
        {"0.002877", true},
        // Up to 3 decimals the quotient is taken without the residue: these two lie within 1/250 of
        // a unit of a midpoint, the nearest that 3 decimals come.
        {"51203.768", true},
        {"267126750543.903", true},
        {"0.125", true},  // powers of two, whose lower neighbour is nearer than the upper
        {"1024", true},
        {"123456789012345678", true},    // 18 significant digits
        {"0.000000000000123456", true},  // 19 digits in all
        {"123456789012345678\r", true},
        // Left: no digit, a blank or a CR before the number's first character, a blank inside.
        {"", false},
        {"abc", false},
        {".", false},
        {"-", false},
        {"\r870.03", false},
        {"- 870.03", false},
        {"8 70.03", false},
        {"870 .03", false},
        // Left: what may continue a number, also after blanks.
        {"870.03.5", false},
        {"8.7003E2", false},
        {"8.7003e2", false},
        {"8.7003D2", false},
        {"8.7003d2", false},
        {"870 E2", false},
        {"871%", false},
        {"871&", false},
        {"871#", false},
        {"871 !", false},
        {"&H367", false},
        {"1234567890123456789", false},  // 19 significant digits
        {"12345678901234567890123", false},
        {"0.0000000000000000001", false},  // more than 19 digits in all
    };
    for (const EdgeCase& c : cases) {
        NumericConversion shortcut;
        ASSERT_EQ(convert_common_decimal(c.text, shortcut), c.taken) << '"' << c.text << '"';
        if (c.taken) expect_same_conversion(shortcut, convert_numeric_text_in_full(c.text), c.text);
    }
    // The examined 255 characters: the rest of a text longer than that goes the whole way.
    const std::string at_limit = "  -5" + std::string(253, ' ');
    NumericConversion shortcut;
    ASSERT_TRUE(convert_common_decimal(at_limit, shortcut));
    expect_same_conversion(shortcut, convert_numeric_text_in_full(at_limit), at_limit);
    EXPECT_FALSE(convert_common_decimal(at_limit + " ", shortcut));
}

// Short texts of the characters that decide the shape, at random: whichever way a text takes,
// the result is the whole way's.
TEST(NumericConversion, ShortTextsGiveTheWholeWaysResult) {
    constexpr std::string_view alphabet = "0123456789..  \t\r\n+-EeDd%&#!x,";
    std::mt19937 random(87003);
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text.resize(random() % 13);
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        expect_same_conversion(convert_numeric_text(text), convert_numeric_text_in_full(text), text);
    }
}

// The exact decimal expansion of M * 2^e as digits and a point position: 0.digits * 10^point.
struct Expansion {
    std::string digits;
    int point;
};

Expansion exact_expansion(const ExactDecimal& exact) {
    std::string digits = exact.digits;
    const int point = static_cast<int>(digits.size()) + exact.exponent;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, point};
}

// The expansion in scientific form: "d.ddd...E±x". The scan examines 255 characters, so an
// expansion with more digits than fit is cut to its first 200 digits; the value is then not the
// exact one, but it lies far nearer to the double than half a unit of it.
std::string scientific(const Expansion& x, bool negative) {
    std::string digits = x.digits.size() > 200 ? x.digits.substr(0, 200) : x.digits;
    std::string text = negative ? "-" : "";
    text += digits[0];
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1, std::string::npos);
    }
    text += 'E';
    text += std::to_string(x.point - 1);
    return text;
}

TEST(NumericConversion, ExactExpansionsOfDoublesGiveTheDoubleBack) {
    std::mt19937_64 random(870030);
    int checked = 0;
    for (int i = 0; i < 6000; ++i) {
        // Spread over every exponent: random significand bits under a random exponent field.
        const std::uint64_t field = random() % 2047;
        const std::uint64_t bits = (field << 52) | (random() & 0xFFFFFFFFFFFFF) | ((random() & 1) << 63);
        const double d = std::bit_cast<double>(bits);
        if (d == 0.0) continue;
        const auto raw_field = static_cast<int>(field);
        std::uint64_t m = bits & 0xFFFFFFFFFFFFF;
        int e = -1074;
        if (raw_field != 0) {
            m |= std::uint64_t{1} << 52;
            e = raw_field - 1075;
        }
        const std::string text = scientific(exact_expansion(exact_decimal(m, e)), std::signbit(d));
        const NumericConversion result = convert_numeric_text(text);
        ASSERT_EQ(result.failure, none) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(result.value), bits) << text;
        ++checked;
    }
    EXPECT_GT(checked, 5000);
}

TEST(NumericConversion, ExactExpansionsOfFloatsGiveTheFloatBack) {
    // A float's expansion has at most 112 significant digits, so the text is always exact; the
    // plain form is used where it fits in 255 characters, the scientific form elsewhere.
    for (std::uint64_t bits = 1; bits < 0x7F800000; bits += 19997) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const Expansion x = exact_expansion(exact_decimal(f));
        const std::string text = scientific(x, false);
        const NumericConversion result = convert_numeric_text(text);
        ASSERT_EQ(result.failure, none) << text;
        ASSERT_EQ(result.value, static_cast<double>(f)) << text;
        if (x.point >= 1 && x.digits.size() < 200) {
            std::string plain = x.digits;
            if (static_cast<int>(plain.size()) < x.point)
                plain.append(static_cast<std::size_t>(x.point) - plain.size(), '0');
            if (static_cast<int>(plain.size()) > x.point) {
                const auto whole = static_cast<std::size_t>(x.point);
                std::string with_point = plain.substr(0, whole);
                with_point += '.';
                with_point.append(plain, whole, std::string::npos);
                plain = with_point;
            }
            ASSERT_EQ(convert_numeric_text(plain).value, static_cast<double>(f)) << plain;
        } else if (x.point <= 0 && x.digits.size() + static_cast<std::size_t>(-x.point) < 250) {
            std::string plain(1, '.');
            plain.append(static_cast<std::size_t>(-x.point), '0');
            plain += x.digits;
            ASSERT_EQ(convert_numeric_text(plain).value, static_cast<double>(f)) << plain;
        }
    }
}

}  // namespace

}  // namespace tolvenar
