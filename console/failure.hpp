#pragma once
// The failures that end the program, the break and the start-up refusal.

#include <cstdint>

namespace tolvenar {

struct ConsoleState;

/// The failures the system can raise; the value is the failure number of the report.
enum class FailureNumber : std::uint16_t {
    overflow = 6,                 ///< "Overflow"
    type_mismatch = 13,           ///< "Type mismatch"
    input_past_end_of_file = 62,  ///< "Input past end of file"
};

/// The place of a failure, shown as XXXX:XXXX after " at address ": the value is 0xSSSS'OOOO,
/// segment SSSS and offset OOOO, in upper-case hexadecimal. The place is fixed for every run, so
/// a report can be matched to its cause: SSSS names the part of the program whose code holds the
/// failing call or instruction (0001 the entry loop, 0002 the line input), OOOO that call within
/// it. A new place takes the next free offset of its part.
enum class FailurePlace : std::uint32_t {
    entry_conversion = 0x0001'0110,  ///< turning the typed entry into a number
    entry_store = 0x0001'0120,       ///< storing the number as the transmit frequency
    line_read = 0x0002'0210,         ///< reading the line
};

/// The message of a failure number.
const char* failure_message(FailureNumber number);

/// Writes the report of the failure through the direct console output and ends the program;
/// when neither standard input nor standard output is redirected it waits for a key first.
[[noreturn]] void raise_failure(ConsoleState& console, FailureNumber number, FailurePlace place);
/// Discards the typed-ahead keys, writes "*Break*" at the cursor and ends the program (with the
/// same key wait as a failure).
[[noreturn]] void end_on_break(ConsoleState& console);
/// Writes the start-up refusal of an old system version and ends the program.
[[noreturn]] void refuse_start(ConsoleState& console);
/// The start-up's check of the system version the platform reports: returns for 2.10 and later;
/// refuses the start (refuse_start) for 2.00 to 2.09; for a major version below 2 ends the
/// program at once, writing nothing.
void check_system_version(ConsoleState& console, std::uint8_t major, std::uint8_t minor);

}  // namespace tolvenar
