#include "identify/answer_line.hpp"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

constexpr AnswerFormat tsv = AnswerFormat::tab_separated;
constexpr AnswerFormat json = AnswerFormat::json_lines;

std::string escaped(AnswerFormat format, std::string_view text) {
    std::string out(text.size() * max_escaped_per_character, '\0');
    out.resize(write_escaped_text(format, text, out.data()));
    return out;
}

// A whole row for an entry, as the answer lines write it.
std::string row(AnswerFormat format, std::string_view entry) {
    const EntryAnswer answer = answer_entry(entry);
    std::string out(row_opening(format));
    out += escaped(format, entry);
    std::string end(max_row_end, '\0');
    end.resize(write_row_end(format, answer, end.data()));
    return out + end;
}

// The same row written in one call.
std::string whole_row(AnswerFormat format, std::string_view entry) {
    std::string out(max_row_opening + entry.size() * max_escaped_per_character + max_row_end, '\0');
    out.resize(write_whole_row(format, entry, answer_entry(entry), out.data()));
    return out;
}

const std::string no_channel = "\t\t\t\t\t\t\n";

// Each entry's row in both forms, byte for byte: every status, the blanks a number may stand
// among, and texts the screen would read in part.
TEST(AnswerLine, RowsForEveryStatus) {
    struct Case {
        std::string_view entry;
        std::string tab_separated;
        std::string json;
    };
    const Case cases[] = {
        {"870.04", "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n",
         R"({"frequency":"870.04","status":"ok","band":"A","transmit":870.030,"receive":825.030,"global":1,"cell":18,"channel":16})"
         "\n"},
        {"889.995", "889.995\tok\tB\t889.980\t844.980\t666\t18\t16\n",
         R"({"frequency":"889.995","status":"ok","band":"B","transmit":889.980,"receive":844.980,"global":666,"cell":18,"channel":16})"
         "\n"},
        {" \t879.39 \r\n", " \\t879.39 \\r\\n\tok\tA\t879.390\t834.390\t313\t21\t1\n",
         R"({"frequency":" \t879.39 \r\n","status":"ok","band":"A","transmit":879.390,"receive":834.390,"global":313,"cell":21,"channel":1})"
         "\n"},
        {"&H36F", "&H36F\tok\tA\t879.000\t834.000\t300\t13\t2\n",
         R"({"frequency":"&H36F","status":"ok","band":"A","transmit":879.000,"receive":834.000,"global":300,"cell":13,"channel":2})"
         "\n"},
        {"885#", "885#\tok\tB\t885.000\t840.000\t500\t20\t8\n",
         R"({"frequency":"885#","status":"ok","band":"B","transmit":885.000,"receive":840.000,"global":500,"cell":20,"channel":8})"
         "\n"},
        // Out of range: below, above, and global number 667 inside the limits.
        {"870.0299", "870.0299\tout-of-range" + no_channel,
         R"({"frequency":"870.0299","status":"out-of-range"})"
         "\n"},
        {"889.9951", "889.9951\tout-of-range" + no_channel,
         R"({"frequency":"889.9951","status":"out-of-range"})"
         "\n"},
        {"890", "890\tout-of-range" + no_channel,
         R"({"frequency":"890","status":"out-of-range"})"
         "\n"},
        {"-870", "-870\tout-of-range" + no_channel,
         R"({"frequency":"-870","status":"out-of-range"})"
         "\n"},
        {"0", "0\tout-of-range" + no_channel,
         R"({"frequency":"0","status":"out-of-range"})"
         "\n"},
        // Not wholly a number, though the screen reads a number from each.
        {"880,5", "880,5\tnot-a-number" + no_channel,
         R"({"frequency":"880,5","status":"not-a-number"})"
         "\n"},
        {"880.5x", "880.5x\tnot-a-number" + no_channel,
         R"({"frequency":"880.5x","status":"not-a-number"})"
         "\n"},
        {"880MHz", "880MHz\tnot-a-number" + no_channel,
         R"({"frequency":"880MHz","status":"not-a-number"})"
         "\n"},
        {"880.02.5", "880.02.5\tnot-a-number" + no_channel,
         R"({"frequency":"880.02.5","status":"not-a-number"})"
         "\n"},
        {"880%5", "880%5\tnot-a-number" + no_channel,
         R"({"frequency":"880%5","status":"not-a-number"})"
         "\n"},
        {"abc", "abc\tnot-a-number" + no_channel,
         R"({"frequency":"abc","status":"not-a-number"})"
         "\n"},
        {" ", " \tnot-a-number" + no_channel,
         R"({"frequency":" ","status":"not-a-number"})"
         "\n"},
        {".", ".\tnot-a-number" + no_channel,
         R"({"frequency":".","status":"not-a-number"})"
         "\n"},
        {"%", "%\tnot-a-number" + no_channel,
         R"({"frequency":"%","status":"not-a-number"})"
         "\n"},
        {"12.5%x", "12.5%x\tnot-a-number" + no_channel,
         R"({"frequency":"12.5%x","status":"not-a-number"})"
         "\n"},
        {"8 79.39", "8 79.39\tnot-a-number" + no_channel,
         R"({"frequency":"8 79.39","status":"not-a-number"})"
         "\n"},
        // The conversion's and the store's failures.
        {"1D400", "1D400\toverflow" + no_channel,
         R"({"frequency":"1D400","status":"overflow"})"
         "\n"},
        {"1E39", "1E39\toverflow" + no_channel,
         R"({"frequency":"1E39","status":"overflow"})"
         "\n"},
        {"12.5%", "12.5%\ttype-mismatch" + no_channel,
         R"({"frequency":"12.5%","status":"type-mismatch"})"
         "\n"},
        {"", "\tempty" + no_channel,
         R"({"frequency":"","status":"empty"})"
         "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(row(tsv, c.entry), c.tab_separated) << c.entry;
        EXPECT_EQ(row(json, c.entry), c.json) << c.entry;
        EXPECT_EQ(whole_row(tsv, c.entry), c.tab_separated) << c.entry;
        EXPECT_EQ(whole_row(json, c.entry), c.json) << c.entry;
    }
}

// A row written in one call, which copies a number's text as it is, is the row of the text
// escaped, in both forms: for every text of up to three characters of the numbers' syntax, the
// blanks and a few others, and for longer ones drawn from them.
TEST(AnswerLine, RowInOneCallIsTheRowOfTheEscapedText) {
    const std::string_view alphabet = "0123456789.+-eEdD&hHoOfF%!#$ \t\r\n,\\\"\x01\xc3\xa9\x7f";
    int identified = 0;
    const auto check = [&](const std::string& text) {
        if (answer_entry(text).status == AnswerStatus::ok) ++identified;
        ASSERT_EQ(whole_row(tsv, text), row(tsv, text)) << text;
        ASSERT_EQ(whole_row(json, text), row(json, text)) << text;
    };
    std::string text;
    for (const char a : alphabet) {
        for (const char b : alphabet) {
            for (const char c : alphabet) check(text.assign({a, b, c}));
            check(text.assign({a, b}));
        }
        check(text.assign(1, a));
    }
    // Frequencies with signs, exponents, suffixes and blanks about them.
    std::uint32_t seed = 2027;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const std::string_view pieces[] = {"8", "7", "0", "88", "879", "870.04", ".5", "E0", "D-1", "&H36F",
                                       "!", "#", "+", "-",  " ",   "\t",     "\r", "\\", "\"",  "\xc3"};
    for (int i = 0; i < 200000; ++i) {
        text.clear();
        for (std::uint32_t k = 1 + next(6); k > 0; --k) text += pieces[next(std::size(pieces))];
        check(text);
    }
    EXPECT_GT(identified, 1000);  // the numbers' own path was taken, not only the escapes'
}

// Blanks may stand around a number, never inside it, though the conversion reads over them: a
// script that writes one of these means no number.
TEST(AnswerLine, BlanksInsideANumber) {
    const std::string_view inside[] = {"8 80",    "870 .04", "870. 04", "870\t.04", "880 5",  "8.8E 2",
                                       "8.8E+ 2", "- 880",   "880 #",   "880\r5",   "880\n5", "&H375 5"};
    for (const std::string_view entry : inside) {
        EXPECT_EQ(answer_entry(entry).status, AnswerStatus::not_a_number) << entry;
    }
    const std::string around[] = {
        " 880",     "880 ",   "\t 880\t ", "\n880\r\n", " +880.5 ",
        "\t8.8E2 ", " 880# ", " &H370 ",   "880\r",     "885" + std::string(300, ' ')};
    for (const std::string& entry : around) {
        EXPECT_EQ(answer_entry(entry).status, AnswerStatus::ok) << entry;
    }
}

// Every entry stands alone, as after a refusal on the screen: the entries before it change
// nothing of its row.
TEST(AnswerLine, EachEntryStandsAlone) {
    EXPECT_EQ(answer_entry("885").status, AnswerStatus::ok);
    EXPECT_EQ(answer_entry("890").status, AnswerStatus::out_of_range);
    EXPECT_EQ(row(tsv, "870.04"), "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n");
}

// The conversion sees what a typed line holds, 255 characters: beyond them only blanks may follow.
TEST(AnswerLine, LongEntries) {
    const std::string number_then_blanks = "870.04" + std::string(100000, ' ');
    EXPECT_EQ(answer_entry(number_then_blanks).status, AnswerStatus::ok);
    const std::string filled = "870.04" + std::string(249, '0');  // 255 characters, all read
    EXPECT_EQ(answer_entry(filled).status, AnswerStatus::ok);
    EXPECT_EQ(answer_entry(filled + "0").status, AnswerStatus::not_a_number);
    EXPECT_EQ(answer_entry(filled + "  ").status, AnswerStatus::ok);
    EXPECT_EQ(answer_entry(number_then_blanks + "x").status, AnswerStatus::not_a_number);
    EXPECT_EQ(answer_entry(std::string(300, ' ') + "870.04").status, AnswerStatus::not_a_number);
    // Known by its beginning and whether only blanks follow, as a reader in pieces knows it.
    EXPECT_EQ(answer_entry_beginning(filled, true).status, AnswerStatus::ok);
    EXPECT_EQ(answer_entry_beginning(filled, false).status, AnswerStatus::not_a_number);
}

// The entry's text cannot break a row or reach a terminal as control, and undoing the escapes
// gives it back.
TEST(AnswerLine, EscapedText) {
    struct Case {
        std::string_view text;
        std::string_view tab_separated;
        std::string_view json;
    };
    const Case cases[] = {
        {"880\tfoo", R"(880\tfoo)", R"(880\tfoo)"},
        {"885\nbar\r", R"(885\nbar\r)", R"(885\nbar\r)"},
        {"a\\b\"c'", R"(a\\b"c')", R"(a\\b\"c')"},
        {"\x1b]0;title\x07", R"(\x1b]0;title\x07)", R"(\u001b]0;title\u0007)"},
        {std::string_view("\0\b\f\x1f\x7f", 5), R"(\x00\x08\x0c\x1f\x7f)", R"(\u0000\b\f\u001f\u007f)"},
        // UTF-8 passes, but for the C1 controls; a byte of no character is escaped on its own.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1"},
        {"\xc2\x9b"
         "31m\xc2\x85",
         R"(\xc2\x9b31m\xc2\x85)", R"(\u009b31m\u0085)"},
        {"\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        {"\xff\xfe", R"(\xff\xfe)", R"(\ufffd\ufffd)"},
        {"\xe2\x82"
         "x",
         R"(\xe2\x82x)", R"(\ufffdx)"},                                // cut short: one character missing
        {"\xc0\xaf", R"(\xc0\xaf)", R"(\ufffd\ufffd)"},                // overlong
        {"\xed\xa0\x80", R"(\xed\xa0\x80)", R"(\ufffd\ufffd\ufffd)"},  // a surrogate
        {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)", R"(\ufffd\ufffd\ufffd\ufffd)"},  // above U+10FFFF
        {"\xe0\x80\x80", R"(\xe0\x80\x80)", R"(\ufffd\ufffd\ufffd)"},
        {"\x80", R"(\x80)", R"(\ufffd)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped(tsv, c.text), c.tab_separated) << c.tab_separated;
        EXPECT_EQ(escaped(json, c.text), c.json) << c.json;
    }
}

// Escaped piece by piece, each piece cut where whole_characters says and the rest put before the
// next piece, a text is escaped as it is whole: at every place of the cut.
TEST(AnswerLine, EscapedInPiecesAsWhole) {
    const std::string text =
        "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xa1\xe2\x82\xc2\x9b\xe0\xa0\x80\xf4\x8f\xbf\xbf\xed\x9f\xbf"
        "\xff\xe0\x9f\x80\xf0\x8f\x80\x80\t";
    for (const AnswerFormat format : {tsv, json}) {
        const std::string whole = escaped(format, text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::string_view first(text.data(), cut);
            const std::size_t taken = whole_characters(first);
            ASSERT_GE(taken + 3, cut);
            EXPECT_EQ(escaped(format, first.substr(0, taken)) + escaped(format, text.substr(taken)), whole)
                << "cut at " << cut;
        }
    }
}

TEST(AnswerLine, GlobalNumbers) {
    struct Case {
        std::string_view text;
        AnswerStatus status;
        int first = 0;
        int last = 0;
    };
    const Case cases[] = {
        {"1", AnswerStatus::ok, 1, 1},
        {"666", AnswerStatus::ok, 666, 666},
        {" 0042\t", AnswerStatus::ok, 42, 42},
        {"5-7", AnswerStatus::ok, 5, 7},
        {"7 - 5", AnswerStatus::ok, 7, 5},
        {"1-666", AnswerStatus::ok, 1, 666},
        {"0", AnswerStatus::out_of_range},
        {"667", AnswerStatus::out_of_range},
        {"99999999999999999999", AnswerStatus::out_of_range},
        {"660-667", AnswerStatus::out_of_range},
        {"0-3", AnswerStatus::out_of_range},
        {"abc", AnswerStatus::not_a_number},
        {"1.5", AnswerStatus::not_a_number},
        {"1e2", AnswerStatus::not_a_number},
        {"+5", AnswerStatus::not_a_number},
        {"-5", AnswerStatus::not_a_number},
        {"5-", AnswerStatus::not_a_number},
        {"5-6-7", AnswerStatus::not_a_number},
        {"5 6", AnswerStatus::not_a_number},
        {" ", AnswerStatus::not_a_number},
        {"", AnswerStatus::empty},
    };
    for (const Case& c : cases) {
        const GlobalNumbers numbers = read_global_numbers(c.text);
        EXPECT_EQ(numbers.status, c.status) << '"' << c.text << '"';
        if (c.status == AnswerStatus::ok) {
            EXPECT_EQ(numbers.first, c.first) << c.text;
            EXPECT_EQ(numbers.last, c.last) << c.text;
        }
    }
}

}  // namespace

}  // namespace tolvenar
