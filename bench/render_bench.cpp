// What showing the screen costs: an update after a pass of the identification screen, with the
// values changed or not, a first paint, and one screen's lines into buffered standard output.
// The updates run on a terminal of 25 rows and on one of 12, lower than the screen.

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "console/platform/platform.hpp"
#include "console/platform/terminal_renderer.hpp"

namespace tolvenar {
namespace {

// The lines of one identification screen: banner, blank, six labelled values, prompt.
constexpr const char* screen_lines[13] = {
    "Non-Wireline Cellular Telephone",
    "Network Identification Utility",
    "",
    "Marrowdene",
    "",
    "     Cellular Band: A",
    "Transmit Frequency: 870.030",
    " Receive Frequency: 825.030",
    "     Global Number:   1",
    "       Cell Number:  18",
    "    Channel Number:  16",
    "",
    "Transmit Frequency: ",
};

struct Screen {
    Cell cells[max_screen_height][max_screen_width];
    RenderFrame frame() const {
        RenderFrame f;
        f.screen = {&cells[0][0], 80, 25, max_screen_width};
        f.cursor_row = 13;
        f.cursor_column = 21;
        f.cursor_shape = CursorShape::underline;
        return f;
    }
};

void draw(Screen& s, char variant) {
    for (auto& row : s.cells) {
        for (Cell& c : row) c = Cell{};
    }
    for (int r = 0; r < 13; ++r) {
        const char* line = screen_lines[r];
        for (int c = 0; line[c] != '\0'; ++c) s.cells[r][c].character = static_cast<std::uint8_t>(line[c]);
    }
    // Another entry: the digits of the values differ.
    s.cells[7][26].character = static_cast<std::uint8_t>(variant);
    s.cells[8][26].character = static_cast<std::uint8_t>(variant);
    s.cells[9][22].character = static_cast<std::uint8_t>(variant);
}

void BM_UpdateNothingChanged(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    auto renderer = std::make_unique<TerminalRenderer>();
    renderer_reset(*renderer, static_cast<std::uint16_t>(state.range(0)), 80);
    draw(*screen, '0');
    render_update(*renderer, screen->frame());
    for (auto _ : state) {
        draw(*screen, '0');
        benchmark::DoNotOptimize(render_update(*renderer, screen->frame()));
    }
}
BENCHMARK(BM_UpdateNothingChanged)->Arg(25)->Arg(12);

void BM_UpdateNewValues(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    auto renderer = std::make_unique<TerminalRenderer>();
    renderer_reset(*renderer, static_cast<std::uint16_t>(state.range(0)), 80);
    char variant = '0';
    std::size_t bytes = 0;
    for (auto _ : state) {
        variant = variant == '0' ? '1' : '0';
        draw(*screen, variant);
        bytes += render_update(*renderer, screen->frame());
    }
    state.counters["bytes_per_update"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateNewValues)->Arg(25)->Arg(12);

void BM_FirstPaint(benchmark::State& state) {
    auto screen = std::make_unique<Screen>();
    auto renderer = std::make_unique<TerminalRenderer>();
    draw(*screen, '0');
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer_reset(*renderer, static_cast<std::uint16_t>(state.range(0)), 80);
        bytes += render_update(*renderer, screen->frame());
    }
    state.counters["bytes_per_update"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstPaint)->Arg(25)->Arg(12);

// The console sends redirected output one byte at a time; the platform's buffer makes that cheap.
// Standard output goes to /dev/null meanwhile, so the report is not mixed with it; standard input
// reads from it too, for the wait below.
void BM_RedirectedOutputOneScreen(benchmark::State& state) {
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const char* line : screen_lines) {
            for (const char* p = line; *p != '\0'; ++p) platform_write_output(p, 1);
            platform_write_output("\r\n", 2);
            bytes += std::strlen(line) + 2;
        }
    }
    // A wait for input writes what is pending; reading the end of /dev/null is such a wait.
    const int saved_in = dup(STDIN_FILENO);
    dup2(null, STDIN_FILENO);
    benchmark::DoNotOptimize(platform_read_input_byte());
    dup2(saved_in, STDIN_FILENO);
    dup2(saved, STDOUT_FILENO);
    close(saved_in);
    close(saved);
    close(null);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RedirectedOutputOneScreen);

}  // namespace
}  // namespace tolvenar

BENCHMARK_MAIN();
