// The pieces both platforms embed: the input block, the output block, the screen pacing and the
// screen's size. No I/O: a test fills and drains them as a platform would.

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/platform/failure_text.hpp"
#include "console/platform/input_block.hpp"
#include "console/platform/output_block.hpp"
#include "console/platform/screen_pacing.hpp"

namespace tolvenar {

namespace {

// An input block holding `text` as read, starting at `start` in its file.
std::unique_ptr<InputBlock> block_of(const std::string& text, std::int64_t start = 0) {
    auto in = std::make_unique<InputBlock>();
    in->start = start;
    std::memcpy(in->bytes, text.data(), text.size());
    input_block_filled(*in, text.size());
    return in;
}

int end_of_file(std::int64_t) { return -1; }

std::string take(InputBlock& in, std::size_t count) {
    std::string out;
    for (; count > 0 && !input_block_used_up(in); --count) out += static_cast<char>(input_take_byte(in));
    return out;
}

// Bytes taken at once say whether they end a line, as the last byte taken one by one would have
// come as a carriage return: from every start and for every count, a CR LF split anywhere.
TEST(InputBlock, BytesTakenAtOnceEndALineAsByByte) {
    for (const std::string text : {"1\r\n2\n\n", "\r\r\n\n3\r", "\n\r\n"}) {
        for (std::size_t from = 0; from < text.size(); ++from) {
            for (std::size_t count = 1; from + count <= text.size(); ++count) {
                SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(count));
                auto whole = block_of(text);
                auto by_byte = block_of(text);
                take(*whole, from);
                take(*by_byte, from);
                EXPECT_EQ(input_take_bytes(*whole, count), take(*by_byte, count).back() == '\r');
                EXPECT_EQ(whole->last_was_cr, by_byte->last_was_cr);
            }
        }
    }
}

// Each line end of redirected input ends the line as a carriage return; the line feed of a CR LF
// pair comes as itself. The rule holds across the blocks of a read.
TEST(InputBlock, EveryLineEndIsDeliveredAsTheEditorTakesIt) {
    const struct {
        const char* read;
        const char* delivered;
    } cases[] = {
        {"1\n2\n", "1\r2\r"}, {"1\r\n2\r\n", "1\r\n2\r\n"}, {"\n\n", "\r\r"}, {"\r\r\n\n", "\r\r\n\r"},
        {"a\rb", "a\rb"},
    };
    for (const auto& c : cases) {
        auto in = block_of(c.read);
        EXPECT_EQ(take(*in, 100), c.delivered) << c.read;
        EXPECT_EQ(in->delivered, static_cast<std::int64_t>(std::strlen(c.read)));
    }
    auto in = block_of("1\r");
    take(*in, 2);
    input_block_filled(*in, 0);
    std::memcpy(in->bytes, "\n2", 2);
    input_block_filled(*in, 2);
    EXPECT_EQ(take(*in, 2), "\n2");
}

// The line the block delivers next runs to the first byte delivered as a carriage return, and
// taking it at once leaves the block as taking its bytes one by one does.
TEST(InputBlock, ALineIsTakenWholeAsItsBytesWouldBe) {
    const struct {
        const char* read;
        std::size_t taken;  // bytes taken one by one first
        std::size_t ahead;
    } cases[] = {
        {"12\r\n34\r\n", 0, 3}, {"12\r\n34\r\n", 3, 4},  // the LF of a CR LF starts the next line
        {"12\r\n34\r\n", 7, 0},                          // it alone is no line
        {"12\n34\n", 0, 3},     {"12\n34\n", 3, 3},     {"\n\n", 1, 1},
        {"\r\n\n", 1, 2},       {"1234", 0, 0},         {"", 0, 0},
        {"12\r", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.read) + " after " + std::to_string(c.taken));
        auto whole = block_of(c.read, 100);
        auto by_byte = block_of(c.read, 100);
        take(*whole, c.taken);
        take(*by_byte, c.taken);
        ASSERT_EQ(input_line_ahead(*whole).count, c.ahead);
        if (c.ahead == 0) continue;
        input_take_bytes(*whole, c.ahead);
        const std::string line = take(*by_byte, c.ahead);
        EXPECT_EQ(line.back(), '\r');
        EXPECT_EQ(whole->position, by_byte->position);
        EXPECT_EQ(whole->delivered, by_byte->delivered);
        EXPECT_EQ(whole->last_was_cr, by_byte->last_was_cr);
        for (bool whole_lines : {false, true}) {
            EXPECT_EQ(input_offset_to_put_back(*whole, end_of_file, whole_lines),
                      input_offset_to_put_back(*by_byte, end_of_file, whole_lines));
        }
    }
}

