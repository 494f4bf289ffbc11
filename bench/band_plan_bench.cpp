// The start-up's share of the band plan: making it, which every run does once before main.

#include <benchmark/benchmark.h>

#include "identify/band_plan.hpp"

namespace tolvenar {

namespace {

void make_the_band_plan(benchmark::State& state) {
    for (auto _ : state) {
        const BandPlan plan = make_band_plan();
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(make_the_band_plan)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tolvenar
