#include "console/numeric/picture_format.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/big_unsigned.hpp"

namespace tolvenar {

namespace {

std::string written(float value, std::string_view picture) {
    const LocatedField located = locate_picture_field(picture);
    EXPECT_TRUE(located.found) << picture;
    return std::string(field_text_view(format_through_picture(value, located.field)));
}

TEST(PictureField, IsLocatedInThePicture) {
    struct Case {
        std::string_view picture;
        bool found;
        std::size_t start, length;
        unsigned integer_places;
        bool has_point;
        unsigned decimal_places;
    };
    const Case cases[] = {
        {"###.###", true, 0, 7, 3, true, 3},
        {"###", true, 0, 3, 3, false, 0},
        {"##", true, 0, 2, 2, false, 0},
        {"###.", true, 0, 4, 3, true, 0},
        {".##", true, 0, 3, 0, true, 2},
        {"#.##", true, 0, 4, 1, true, 2},
        {"ab##.#c", true, 2, 4, 2, true, 1},  // the first field from the start
        {". ##", true, 2, 2, 2, false, 0},    // a point without '#' after it is no field
        {"##.#.#", true, 0, 4, 2, true, 1},   // a second point ends the field
        {"## ###", true, 0, 2, 2, false, 0},
        {std::string_view("##########################"), true, 0, 24, 24, false, 0},  // cut at 24
        {"", false, 0, 0, 0, false, 0},
        {"abc.", false, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        const LocatedField l = locate_picture_field(c.picture);
        EXPECT_EQ(l.found, c.found) << c.picture;
        if (!c.found) continue;
        EXPECT_EQ(l.start, c.start) << c.picture;
        EXPECT_EQ(l.length, c.length) << c.picture;
        EXPECT_EQ(l.field.integer_places, c.integer_places) << c.picture;
        EXPECT_EQ(l.field.has_point, c.has_point) << c.picture;
        EXPECT_EQ(l.field.decimal_places, c.decimal_places) << c.picture;
    }
}

TEST(DecimalForm, OfSingles) {
    struct Case {
        float value;
        bool negative;
        std::string_view digits;
        int point;
    };
    const Case cases[] = {
        {870.03F, false, "870030029296875", 3},
        {0.0625F, false, "625", -1},
        {666.0F, false, "666", 3},
        {0.0F, false, "0", 0},
        {-0.0F, false, "0", 0},  // zero of either sign is not negative
        {-5.0F, true, "5", 1},
        {1.0F, false, "1", 1},
        {10.0F, false, "1", 2},
        {0.1F, false, "1000000014901161", 0},                     // 0.100000001490116119384765625
        {5.9604644775390625e-8F, false, "5960464477539062", -7},  // 2^-24: the exact half is dropped
        {1.0004999637603759765625F, false, "1000499963760376", 1},
        {std::numeric_limits<float>::max(), false, "3402823466385289", 39},
        {std::numeric_limits<float>::denorm_min(), false, "1401298464324817", -44},
        {std::numeric_limits<float>::min(), false, "1175494350822288", -37},
        {16777216.0F, false, "16777216", 8},
    };
    for (const Case& c : cases) {
        const DecimalForm form = to_decimal_form(c.value);
        EXPECT_EQ(form.negative, c.negative) << c.value;
        EXPECT_EQ(form_digits(form), c.digits) << c.value;
        EXPECT_EQ(form.point_position, c.point) << c.value;
    }
}

DecimalForm make_form(std::string_view digits, int point, bool negative = false) {
    DecimalForm form;
    form.negative = negative;
    form.digit_count = static_cast<std::uint8_t>(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) form.digits[i] = digits[i];
    form.point_position = point;
    return form;
}

TEST(DecimalForm, RoundsOnTheDigits) {
    struct Case {
        std::string_view digits;
        int point;
        int count;
        std::string_view rounded;
        int rounded_point;
    };
    const Case cases[] = {
        {"1000499963760376", 1, 4, "1", 1},  // the first dropped digit alone decides: 4
        {"1001500010490417", 1, 4, "1002", 1},
        {"625", -1, 2, "63", -1},   // an exact half rounds up
        {"625", -1, 3, "625", -1},  // nothing dropped
        {"625", -1, 7, "625", -1},
        {"9999995727539062", 3, 6, "1", 4},  // the carry runs past the first digit
        {"1995", 2, 3, "2", 2},              // the carry drops the nines, then the zeros
        {"1949", 2, 2, "19", 2},             // only digit c + 1 counts, not the 9 after it
        {"5", 0, 0, "1", 1},                 // c = 0: at least half becomes "1"
        {"4999", 0, 0, "0", 0},              // c = 0: rounded away to zero
        {"12", 3, 1, "1", 3},
    };
    for (const Case& c : cases) {
        for (bool negative : {false, true}) {
            const DecimalForm r = round_decimal_form(make_form(c.digits, c.point, negative), c.count);
            EXPECT_EQ(form_digits(r), c.rounded) << c.digits << " to " << c.count;
            EXPECT_EQ(r.point_position, c.rounded_point) << c.digits << " to " << c.count;
            EXPECT_EQ(r.negative, negative) << "the sign is kept";
        }
    }
}

struct Written {
    float value;
    std::string_view picture;
    std::string_view text;
};

void expect_written(const Written* begin, const Written* end) {
    for (const Written* w = begin; w != end; ++w) {
        EXPECT_EQ(written(w->value, w->picture), w->text)
            << std::hexfloat << w->value << " through " << w->picture;
    }
}

TEST(FormatThroughPicture, FieldsThatFit) {
    const Written cases[] = {
        {0.0F, "###.###", "  0.000"},
        {0.0F, "###", "  0"},
        {0.0F, "##", " 0"},
        {-0.0F, "###.###", "  0.000"},
        {870.030029296875F, "###.###", "870.030"},
        {825.030029296875F, "###.###", "825.030"},
        {889.97998046875F, "###.###", "889.980"},
        {844.97998046875F, "###.###", "844.980"},
        {5.0F, "###.###", "  5.000"},
        {1.0F, "###", "  1"},
        {333.0F, "###", "333"},
        {666.0F, "###", "666"},
        {7.0F, "##", " 7"},
        {16.0F, "##", "16"},
        {21.0F, "##", "21"},
        {123.45670318603515625F, "###.###", "123.457"},
        {1.0004999637603759765625F, "###.###", "  1.000"},
        {1.00150001049041748046875F, "###.###", "  1.002"},
        {0.0625F, "###.###", "  0.063"},
        {-0.0625F, "###.###", " -0.063"},
        {0.0005000000237487256526947021484375F, "###.###", "  0.001"},
        {0.00039999998989515006542205810546875F, "###.###", "  0.000"},
        {-0.00039999998989515006542205810546875F, "###.###", " -0.000"},
        {0.5F, "##", " 1"},
        {20.5F, "##", "21"},
        {-0.5F, "##", "-1"},
        {-1.0F, "##", "-1"},
        {-1.0F, "###.###", " -1.000"},
        {-5.0F, "###.###", " -5.000"},
        {99.999603271484375F, "###.###", "100.000"},
        {0.5F, ".##", ".50"},
        {0.5F, "#.##", "0.50"},
        {-0.5F, "#.##", "-.50"},
        {1e-30F, "###.###", "  0.000"},
        {-1e-30F, "###.###", " -0.000"},
        {0.0F, "###.", "  0."},
        {12.0F, "###.", " 12."},
        {1e-3F, "#.#####", "0.00100"},
        {123456.0F, "########", "  123456"},
    };
    expect_written(std::begin(cases), std::end(cases));
}

TEST(FormatThroughPicture, OverflowMarker) {
    const Written cases[] = {
        {999.99957275390625F, "###.###", "%1000.000"},
        {1234.5F, "###.###", "%1234.500"},
        {-123.45670318603515625F, "###.###", "%-123.457"},
        {100.0F, "##", "%100"},
        {-10.0F, "##", "%-10"},
        {99.5F, "##", "%100"},
        {99999.5F, "##", "%100000"},
        {-9999.0F, "##", "%-9999"},
        {1.0F, ".##", "%1.00"},
    };
    expect_written(std::begin(cases), std::end(cases));
}

TEST(FormatThroughPicture, ExponentialForm) {
    const Written cases[] = {
        {999999.5F, "##", "% 1E+06"},
        {1000000.0F, "##", "% 1E+06"},
        {-100000.0F, "##", "%-1E+05"},
        {10000000000.0F, "###.###", "% 10.000E+09"},
        {std::numeric_limits<float>::max(), "###.###", "% 34.028E+37"},
        {12345678.0F, "###", "% 12E+06"},
        {12345678.0F, "##", "% 1E+07"},
        {-12345678.0F, "##", "%-1E+07"},
        {-12345678.0F, "#", "%%-1E+07"},  // no place for the sign: a second marker
        {12345678.0F, "#", "%1E+07"},
        {-12345678.0F, ".##", "%%-.12E+08"},
        {12345678.0F, ".##", "%.12E+08"},
        {12345678.0F, "#.##", "%0.12E+08"},
    };
    expect_written(std::begin(cases), std::end(cases));
}

TEST(FormatThroughPicture, TextsStayWithinTheirBound) {
    // The widest texts: 24-place fields with the largest values of either sign.
    const std::string_view pictures[] = {"########################", "#######################.",
                                         "###########.############", ".#######################",
                                         "#.######################", "#"};
    const float values[] = {std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            1e28F,
                            -1e28F,
                            99999.5F,
                            -99999.5F,
                            1e-30F,
                            -1e-30F};
    std::size_t widest = 0;
    for (std::string_view picture : pictures) {
        for (float value : values) {
            const std::size_t n = written(value, picture).size();
            EXPECT_LE(n, max_field_text) << picture << " " << value;
            widest = std::max(widest, n);
        }
    }
    // A negative value in exponential form through ".###...#" needs two markers, the sign, the point
    // with 23 places and the exponent.
    EXPECT_EQ(written(-1e10F, ".#######################"), "%%-.10000000000000000000000E+11");
    EXPECT_EQ(widest, max_field_text);
}

TEST(FormatThroughPicture, NonFiniteValues) {
    const PictureField field{3, true, 3};
    EXPECT_EQ(field_text_view(format_through_picture(std::numeric_limits<float>::infinity(), field)), "%INF");
    EXPECT_EQ(field_text_view(format_through_picture(-std::numeric_limits<float>::infinity(), field)),
              "%-INF");
    EXPECT_EQ(field_text_view(format_through_picture(std::numeric_limits<float>::quiet_NaN(), field)),
              "%NAN");
}

// The reference: the float's exact decimal expansion from integer arithmetic, rounded to 16
// significant digits, a half at the 17th digit dropped (rounded down).
struct Reference {
    std::string digits;        // rounded, no trailing zeros
    int point;                 // after the rounding
    std::string dropped;       // the digits after the 16th, unrounded
    std::string rounded_down;  // the first 16 digits, no trailing zeros
    std::string rounded_up;    // the first 16 digits plus one unit, no trailing zeros
    int point_up;
};

std::string strip_zeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

Reference reference_form(float f) {
    const ExactDecimal exact = exact_decimal(f);
    std::string all = exact.digits;
    Reference r;
    r.point = static_cast<int>(all.size()) + exact.exponent;
    if (all.size() < 17) all.append(17 - all.size(), '0');
    std::string first = all.substr(0, 16);
    r.dropped = all.substr(16);
    r.rounded_down = strip_zeros(first);
    // One unit up at the 16th digit.
    std::string up = first;
    int i = 15;
    while (i >= 0 && up[static_cast<std::size_t>(i)] == '9') up[static_cast<std::size_t>(i--)] = '0';
    r.point_up = r.point;
    if (i < 0) {
        up.assign(1, '1');
        ++r.point_up;
    } else {
        ++up[static_cast<std::size_t>(i)];
    }
    r.rounded_up = strip_zeros(up);
    const bool above_half = r.dropped[0] > '5' ||
                            (r.dropped[0] == '5' && r.dropped.find_first_not_of('0', 1) != std::string::npos);
    r.digits = above_half ? r.rounded_up : r.rounded_down;
    if (above_half) r.point = r.point_up;
    return r;
}

// How far the dropped digits lie from one half of a unit of the 16th digit, in units: |0.ddd - 0.5|.
double distance_from_half(const std::string& dropped) {
    double fraction = 0.0;
    double scale = 0.1;
    for (std::size_t i = 0; i < dropped.size() && i < 12; ++i, scale /= 10)
        fraction += (dropped[i] - '0') * scale;
    return std::fabs(fraction - 0.5);
}

TEST(DecimalForm, MatchesTheExactReferenceOverTheWholeRange) {
    std::vector<float> samples;
    for (std::uint64_t bits = 1; bits < 0x7F800000; bits += 30011)
        samples.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    // The point estimate depends only on the exponent and the top 8 bits of the significand: the
    // first and last float of every such bucket, where the estimate is furthest off.
    for (std::uint32_t exponent = 1; exponent < 255; ++exponent) {
        for (std::uint32_t top = 0; top < 128; ++top) {
            const std::uint32_t first = (exponent << 23) | (top << 16);
            samples.push_back(std::bit_cast<float>(first));
            samples.push_back(std::bit_cast<float>(first | 0xFFFF));
        }
    }
    // Around every power of ten, where the estimate of the point position is tested hardest.
    for (int n = -45; n <= 38; ++n) {
        const float p = static_cast<float>(std::pow(10.0, n));
        float below = p, above = p;
        for (int i = 0; i < 8; ++i) {
            samples.push_back(below);
            samples.push_back(above);
            below = std::nextafter(below, 0.0F);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
        }
    }
    for (std::uint32_t bits = 1; bits < 2000; ++bits)
        samples.push_back(std::bit_cast<float>(bits));  // subnormals
    samples.push_back(std::numeric_limits<float>::max());
    samples.push_back(std::numeric_limits<float>::min());
    samples.push_back(std::bit_cast<float>(0x007FFFFFu));  // the largest subnormal

    std::size_t differences = 0;
    for (float f : samples) {
        if (f == 0.0F) continue;
        const Reference r = reference_form(f);
        for (float signed_value : {f, -f}) {
            const DecimalForm form = to_decimal_form(signed_value);
            ASSERT_EQ(form.negative, signed_value < 0);
            const std::string_view digits = form_digits(form);
            if (digits == r.digits && form.point_position == r.point) continue;
            // A legitimate difference: the result is the other neighbour, and the dropped digits lie
            // within the algorithm's own error of a half. That error, in units of the 16th digit of
            // m in [0.1, 1): the bias falls short of a half by 0.5e-16 - 922 * 2^-64 = 0.000183
            // units; at most two table factors, their two products, one_tenth and its product each
            // bring a relative error of at most 2^-64, together 3.3e-19 = 0.0033 units.
            const bool other_neighbour = (digits == r.rounded_down && form.point_position == r.point) ||
                                         (digits == r.rounded_up && form.point_position == r.point_up);
            ASSERT_TRUE(other_neighbour && distance_from_half(r.dropped) < 0.0035)
                << std::hexfloat << f << ": " << digits << " p=" << form.point_position << ", reference "
                << r.digits << " p=" << r.point << ", dropped " << r.dropped;
            if (signed_value > 0) {
                ++differences;
                std::cout << "differs near a half: " << std::hexfloat << f << std::defaultfloat << " digits "
                          << digits << ", reference " << r.digits << ", dropped digits "
                          << r.dropped.substr(0, 12) << "\n";
            }
        }
    }
    std::cout << samples.size() << " floats compared, " << differences << " differ near a half\n";
}

}  // namespace

namespace {

// Every single of the screen's frequency ranges through "###.###", against integer arithmetic: a
// single in [512, 1024) is M * 2^-14, so value * 10^14 = M * 5^14 exactly, 17 digits. Rounded to 16
// digits (an exact half dropped), then to three decimals on those digits, half up.
TEST(FormatThroughPicture, EveryFrequencySingleThroughItsPicture) {
    const PictureField field = locate_picture_field("###.###").field;
    const std::uint64_t five_to_14 = 6103515625;
    const float ranges[][2] = {{825.0F, 845.0F}, {870.0F, 890.0F}};
    for (const auto& range : ranges) {
        for (float f = range[0]; f <= range[1]; f = std::nextafter(f, 1000.0F)) {
            const auto m = static_cast<std::uint64_t>(std::ldexp(f, 14));
            const std::uint64_t exact = m * five_to_14;
            std::uint64_t sixteen = exact / 10;
            if (exact % 10 > 5) ++sixteen;
            std::uint64_t thousandths = sixteen / 10000000000;
            if (sixteen / 1000000000 % 10 >= 5) ++thousandths;
            char expected[32];
            std::snprintf(expected, sizeof expected, "%3llu.%03llu",
                          static_cast<unsigned long long>(thousandths / 1000),
                          static_cast<unsigned long long>(thousandths % 1000));
            ASSERT_EQ(field_text_view(format_through_picture(f, field)), std::string_view(expected))
                << std::hexfloat << f;
        }
    }
}

}  // namespace

}  // namespace tolvenar
