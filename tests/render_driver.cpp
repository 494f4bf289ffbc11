// A small program on the real platform layer, run by the shell tests.
//   render_driver render EXPECTED KEY   fills the grid with known content, shows it, writes the
//                                       rows the terminal should show to EXPECTED (UTF-8, trailing
//                                       blanks cut), waits for a key and writes its codes to KEY,
//                                       writes "Done" on row 24 and ends
//   render_driver input LINES           reads redirected standard input up to LINES line ends and
//                                       writes the bytes delivered, in decimal, to standard output
//   render_driver hold LINES            as input, then writes "held" and waits for a signal, its
//                                       output still in the platform's buffer
//   render_driver discard DIR           writes DIR/started, lets keys be typed for half a second,
//                                       then writes whether a key is waiting before and after
//                                       discarding them to DIR/discarded, and the next key read
//   render_driver batch PASSES          draws PASSES screens of 13 lines as fast as it can, the grid
//                                       touched after each line, then ends with "Pass PASSES" shown

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <unistd.h>

#include "console/platform/cp437.hpp"
#include "console/platform/platform.hpp"

namespace tolvenar {
namespace {

Cell cells[max_screen_height][max_screen_width];

void put(int row, int column, std::uint8_t byte, std::uint8_t attribute = default_attribute) {
    cells[row - 1][column - 1] = Cell{byte, attribute};
}

void put_text(int row, int column, const char* text) {
    for (; *text != '\0'; ++text) put(row, column++, static_cast<std::uint8_t>(*text));
}

void fill(int height) {
    put_text(1, 1, "Known content: plain text, then every byte 0 to 255 from row 2 on");
    for (int b = 0; b < 256; ++b) put(2 + b / 80, 1 + b % 80, static_cast<std::uint8_t>(b));
    // A frame of box-drawing glyphs in another attribute.
    put(7, 10, 0xC9, 0x1F);
    for (int c = 11; c < 40; ++c) put(7, c, 0xCD, 0x1F);
    put(7, 40, 0xBB, 0x1F);
    put(8, 10, 0xBA, 0x1F);
    put_text(8, 12, "\x01 \x02 \x03 \x7f \xdb\xb0\xb1\xb2 \xe0\xe1\xe2\xe3");
    put(8, 40, 0xBA, 0x1F);
    put(9, 10, 0xC8, 0x1F);
    for (int c = 11; c < 40; ++c) put(9, c, 0xCD, 0x1F);
    put(9, 40, 0xBC, 0x1F);
    for (int row = 10; row < height; ++row) {
        for (int c = 1; c <= 80; ++c) put(row, c, static_cast<std::uint8_t>(32 + (row * 7 + c) % 95));
    }
    // The bottom row full to its last cell, which must not scroll the terminal.
    for (int c = 1; c <= 80; ++c) put(height, c, static_cast<std::uint8_t>('0' + c % 10));
}

void write_expected(const char* path, int height, int width) {
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) std::exit(2);
    for (int row = 1; row <= height; ++row) {
        std::string line;
        for (int c = 1; c <= width; ++c) {
            const Utf8Glyph g = cp437_utf8(cells[row - 1][c - 1].character);
            line.append(g.bytes, g.length);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(file, "%s\n", line.c_str());
    }
    std::fclose(file);
}

int render(const char* expected_path, const char* key_path) {
    const PlatformFacts facts = platform_start();
    fill(facts.screen_height);
    write_expected(expected_path, facts.screen_height, facts.screen_width);
    platform_attach_screen({&cells[0][0], facts.screen_width, facts.screen_height, max_screen_width});
    platform_screen_touched();
    platform_set_cursor(13, 21);
    platform_set_cursor_shape(CursorShape::underline);
    const PcKey key = platform_read_key();
    if (FILE* file = std::fopen(key_path, "w")) {
        std::fprintf(file, "%d %d\n", key.char_code, key.scan_code);
        std::fclose(file);
    }
    put_text(24, 1, "Done");
    platform_set_cursor(24, 5);
    platform_set_cursor_shape(CursorShape::hidden);
    platform_screen_touched();
    platform_exit(0);
}

void deliver(int lines) {
    int ends = 0;
    char number[8];
    while (ends < lines) {
        const int byte = platform_read_input_byte();
        const int length = std::snprintf(number, sizeof number, "%d ", byte);
        platform_write_output(number, static_cast<std::size_t>(length));
        if (byte < 0) break;
        if (byte == 13) ++ends;
    }
    platform_write_output("\n", 1);
}

int input(int lines) {
    platform_start();
    deliver(lines);
    platform_exit(0);
}

int hold(int lines) {
    platform_start();
    deliver(lines);
    platform_write_output("held", 4);
    // Busy between two reads of input, as a batch is; the platform sees the signal at its next
    // call, which here writes nothing.
    const timespec moment{0, 1'000'000};
    for (;;) {
        nanosleep(&moment, nullptr);
        platform_present();
    }
}

void write_file(const std::string& path, const char* text) {
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

int discard(const std::string& dir) {
    const PlatformFacts facts = platform_start();
    fill(facts.screen_height);
    platform_attach_screen({&cells[0][0], facts.screen_width, facts.screen_height, max_screen_width});
    platform_present();
    write_file(dir + "/started", "started\n");
    const timespec half_second{0, 500'000'000};
    nanosleep(&half_second, nullptr);
    const bool before = platform_key_waiting();
    platform_discard_keys();
    const bool after = platform_key_waiting();
    char report[64];
    std::snprintf(report, sizeof report, "%d %d\n", before ? 1 : 0, after ? 1 : 0);
    write_file(dir + "/discarded", report);
    const PcKey key = platform_read_key();
    std::snprintf(report, sizeof report, "%d %d\n", key.char_code, key.scan_code);
    write_file(dir + "/key", report);
    platform_exit(0);
}

int batch(int passes) {
    const PlatformFacts facts = platform_start();
    platform_attach_screen({&cells[0][0], facts.screen_width, facts.screen_height, max_screen_width});
    for (int pass = 1; pass <= passes; ++pass) {
        for (auto& row : cells) {
            for (Cell& cell : row) cell = Cell{};
        }
        platform_screen_touched();
        char line[32];
        for (int row = 1; row <= 13; ++row) {
            std::snprintf(line, sizeof line, "Pass %d line %d", pass, row);
            put_text(row, 1, line);
            platform_screen_touched();
        }
    }
    platform_set_cursor(14, 1);
    platform_exit(0);
}

}  // namespace
}  // namespace tolvenar

int main(int argc, char** argv) {
    using namespace tolvenar;
    if (argc == 4 && std::strcmp(argv[1], "render") == 0) return render(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "input") == 0) return input(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "discard") == 0) return discard(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "batch") == 0) return batch(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: render_driver render EXPECTED KEY | input LINES | batch PASSES\n");
    return 2;
}