// The line ahead is plain where no byte of it but a first LF after a CR is below 32, and ends
// at the first line end: from every start of texts of every length up to 40 whose bytes are line
// ends, blanks, controls and digits. After the block's end stand digits and CRs, which a look
// past it would take for the line's rest and its end.
TEST(InputBlock, TheLineAheadEndsAtItsEndAndSaysIfItIsPlain) {
    constexpr std::string_view alphabet("\r\n8.8  \t\x01\x1f\x7f\xff", 12);
    std::uint32_t noise = 99;
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        const std::size_t length = static_cast<std::size_t>(trial) % 41;
        for (std::size_t i = 0; i < length; ++i) {
            noise = noise * 1103515245U + 12345U;
            // Line ends one time in 32, so that long lines come too.
            const std::uint32_t pick = (noise >> 16) % 64;
            text += alphabet[pick < 2 ? pick : 2 + pick % (alphabet.size() - 2)];
        }
        for (std::size_t from = 0; from <= text.size(); ++from) {
            SCOPED_TRACE(std::to_string(trial) + " from " + std::to_string(from));
            std::string past_the_end;
            for (int i = 0; i < 8; ++i) past_the_end += "8\r";
            auto in = block_of(text + past_the_end);
            input_block_filled(*in, text.size());
            take(*in, from);
            std::size_t i = from;
            if (i < text.size() && text[i] == '\n' && in->last_was_cr) ++i;
            bool plain = true;
            for (; i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i) {
                if (static_cast<unsigned char>(text[i]) < 32) plain = false;
            }
            const InputLine line = input_line_ahead(*in);
            if (i == text.size()) {
                ASSERT_EQ(line.count, 0U);
                continue;
            }
            ASSERT_EQ(line.bytes, in->bytes + from);
            ASSERT_EQ(line.count, i + 1 - from);
            ASSERT_EQ(line.plain, plain);
        }
    }
}

int bytes_asked = 0;
int line_feed_at(std::int64_t) {
    ++bytes_asked;
    return '\n';
}
int end_at(std::int64_t) {
    ++bytes_asked;
    return -1;
}

