#pragma once
// Turning a typed text into a number.

#include <string_view>

#include "console/failure.hpp"

namespace tolvenar {

struct ConsoleState;

/// The value of a text as a double. A text that holds no number is 0. Raises "Overflow" or
/// "Type mismatch" (and does not return) for the texts that cannot be converted.
double numeric_value(ConsoleState& console, std::string_view text);

}  // namespace tolvenar
