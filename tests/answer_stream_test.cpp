// The answer stream fed its input cut at every byte, and ended at every block it hands out as a
// signal would end it there: what the reader then has, and where the input is left, held to a
// plain model of the lines (tests/support/answer_model.hpp).
#include "identify/answer_stream.hpp"

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/answer_model.hpp"

namespace tolvenar {

namespace {

// Small buffers, so that short inputs reach every boundary: lines longer than the input buffer,
// rows longer than the output buffer and ranges of many blocks.
constexpr std::size_t small_input = answer_least_input;
constexpr std::size_t small_output = answer_least_output;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A line longer than the small input buffer, of characters of every length and bytes of none.
std::string mixed_long_line() {
    return repeated("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82 \t\\\"", 40);
}

struct Case {
    const char* name;
    std::string input;
    bool global_numbers = false;
};

// Ranges of every length from 1 to `count` rows, so that some begin where the output has room
// for the line but not for its first row.
std::string growing_ranges(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += "1-" + std::to_string(i) + "\n";
    return lines;
}

// Lines of control bytes, each escaped in four characters, too long for a row built whole: their
// rows end at every distance from the output buffer's end.
std::string escaped_lines() {
    std::string lines;
    for (std::size_t length = 264; length < small_input; length += 5)
        lines += std::string(length, '\x01') + "\n";
    return lines;
}

std::vector<Case> cases() {
    return {
        {"short lines", "870.04\n890\n\n  880.02 \r\nabc\n870.03%\n1D400\n8 80\n885\r"},
        {"escapes",
         "\xC3\xA9"
         "880\n\x01\x7F\xC2\x85\n\xE2\x82\n\xF0\x9F\x98\x80\n\"\\\t\r\r\n\xED\xA0\x80"},
        {"long lines", mixed_long_line() + "\n870.04\n   870.04" + std::string(500, ' ') + "\r\n" +
                           std::string(280, 'y') + "\n" + repeated("\xE2\x82\xAC", 150) + "\r"},
        {"long line ends in CR LF", std::string(299, '7') + "\r\n880\n" + std::string(600, ' ') + "\r"},
        {"a last line that fills the buffer", "870.04\n" + std::string(small_input, 'z')},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "870.04\n\xEF\xBB\xBF"
         "880\n"},
        {"byte-order mark begun", "\xEF\xBB"},
        {"byte-order mark alone", "\xEF\xBB\xBF"},
        {"ranges", "1-40\n667\n 12 \nx\n\n3-1\n666-600\n" + mixed_long_line() + "\n7", true},
        {"growing ranges", growing_ranges(60), true},
        {"rows of escapes", escaped_lines()},
    };
}

TEST(AnswerStream, EveryCutEveryEndAgreesWithTheModel) {
    for (const Case& c : cases()) {
        for (const AnswerFormat format : {AnswerFormat::tab_separated, AnswerFormat::json_lines}) {
            model::Settings settings;
            settings.format = format;
            settings.global_numbers = c.global_numbers;
            settings.input_capacity = small_input;
            settings.output_capacity = small_output;
            for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
                const std::string fault = model::run_and_check(settings, c.input, {cut});
                ASSERT_EQ(fault, "") << c.name << ", cut at " << cut
                                     << (format == AnswerFormat::json_lines ? ", JSON" : "");
            }
        }
    }
}

TEST(AnswerStream, RandomCutsOfLongInputs) {
    std::mt19937 random(23);
    std::string lines;
    for (const Case& c : cases()) {
        if (!c.global_numbers) lines += c.input + "\n";
    }
    const std::string ranges = repeated("1-666\n12\n666-1\n", 3);
    for (int run = 0; run < 40; ++run) {
        const bool global = run % 2 == 1;
        const std::string& input = global ? ranges : lines;
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < input.size(); at += 1 + random() % 97) cuts.push_back(at);
        model::Settings settings;
        settings.format = run % 4 < 2 ? AnswerFormat::tab_separated : AnswerFormat::json_lines;
        settings.global_numbers = global;
        settings.input_capacity = small_input + random() % 200;
        settings.output_capacity = small_output + random() % 3000;
        settings.header = run % 3 != 0;
        EXPECT_EQ(model::run_and_check(settings, input, cuts), "") << "run " << run;
    }
}

// The program's own buffers: a line of 200,000 bytes and rows of many blocks.
TEST(AnswerStream, FullSizeBuffers) {
    std::mt19937 random(7);
    const std::string input = "870.04\n" + std::string(200'000, 'x') + "\n" + repeated(" 870.05 \r\n", 3000) +
                              repeated("\xE2\x82\xAC", 70'000) + "\n" + std::string(100'000, ' ') + "1";
    for (int run = 0; run < 6; ++run) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < input.size(); at += 1 + random() % 40'000) cuts.push_back(at);
        model::Settings settings;
        settings.format = run % 2 == 0 ? AnswerFormat::tab_separated : AnswerFormat::json_lines;
        EXPECT_EQ(model::run_and_check(settings, input, cuts), "") << "run " << run;
    }
    model::Settings ranges;
    ranges.global_numbers = true;
    ranges.format = AnswerFormat::json_lines;
    EXPECT_EQ(model::run_and_check(ranges, repeated("1-666\n", 20), {5, 700}), "");
}

// The model itself, on the rules it encodes: one byte-order mark at the very start is skipped,
// and a long line's row is closed, at an end, as its text as written so far.
TEST(AnswerStream, ByteOrderMarkAndLongLineEnd) {
    model::Settings settings;
    settings.header = false;
    const model::Answers answers = model::answers(settings,
                                                  "\xEF\xBB\xBF"
                                                  "870.04\n\xEF\xBB\xBF\n");
    ASSERT_EQ(answers.rows.size(), 2u);
    EXPECT_EQ(answers.rows[0].bytes, "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n");
    EXPECT_EQ(answers.rows[1].bytes, "\xEF\xBB\xBF\tnot-a-number\t\t\t\t\t\t\n");

    static AnswerStream stream;
    stream = AnswerStream{};
    stream.input_capacity = small_input;
    stream.output_capacity = small_output;
    answer_stream_start(stream, AnswerFormat::tab_separated, false, false, true);
    ASSERT_EQ(answer_stream_next(stream), AnswerWork::read);
    std::size_t room = 0;
    char* const into = answer_stream_room(stream, room);
    const std::string first = "870.04" + std::string(small_input, ' ');
    first.copy(into, room);
    answer_stream_fed(stream, room);
    // The room fills with a long line's beginning: its row begins, blanks after a number so far.
    ASSERT_EQ(answer_stream_next(stream), AnswerWork::write);
    const AnswerStreamEnd end = answer_stream_end(stream);
    EXPECT_TRUE(end.through_line_end);
    EXPECT_EQ(end.input_taken, static_cast<std::int64_t>(small_input));
    EXPECT_EQ(end.row_close, "\tok\tA\t870.030\t825.030\t1\t18\t16\n");
}

}  // namespace

}  // namespace tolvenar