// The next reader starts after what was delivered, and on the next line when the last byte was the
// CR of a CR LF: the line feed is looked for in the block first, in the file only past it. At an
// end from outside (whole lines), it starts just after the last whole line taken: a line the end
// fell in is left whole.
TEST(InputBlock, TheNextReaderStartsOnTheNextLine) {
    const struct {
        const char* read;
        std::size_t taken;
        int (*byte_at)(std::int64_t);
        bool whole_lines;
        std::int64_t offset;  // from a start of 100
        int asked;
    } cases[] = {
        {"1\n2\n", 2, line_feed_at, false, 102, 0},  // a line feed alone is delivered with its line
        {"1\r\n2\r\n", 2, end_at, false, 103, 0},    // the block holds the LF after the CR
        {"1\r2\r", 2, line_feed_at, false, 102, 0},  // a CR followed by no LF
        {"1\r", 2, line_feed_at, false, 103, 1},     // the block ends at the CR: the file is asked
        {"1\r", 2, end_at, false, 102, 1},           // and the file ends there
        {"12", 1, line_feed_at, false, 101, 0},
        {"12\r\n34\r\n", 6, end_at, true, 104, 0},  // inside the second line
        {"12\r\n34\r\n", 4, end_at, true, 104, 0},  // just after the first
        {"12\r34", 4, line_feed_at, true, 103, 0},  // a CR followed by another byte ends its line alone
        {"12\r", 3, line_feed_at, true, 104, 1},    // the LF after the CR is in the file
        {"12\n3", 5, end_at, true, 103, 0},
        {"\n\n5", 3, end_at, true, 102, 0},
        {"1234", 3, end_at, true, 100, 0},  // no whole line yet
    };
    for (const auto& c : cases) {
        auto in = block_of(c.read, 100);
        take(*in, c.taken);
        bytes_asked = 0;
        EXPECT_EQ(input_offset_to_put_back(*in, c.byte_at, c.whole_lines), c.offset)
            << c.read << " " << c.taken;
        EXPECT_EQ(bytes_asked, c.asked) << c.read;
    }
    // A line begun in one block and not ended in the next: its start is the end noted at the refill.
    auto two = block_of("12\r\n3", 100);
    take(*two, 5);
    std::memcpy(input_block_to_refill(*two), "4\r\n", 3);
    input_block_filled(*two, 3);
    take(*two, 1);
    EXPECT_EQ(input_offset_to_put_back(*two, end_at, true), 104);
    take(*two, 1);
    EXPECT_EQ(input_offset_to_put_back(*two, end_at, true), 108);  // with the LF after the CR
    // Read by blocks, the answer lines say how much they took, or that the line it ends inside
    // counts as read through its end, which is looked for in the file after the bytes taken.
    struct LinesCase {
        std::int64_t taken;
        bool through;
        std::int64_t offset;
    };
    const LinesCase lines_cases[] = {
        {6, false, 106},
        {0, true, 103},   // the LF at 102
        {3, true, 110},   // the LF at 109, past a first read
        {10, true, 111},  // no LF: the file's end
    };
    for (const LinesCase& c : lines_cases) {
        auto lines = std::make_unique<InputBlock>();
        lines->start = 100;
        input_read_by_blocks(*lines, 10);
        StreamEnd end;
        end.input_taken = c.taken;
        end.through_line_end = c.through;
        // The file from offset 100: "ab\ncdefgh\nz", read at most 4 bytes at a time.
        const auto read_at = [](std::int64_t offset, unsigned char* into, std::size_t) -> std::size_t {
            const std::string_view file = "ab\ncdefgh\nz";
            const auto at = static_cast<std::size_t>(offset - 100);
            if (at >= file.size()) return 0;
            return file.substr(at, 4).copy(reinterpret_cast<char*>(into), 4);
        };
        unsigned char scratch[input_block_capacity];
        EXPECT_EQ(lines_offset_to_put_back(*lines, end, 0, read_at, scratch), c.offset) << c.taken;
    }
    // A block that left only in part: the lines whose rows began in it count as read once a byte
    // of theirs has left. Here rows of three lines begin at 0, 4 and 9 of a block of 12 bytes,
    // after a line longer than the input buffer that the block's first bytes go on answering.
    const std::uint32_t line_at[] = {0, 4, 9};
    const std::int64_t line_taken[] = {7, 10, 14};
    const struct {
        std::size_t sent;
        std::int64_t offset;
    } cut_cases[] = {
        {0, 100},   // none of it: through the line before, whose LF is at 99
        {1, 103},   // a byte of the first line's rows
        {4, 103},   // all of them, none of the second's
        {5, 106},   // a byte of the second's
        {10, 111},  // of the third's: the whole block's end, through the line it ends inside
        {12, 111},
    };
    for (const auto& c : cut_cases) {
        auto lines = std::make_unique<InputBlock>();
        lines->start = 96;
        input_read_by_blocks(*lines, 14);
        StreamEnd end;
        end.input_taken = 14;
        end.through_line_end = true;
        end.taken_before = 0;
        end.through_before = true;
        end.lines = std::size(line_at);
        end.line_at = line_at;
        end.line_taken = line_taken;
        // The file from offset 96: "xyz\nab\ncdefgh\nz".
        const auto read_at = [](std::int64_t offset, unsigned char* into, std::size_t) -> std::size_t {
            const std::string_view file = "xyz\nab\ncdefgh\nz";
            const auto at = static_cast<std::size_t>(offset - 96);
            return at >= file.size() ? 0 : file.substr(at).copy(reinterpret_cast<char*>(into), 16);
        };
        unsigned char scratch[input_block_capacity];
        EXPECT_EQ(lines_offset_to_put_back(*lines, end, c.sent, read_at, scratch), c.offset) << c.sent;
    }
    // An input that cannot seek, or that was never read, is left alone.
    auto pipe = block_of("1\n", -1);
    take(*pipe, 2);
    EXPECT_EQ(input_offset_to_put_back(*pipe, line_feed_at, false), -1);
    auto unread = std::make_unique<InputBlock>();
    unread->start = 100;
    EXPECT_EQ(input_offset_to_put_back(*unread, line_feed_at, false), -1);
}

