// Arbitrary input into the answer stream, in every form and at buffer sizes small enough to
// reach every boundary, fed in arbitrary pieces.
//
// The property: at every block the stream hands out, what an end by a signal there would leave
// (the bytes written and the close of a row begun, and where the input is left) agrees with the
// plain model of tests/support/answer_model.hpp, and the rows at the input's end are the model's.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/answer_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvenar;
    if (size < 3) return 0;
    // The first byte chooses the form and the sizes, the second the pieces' sizes.
    const std::uint8_t form = data[0];
    const std::uint8_t pieces = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    model::Settings settings;
    settings.format = (form & 1) != 0 ? AnswerFormat::json_lines : AnswerFormat::tab_separated;
    settings.global_numbers = (form & 2) != 0;
    settings.header = (form & 4) != 0;
    settings.input_capacity =
        answer_least_input + std::size_t{static_cast<std::uint8_t>(form >> 3) & 3u} * 97u;
    settings.output_capacity = answer_least_output + std::size_t{static_cast<std::uint8_t>(form >> 5)} * 313u;
    std::vector<std::size_t> cuts;
    const std::size_t step = 1 + pieces % 61;
    for (std::size_t at = step; at < input.size(); at += step + at % 7) cuts.push_back(at);
    const std::string fault = model::run_and_check(settings, input, cuts);
    if (!fault.empty()) {
        std::fprintf(stderr, "answer stream: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
