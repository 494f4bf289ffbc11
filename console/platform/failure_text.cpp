/*
 * Looks up an error number in a constant table indexed by the number itself, so a row added or
 * dropped in the middle would shift the texts after it. The gaps at 0, 15 and 26 give nullptr just
 * as a number outside the table does, leaving the caller one case to test.
 */
#include "console/platform/failure_text.hpp"

#include <iterator>

namespace tolvenar {

namespace {

// By error number: 1 to 34 are numbered alike by both C libraries, and worded alike but for 15
// and 26, which only POSIX has.
constexpr const char* texts[] = {
    nullptr,
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "Input/output error",
    "No such device or address",
    "Argument list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource temporarily unavailable",
    "Cannot allocate memory",
    "Permission denied",
    "Bad address",
    nullptr,
    "Device or resource busy",
    "File exists",
    "Invalid cross-device link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate ioctl for device",
    nullptr,
    "File too large",
    "No space left on device",
    "Illegal seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Numerical argument out of domain",
    "Numerical result out of range",
};

}  // namespace

const char* stream_failure_text(int error_number) {
    // The table has 35 entries, so 34 is the last number accepted; the cast keeps the comparison
    // signed.
    if (error_number < 0 || error_number >= static_cast<int>(std::size(texts))) return nullptr;
    return texts[error_number];
}

}  // namespace tolvenar