// While the answer to the line just ended is leaving, an end leaves that line whole: the next reader
// starts where it began, after the line end before it (with the LF of a CR LF), or, where it began
// in an earlier block, at the end noted at the refill.
TEST(InputBlock, ALineHalfAnsweredIsLeftWhole) {
    const struct {
        const char* read;
        std::size_t taken;  // up to the line end that was the last byte delivered
        std::int64_t offset;
    } cases[] = {
        {"12\r34\r", 6, 103}, {"12\r\n34\r", 7, 104}, {"12\n34\n", 6, 103},
        {"1234\r", 5, 100},   {"\r", 1, 100},         {"\n\n\n", 3, 102},
    };
    for (const auto& c : cases) {
        auto in = block_of(c.read, 100);
        take(*in, c.taken);
        EXPECT_EQ(input_offset_of_last_line(*in), c.offset) << c.read;
    }
    auto two = block_of("12\r\n3", 100);
    take(*two, 5);
    std::memcpy(input_block_to_refill(*two), "4\r\n", 3);
    input_block_filled(*two, 3);
    take(*two, 2);
    EXPECT_EQ(input_offset_of_last_line(*two), 104);
    auto pipe = block_of("1\n", -1);
    take(*pipe, 2);
    EXPECT_EQ(input_offset_of_last_line(*pipe), -1);
}

// The input of the answered lines' table, as its file holds it from offset 100.
const std::string answered_text = "ab\r\nc\n\r\rd";
int answered_text_at(std::int64_t offset) {
    const auto at = static_cast<std::size_t>(offset - 100);
    return at < answered_text.size() ? static_cast<unsigned char>(answered_text[at]) : -1;
}

// Where output is given up on, only the lines whose answers wholly left count as read: the next
// reader starts after the last of them (with the LF of its CR LF), at the start of the first line
// whose answer did not, however many answers waited behind it.
TEST(AnsweredLines, TheNextReaderStartsAtTheFirstLineNotWhollyAnswered) {
    auto in = block_of(answered_text, 100);
    auto lines = std::make_unique<AnsweredLines>();
    // Through each line end, then the output it was answered through: "ab\r" 10, its LF and "c\n"
    // 25, "\r" with no answer of its own 25, "\r" 40; "d" is taken but not ended.
    const struct {
        std::size_t taken;
        std::size_t answer_end;
    } answered[] = {{3, 10}, {3, 25}, {1, 25}, {1, 40}};
    for (const auto& line : answered) {
        take(*in, line.taken);
        answered_line(*lines, *in, line.answer_end);
    }
    take(*in, 1);
    const struct {
        std::size_t left;
        std::int64_t offset;
    } cases[] = {
        {0, 100},  {9, 100},   // not even the first answer left: the input is left as found
        {10, 104}, {24, 104},  // the first line, its CR LF whole
        {25, 107}, {39, 107},  // both lines answered through 25
        {40, 108}, {1000, 108},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answered_offset_to_put_back(*in, *lines, c.left, answered_text_at), c.offset) << c.left;
    }
    auto pipe = block_of("1\n", -1);
    take(*pipe, 2);
    EXPECT_EQ(answered_offset_to_put_back(*pipe, *lines, 0, answered_text_at), -1);
}

// Once the output block is emptied, every answer kept has left: the newest line among them still
// marks where the next reader starts at the latest, and the lines are free for as many again.
TEST(AnsweredLines, AnEmptiedBlockSettlesEveryLineKept) {
    std::string text;
    for (std::size_t i = 0; i < answered_lines_capacity + 3; ++i) text += "x\n";
    auto in = block_of(text, 0);
    auto lines = std::make_unique<AnsweredLines>();
    const auto answer = [&](std::size_t answer_end) {
        take(*in, 2);
        ASSERT_FALSE(answered_lines_full(*lines));
        answered_line(*lines, *in, answer_end);
    };
    answer(10);
    answer(20);
    answered_lines_left(*lines);
    answered_lines_left(*lines);  // emptied again with no line answered since: nothing moves
    for (std::size_t i = 1; i <= answered_lines_capacity; ++i) answer(20 + 10 * i);
    EXPECT_TRUE(answered_lines_full(*lines));
    const struct {
        std::size_t left;
        std::int64_t offset;
    } cases[] = {
        {0, 4},  // before every answer kept: after the line settled
        {35, 6},
        {20 + 10 * answered_lines_capacity, 4 + 2 * static_cast<std::int64_t>(answered_lines_capacity)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answered_offset_to_put_back(*in, *lines, c.left, end_of_file), c.offset) << c.left;
    }
}

// A buffer of the block, as a platform keeps platform_output, and a flush that takes what is owed.
auto block = std::make_unique<OutputBlock>();
OutputBuffer buffer{block->bytes, output_block_capacity, 0};
std::string flushed;
std::size_t flushes = 0;
std::string beyond_at_flushes;  // what was owed past the block at each flush, as an end would see it
void flush_all() {
    ++flushes;
    beyond_at_flushes += std::to_string(block->beyond.count) + " ";
    for (OwedOutput owed = output_owed(*block, buffer); owed.count > 0; owed = output_owed(*block, buffer)) {
        // In two writes, as a pipe with little room takes it.
        const std::size_t part = owed.count > 1 ? owed.count / 2 : 1;
        flushed.append(owed.bytes, part);
        output_wrote(*block, part);
    }
    output_emptied(*block, buffer);
}

