#pragma once
// The text console: a grid of character cells with a cursor, and the operations that write on it.
// Every operation takes the one console record explicitly; none fails.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/numeric/picture_format.hpp"
#include "console/platform/platform.hpp"
#include "console/prepared_text.hpp"

namespace tolvenar {

/// The picture that the next number is written through, as its parsed field: the field is all
/// that a number's text depends on, and parsing it at once keeps it from later changes to the
/// caller's text.
struct ActivePicture {
    bool picture_mode = false;  ///< on from set_picture until the number's line is ended
    bool has_field = false;     ///< the picture holds a numeric field
    PictureField field;         ///< that field
};

/// The record of the text console, one for the whole run.
struct ConsoleState {
    std::uint8_t cursor_row = 1;      ///< row of the next character, 1..screen_height
    std::uint8_t cursor_column = 1;   ///< column of the next character, 1..screen_width+1 (pending wrap)
    std::uint8_t screen_width = 80;   ///< 80 or 40
    std::uint8_t screen_height = 25;  ///< 25, 43 or 50
    std::uint8_t scroll_top = 1;      ///< first row of the scroll region
    std::uint8_t scroll_bottom = 24;  ///< last row of the scroll region: screen_height - 1
    std::uint8_t text_attribute = default_attribute;  ///< attribute of every character written
    std::uint8_t fill_attribute = default_attribute;  ///< attribute of blanks made by clearing and scrolling
    bool output_redirected = false;                   ///< standard output is not the screen; fixed at start
    bool input_redirected = false;                    ///< standard input is not the keyboard; fixed at start
    std::uint8_t redirected_column = 1;  ///< column count of what was sent to redirected output, 1-based
    bool key_line_on = false;            ///< the function-key line is shown on the bottom row
    bool echo_active = false;            ///< the line editor is echoing: marked bytes act, others are glyphs
    bool echo_on_screen = false;         ///< while output is redirected, the echo goes to the screen
    bool scroll_region_blank = false;  ///< nothing has been stored in the scroll region since it was blanked
    bool bottom_row_blank = false;     ///< the bottom row is blank and nothing has been stored since
    ActivePicture picture;             ///< the picture state of number formatting
    /// The grid; row r, column c at cells[r-1][c-1]. Rows are always `max_screen_width` cells
    /// apart, also on a 40-column screen; the columns past `screen_width` are never shown.
    Cell cells[max_screen_height][max_screen_width];
};

// The record is the console and its grid, nothing more, so that it can live on a stack: main's
// for the run, a test's for a case. Caches of pure functions belong to the units that own them.
static_assert(sizeof(ConsoleState) <= sizeof(ConsoleState::cells) + 256);

/// Makes the console ready from the platform's facts (size, redirection) and attaches the grid
/// to the platform's screen; the grid starts blank in attribute 7, the cursor at row 1, column 1.
/// The platform reads the attached grid with a row stride of `max_screen_width` cells. A size
/// beyond the grid is cut to 80 x 50.
void start_console(ConsoleState& console, const PlatformFacts& facts);

/// Clears the scroll region, redraws the bottom row, cursor to row scroll_top, column 1.
void clear_console(ConsoleState& console);
/// The fit rule for the text's length, then put_char for each byte; the cursor stays after it.
void write_text(ConsoleState& console, std::string_view text);
/// As write_text, then end_line.
void write_line(ConsoleState& console, std::string_view text);
/// The line end: put_char of byte 13.
void end_line(ConsoleState& console);
/// The character writer: to the screen, to redirected standard output, or (the echo while both
/// sides are redirected) nowhere. In redirected output every byte goes as it is, whether marked
/// or not, except that 0 is dropped and 10 and 13 become 13 10.
void put_char(ConsoleState& console, std::uint8_t byte, bool marked = false);
/// put_char for each byte in order, without the fit rule.
void put_chars(ConsoleState& console, const char* bytes, std::size_t count);

/// Writes a prepared text: fit_on_line for its fit length, then put_chars of its text, which the
/// screen takes with each CR LF of `sent` as one line end and redirected output as `sent` is.
/// An unusable one is not written.
void write_prepared(ConsoleState& console, std::uint16_t fit_length, std::string_view sent,
                    std::uint8_t column_after, std::size_t text_length);
/// The fit rule treats anything longer than a text can be as never fitting after column 1.
inline constexpr std::uint16_t longest_text = 255;
/// Redirected output's column count stops here rather than wrap around to a column that would
/// pass the fit rule.
inline constexpr std::size_t last_redirected_column = 255;
/// Whether an item of `length` characters fits on the rest of the line: fit_on_line leaves the
/// line as it is.
inline bool fits_on_line(const ConsoleState& console, std::uint16_t length) {
    const int column = console.output_redirected ? console.redirected_column : console.cursor_column;
    return column == 1 || (length <= longest_text && length <= console.screen_width - (column - 1));
}
/// The column count of redirected output after a prepared text of `text_length` bytes written at
/// its column, whose column after is `column_after` (0: on by its length).
inline std::uint8_t redirected_column_after(const ConsoleState& console, std::uint8_t column_after,
                                            std::size_t text_length) {
    if (column_after != 0) return column_after;
    const std::size_t column = console.redirected_column + text_length;
    return static_cast<std::uint8_t>(column < last_redirected_column ? column : last_redirected_column);
}
template <std::size_t Capacity>
void write_prepared(ConsoleState& console, const PreparedText<Capacity>& prepared) {
    if (!prepared.usable) return;
    // Redirected output that has room for the whole record's bytes, where the fit rule leaves the
    // line alone, takes them in one copy of a size known while compiling; only `length` of them
    // count. Each pass of the screen batch writes three prepared texts: with the copy and this
    // test inline it takes 930 instructions an entry, against 1,067 through the general writer
    // (13% fewer). Its 1,000,000 entries take 0.061 s of processor time against 0.066 s with the
    // output thrown away (8%), and 0.150 s against 0.157 s written to a file, whose write is the
    // kernel's and the same either way.
    const std::size_t used = platform_output.length.load(std::memory_order_relaxed);
    if (console.output_redirected && !console.echo_on_screen && platform_output.capacity - used >= Capacity &&
        fits_on_line(console, prepared.fit_length)) {
        std::memcpy(platform_output.bytes + used, prepared.bytes, Capacity);
        platform_output.length.store(used + prepared.length, std::memory_order_release);
        console.redirected_column =
            redirected_column_after(console, prepared.column_after, prepared.text_length);
        return;
    }
    write_prepared(console, prepared.fit_length, {prepared.bytes, prepared.length}, prepared.column_after,
                   prepared.text_length);
}
/// Ends the line first when an item of `length` characters does not fit on the rest of it.
void fit_on_line(ConsoleState& console, std::uint16_t length);
/// redirected_column while output is redirected, else cursor_column.
std::uint8_t current_column(const ConsoleState& console);
/// The screen width.
std::uint8_t line_width(const ConsoleState& console);
/// Redraws the bottom row from key_line_on; the cursor stays where it was.
void draw_bottom_row(ConsoleState& console);
/// Writes one byte through the system's direct console output: to standard output when it is
/// redirected, else as a teletype at the cursor: 13 to column 1, 10 down one row, scrolling the
/// whole screen (bottom row included) at the bottom, 7 rings the bell, every other byte is
/// stored as a cell and the cursor moves on, to the next row after the last column.
/// It leaves `redirected_column` alone.
void direct_console_output(ConsoleState& console, std::uint8_t byte);
/// Each character of the text through the direct console output, in turn.
void write_direct(ConsoleState& console, std::string_view text);

}  // namespace tolvenar
