// The per-entry numeric work: converting a typed entry and writing a frequency through its picture.

#include <string_view>

#include <benchmark/benchmark.h>

#include "console/numeric/numeric_conversion.hpp"
#include "console/numeric/picture_format.hpp"

namespace tolvenar {

namespace {

void convert_typical_entry(benchmark::State& state) {
    std::string_view text = "870.03";
    for (auto _ : state) {
        // Makes the compiler assume that the text is read and may change here; otherwise it could
        // convert the constant once, outside the timed loop.
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(convert_numeric_text(text));
    }
}
BENCHMARK(convert_typical_entry);

void convert_long_entry(benchmark::State& state) {
    // Leading blanks, an exponent and more digits than a double holds: the value lies just under
    // 870.03.
    std::string_view text = "  8.70029999999999999999E2";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(convert_numeric_text(text));
    }
}
BENCHMARK(convert_long_entry);

void decimal_form_of_frequency(benchmark::State& state) {
    // The float nearest to 870.03, written out exactly, since 0.03 has no finite binary form.
    float value = 870.030029296875F;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(to_decimal_form(value));
    }
}
BENCHMARK(decimal_form_of_frequency);

void format_frequency(benchmark::State& state) {
    float value = 870.030029296875F;
    // Located once before the loop, so that only the formatting is timed;
    // locate_and_format_frequency times both steps.
    const PictureField field = locate_picture_field("###.###").field;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(format_through_picture(value, field));
    }
}
BENCHMARK(format_frequency);

void locate_and_format_frequency(benchmark::State& state) {
    float value = 825.030029296875F;
    std::string_view picture = "###.###";
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        // The picture is hidden from the compiler as the value is, or locating its field could be
        // moved out of the loop.
        benchmark::DoNotOptimize(picture);
        benchmark::DoNotOptimize(format_through_picture(value, locate_picture_field(picture).field));
    }
}
BENCHMARK(locate_and_format_frequency);

}  // namespace

}  // namespace tolvenar