// What a flush has written is not owed again, and bytes past the buffer go through it in pieces,
// in order, the last one left waiting.
TEST(OutputBlock, EveryByteLeavesOnceAndInOrder) {
    flushed.clear();
    std::memcpy(block->bytes, "early", 5);
    buffer.length = 5;
    output_wrote(*block, 2);
    const OwedOutput owed = output_owed(*block, buffer);
    EXPECT_EQ(std::string(owed.bytes, owed.count), "rly");
    flushed = "ea";

    std::string big(output_block_capacity * 2 + 7, ' ');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    flushes = 0;
    beyond_at_flushes.clear();
    output_through_block(*block, buffer, big.data(), big.size(), flush_all);
    EXPECT_EQ(flushes, 3U);
    EXPECT_EQ(beyond_at_flushes,
              std::to_string(big.size()) + " " + std::to_string(big.size() - output_block_capacity) + " 7 ");
    EXPECT_EQ(block->beyond.count, 0U);
    EXPECT_EQ(buffer.length, 7U);
    flush_all();
    EXPECT_EQ(flushed, "early" + big);
    EXPECT_EQ(output_owed(*block, buffer).count, 0U);
}

// The clock is read every 16th touch, an update is due 30 ms after the last, and the bells of one
// update are a few at most.
TEST(ScreenPacing, UpdatesComeAtAPaceAndOweTheLastScreen) {
    ScreenPacing pacing;
    EXPECT_FALSE(pacing_owes_last_screen(pacing));
    int clock_reads = 0;
    for (int i = 0; i < 48; ++i) clock_reads += pacing_touch(pacing) ? 1 : 0;
    EXPECT_EQ(clock_reads, 3);
    EXPECT_TRUE(pacing_owes_last_screen(pacing));

    pacing_shown(pacing, 1'000'000'000);
    EXPECT_FALSE(pacing.touched);
    EXPECT_TRUE(pacing_owes_last_screen(pacing));
    EXPECT_FALSE(pacing_due(pacing, 1'029'999'999));
    EXPECT_TRUE(pacing_due(pacing, 1'030'000'000));

    for (const auto& [rung, sounded] : {std::pair{0U, 0U}, {1U, 1U}, {4U, 4U}, {9U, 4U}}) {
        pacing.bells = rung;
        EXPECT_EQ(pacing_take_bells(pacing), sounded);
        EXPECT_EQ(pacing_take_bells(pacing), 0U);
    }
}

// 80 columns, or 40 on anything narrower; the most rows of 50, 43 and 25 that fit, and 25 on a
// terminal lower than that.
TEST(ScreenSize, TheFactsFollowTheSize) {
    const struct {
        std::uint16_t rows, columns;
        std::uint8_t height, width;
    } cases[] = {
        {25, 80, 25, 80}, {24, 79, 25, 40}, {1, 1, 25, 40},   {42, 200, 25, 80},
        {43, 80, 43, 80}, {49, 40, 43, 40}, {50, 80, 50, 80}, {300, 300, 50, 80},
    };
    for (const auto& c : cases) {
        PlatformFacts facts;
        facts_for_size(facts, c.rows, c.columns);
        EXPECT_EQ(facts.screen_height, c.height) << c.rows << "x" << c.columns;
        EXPECT_EQ(facts.screen_width, c.width) << c.rows << "x" << c.columns;
    }
}

// The one table of a stream's failures holds the C library's own words, on each platform: a
// failure is told alike on both, and as the library tells it.
TEST(FailureText, TheTableIsTheCLibrarysWords) {
    int known = 0;
    for (int number = 0; number < 64; ++number) {
        const char* const text = stream_failure_text(number);
        if (text == nullptr) continue;
        ++known;
        EXPECT_STREQ(text, std::strerror(number)) << number;
    }
    EXPECT_EQ(known, 32);
    EXPECT_STREQ(stream_failure_text(ENOSPC), "No space left on device");
    EXPECT_STREQ(stream_failure_text(EFBIG), "File too large");
    EXPECT_EQ(stream_failure_text(-1), nullptr);
}

}  // namespace

}  // namespace tolvenar
