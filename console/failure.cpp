// The failure report, the break and the start-up refusal. Everything here goes through the
// direct console output, not the character writer: on the screen it is a teletype at the display
// cursor, and with output redirected it lands in the file.

#include "console/failure.hpp"

#include <cstdint>
#include <string_view>

#include "console/console_state.hpp"
#include "console/platform/platform.hpp"
#include "console/program_end.hpp"

namespace tolvenar {

namespace {

constexpr std::string_view module_name = "TOLVENAR";

// The lowest system version that runs the program, and the lowest that can be told so.
constexpr std::uint8_t required_major = 2;
constexpr std::uint8_t required_minor = 10;

void write_direct_line_end(ConsoleState& console) { write_direct(console, "\r\n"); }

void write_hex4(ConsoleState& console, std::uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        direct_console_output(console, static_cast<std::uint8_t>(digits[(value >> shift) & 0xF]));
    }
}

}  // namespace

const char* failure_message(FailureNumber number) {
    switch (number) {
        case FailureNumber::overflow:
            return "Overflow";
        case FailureNumber::type_mismatch:
            return "Type mismatch";
        case FailureNumber::input_past_end_of_file:
            return "Input past end of file";
    }
    // Only the numbers above are ever raised.
    return "Unknown failure";
}

void raise_failure(ConsoleState& console, FailureNumber number, FailurePlace place) {
    const auto address = static_cast<std::uint32_t>(place);
    write_direct_line_end(console);
    write_direct(console, failure_message(number));
    write_direct(console, " in ");
    write_direct(console, "module ");
    write_direct(console, module_name);
    write_direct(console, " at address ");
    write_hex4(console, static_cast<std::uint16_t>(address >> 16));
    write_direct(console, ":");
    write_hex4(console, static_cast<std::uint16_t>(address & 0xFFFF));
    write_direct_line_end(console);
    finish_run(console, true);
}

void end_on_break(ConsoleState& console) {
    platform_discard_keys();
    write_direct(console, "*Break*");
    finish_run(console, true);
}

void refuse_start(ConsoleState& console) {
    write_direct_line_end(console);
    write_direct(console, "Requires DOS 2.10 or later");
    write_direct_line_end(console);
    finish_run(console, false);
}

void check_system_version(ConsoleState& console, std::uint8_t major, std::uint8_t minor) {
    if (major < required_major) finish_run(console, false);
    if (major == required_major && minor < required_minor) refuse_start(console);
}

}  // namespace tolvenar
