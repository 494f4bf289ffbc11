#pragma once
// The words for a failed read or write of a standard stream, one table for both platforms, so that
// a failure is told the same way whichever platform meets it: the C library's text for the error
// numbers that both platforms' C libraries (POSIX's and the Windows C runtime's) number and word
// alike.

namespace tolvenar {

/// The text for a C library error number, or nullptr for a number outside the table (the
/// platform then tells the failure in the system's own words).
const char* stream_failure_text(int error_number);

}  // namespace tolvenar
