// Writing one identification screen's worth of text: the clearing, the banner, the labelled
// values and the prompt, as the screen writes them, to the grid and to redirected output.

#include <string_view>

#include <benchmark/benchmark.h>

#include "console/console_state.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {
namespace {

void write_number(ConsoleState& console, std::string_view digits) {
    put_chars(console, digits.data(), digits.size());
    end_line(console);
}

// Thirteen lines: four banner lines, a blank line, six values, a blank line and the prompt.
void write_identification_screen(ConsoleState& console) {
    clear_console(console);
    write_line(console, "Non-Wireline Cellular Telephone");
    write_line(console, "Network Identification Utility");
    write_line(console, "Public domain tool");
    write_line(console, "Marrowdene");
    write_line(console, "");
    write_text(console, "     Cellular Band: ");
    write_line(console, "A");
    write_text(console, "Transmit Frequency: ");
    write_number(console, "870.030");
    write_text(console, " Receive Frequency: ");
    write_number(console, "825.030");
    write_text(console, "     Global Number: ");
    write_number(console, "  1");
    write_text(console, "       Cell Number:  ");
    write_number(console, "18");
    write_text(console, "    Channel Number:  ");
    write_number(console, "16");
    write_line(console, "");
    write_text(console, "Transmit Frequency: ");
}

void run(benchmark::State& state, bool redirected) {
    PlatformFacts facts;
    facts.input_redirected = redirected;
    facts.output_redirected = redirected;
    reset_fake_platform(facts);
    static ConsoleState console;
    start_console(console, facts);
    for (auto _ : state) {
        write_identification_screen(console);
        benchmark::DoNotOptimize(console.cells[12][0]);
        // Keeps the captured output's storage, so the loop allocates nothing.
        fake_platform().output.clear();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_IdentificationScreenToGrid(benchmark::State& state) { run(state, false); }
void BM_IdentificationScreenToRedirectedOutput(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_IdentificationScreenToGrid);
BENCHMARK(BM_IdentificationScreenToRedirectedOutput);

}  // namespace
}  // namespace tolvenar

BENCHMARK_MAIN();
