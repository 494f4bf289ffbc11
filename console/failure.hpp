#pragma once
// The failures that end the program, and the program's ends.

#include <cstdint>

struct ConsoleState;

/// The failures the system can raise; the value is the failure number of the report.
enum class FailureNumber : std::uint16_t {
    overflow = 6,                 ///< "Overflow"
    type_mismatch = 13,           ///< "Type mismatch"
    input_past_end_of_file = 62,  ///< "Input past end of file"
};

/// The place of a failure, shown as XXXX:XXXX after " at address ".
/// The first number names the subsystem's code, the second the operation that failed.
enum class FailurePlace : std::uint32_t {
    entry_conversion = 0x0001'0110,  ///< turning the typed entry into a number
    entry_store = 0x0001'0120,       ///< storing the number as the transmit frequency
    line_read = 0x0002'0210,         ///< reading the line
};

/// The message of a failure number.
const char* failure_message(FailureNumber number);

/// Writes the report of the failure and ends the program.
[[noreturn]] void raise_failure(ConsoleState& console, FailureNumber number, FailurePlace place);
/// Writes "*Break*" and ends the program.
[[noreturn]] void end_on_break(ConsoleState& console);
/// Writes the start-up refusal of an old system version and ends the program.
[[noreturn]] void refuse_start(ConsoleState& console);
/// The normal end: the console given back, exit status 0, nothing written.
[[noreturn]] void end_program(ConsoleState& console);
