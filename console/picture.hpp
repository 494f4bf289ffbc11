#pragma once
// Writing numbers through pictures such as "###.###".

#include <string_view>

namespace tolvenar {

struct ConsoleState;

/// Sets the picture the next number is written through.
void set_picture(ConsoleState& console, std::string_view picture);
/// Writes the value through the active picture and ends the line.
void write_number_line(ConsoleState& console, float value);

}  // namespace tolvenar
