// Console text output: the character writer on the grid of cells, the line end with its scroll
// region, the function-key line, and the byte stream of redirected standard output.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/console_state.hpp"
#include "console/platform/platform.hpp"

namespace {

constexpr std::uint8_t byte_bell = 7;
constexpr std::uint8_t byte_backspace = 8;
constexpr std::uint8_t byte_tab = 9;
constexpr std::uint8_t byte_line_feed = 10;
constexpr std::uint8_t byte_home = 11;
constexpr std::uint8_t byte_form_feed = 12;
constexpr std::uint8_t byte_carriage_return = 13;
constexpr std::uint8_t byte_key_line = 21;
constexpr std::uint8_t byte_right = 28;
constexpr std::uint8_t byte_left = 29;
constexpr std::uint8_t byte_up = 30;
constexpr std::uint8_t byte_down = 31;

// The fit rule treats anything longer than a text can be as never fitting after column 1.
constexpr std::uint16_t longest_text = 255;

constexpr std::uint8_t tab_spacing = 8;
// The function-key line: one field per key, the key's number at its left.
constexpr std::uint8_t key_field_width = 8;

enum class Route : std::uint8_t {
    screen,
    redirected,
    nowhere,  // the echo while both standard input and standard output are redirected
};

Route route_of(const ConsoleState& console) {
    if (!console.output_redirected) return Route::screen;
    if (!console.echo_on_screen) return Route::redirected;
    return console.input_redirected ? Route::nowhere : Route::screen;
}

// Bytes that act instead of being stored, in ordinary output and (when marked) in the echo.
constexpr bool acts_in_ordinary_output(std::uint8_t byte) {
    return byte == byte_bell || byte == byte_tab || byte == byte_line_feed || byte == byte_home ||
           byte == byte_form_feed || (byte >= byte_right && byte <= byte_down);
}
constexpr bool acts_when_marked(std::uint8_t byte) {
    return acts_in_ordinary_output(byte) || byte == byte_backspace || byte == byte_key_line;
}

Cell* row_cells(ConsoleState& console, std::uint8_t row) { return console.cells[row - 1]; }

// Every store into the grid but clearing goes through here. A scroll region known to be blank
// needs no blanking when it is cleared again: in a batch run nothing but clearing touches the
// grid, and the clearing of every pass then costs nothing.
void mark_written(ConsoleState& console) {
    console.screen_used = true;
    console.scroll_region_blank = false;
    console.bottom_row_blank = false;
}

// Blanks rows first..last over the screen width. One blank row is made and copied, which the
// compiler turns into plain block copies. (The cells are bytes, which may alias anything, so
// loops over them take their bounds and attribute from locals.)
void blank_rows(ConsoleState& console, std::uint8_t first, std::uint8_t last, std::uint8_t attribute) {
    Cell blank[max_screen_width];
    std::fill_n(blank, max_screen_width, Cell{' ', attribute});
    const std::size_t bytes = console.screen_width * sizeof(Cell);
    for (std::uint8_t row = first; row <= last; ++row) std::memcpy(row_cells(console, row), blank, bytes);
}

void fill_row(ConsoleState& console, std::uint8_t row, std::uint8_t attribute) {
    blank_rows(console, row, row, attribute);
}

// Moves rows first+1..last up to first..last-1 and blanks row last. Rows are stored one after
// the other, so the whole block moves in one step; columns past screen_width come along unused.
void scroll_rows_up(ConsoleState& console, std::uint8_t first, std::uint8_t last) {
    if (last > first) {
        std::memmove(row_cells(console, first), row_cells(console, static_cast<std::uint8_t>(first + 1)),
                     static_cast<std::size_t>(last - first) * max_screen_width * sizeof(Cell));
    }
    fill_row(console, last, console.fill_attribute);
    mark_written(console);
}

// The display cursor cannot stand in the pending wrap; it is shown on the last column.
void show_cursor_position(const ConsoleState& console) {
    platform_set_cursor(console.cursor_row, std::min(console.cursor_column, console.screen_width));
}

void line_end_on_screen(ConsoleState& console) {
    console.cursor_column = 1;
    if (console.cursor_row > console.scroll_bottom) console.cursor_row = console.scroll_bottom;
    if (console.cursor_row == console.scroll_bottom) {
        scroll_rows_up(console, console.scroll_top, console.scroll_bottom);
    } else {
        ++console.cursor_row;
    }
}

void store_cell(ConsoleState& console, std::uint8_t byte) {
    if (console.cursor_column > console.screen_width) line_end_on_screen(console);
    row_cells(console, console.cursor_row)[console.cursor_column - 1] = {byte, console.text_attribute};
    ++console.cursor_column;
    mark_written(console);
}

void clear_scroll_region(ConsoleState& console) {
    if (!console.scroll_region_blank) {
        blank_rows(console, console.scroll_top, console.scroll_bottom, console.fill_attribute);
        console.scroll_region_blank = true;
    }
    draw_bottom_row(console);
    console.cursor_row = console.scroll_top;
    console.cursor_column = 1;
    console.screen_used = true;
}

bool in_scroll_region(const ConsoleState& console) {
    return console.cursor_row >= console.scroll_top && console.cursor_row <= console.scroll_bottom;
}

// A byte that acts on the screen rather than being stored.
void act_on_screen(ConsoleState& console, std::uint8_t byte) {
    switch (byte) {
        case byte_bell:
            direct_console_output(console, byte_bell);
            break;
        case byte_backspace:
            if (console.cursor_column > 1) {
                --console.cursor_column;
                row_cells(console, console.cursor_row)[console.cursor_column - 1] = {' ',
                                                                                     console.text_attribute};
                mark_written(console);
            }
            break;
        case byte_tab:
            do {
                store_cell(console, ' ');
            } while ((console.cursor_column - 1) % tab_spacing != 0);
            break;
        case byte_line_feed:
        case byte_carriage_return:
            line_end_on_screen(console);
            break;
        case byte_home:
            console.cursor_row = console.scroll_top;
            console.cursor_column = 1;
            break;
        case byte_form_feed:
            clear_scroll_region(console);
            break;
        case byte_key_line:
            console.key_line_on = !console.key_line_on;
            draw_bottom_row(console);
            break;
        case byte_right:
            if (console.cursor_column < console.screen_width) {
                ++console.cursor_column;
            } else if (in_scroll_region(console) && console.cursor_row < console.scroll_bottom) {
                ++console.cursor_row;
                console.cursor_column = 1;
            } else {
                console.cursor_column = console.screen_width;
            }
            break;
        case byte_left:
            if (console.cursor_column > 1) {
                --console.cursor_column;
            } else if (console.cursor_row > console.scroll_top) {
                --console.cursor_row;
                console.cursor_column = console.screen_width;
            }
            break;
        case byte_up:
            if (in_scroll_region(console) && console.cursor_row > console.scroll_top) --console.cursor_row;
            break;
        case byte_down:
            if (in_scroll_region(console) && console.cursor_row < console.scroll_bottom) ++console.cursor_row;
            break;
        default:
            break;
    }
}

// A byte on the screen, by the rules of ordinary output or of the echo.
void put_on_screen(ConsoleState& console, std::uint8_t byte, bool marked) {
    if (byte == byte_carriage_return) {
        line_end_on_screen(console);
    } else if (!console.echo_active) {
        if (acts_in_ordinary_output(byte)) {
            act_on_screen(console, byte);
        } else {
            store_cell(console, byte);
        }
    } else if (!marked) {
        store_cell(console, byte);
    } else if (acts_when_marked(byte)) {
        act_on_screen(console, byte);
    }
}

// Bytes stored as cells without acting: in ordinary output everything from 32 up, in the echo
// every unmarked byte but the line end.
bool stored_plainly(const ConsoleState& console, std::uint8_t byte) {
    return console.echo_active ? byte != byte_carriage_return : byte >= 32;
}

// Unmarked bytes on the screen. Runs of plain bytes go into the row in one loop; the rest go
// through the character writer one by one.
void put_run_on_screen(ConsoleState& console, const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (!stored_plainly(console, bytes[i])) {
            put_on_screen(console, bytes[i], false);
            ++i;
            continue;
        }
        if (console.cursor_column > console.screen_width) line_end_on_screen(console);
        Cell* cell = row_cells(console, console.cursor_row) + (console.cursor_column - 1);
        const std::size_t room = static_cast<std::size_t>(console.screen_width) + 1 - console.cursor_column;
        const std::size_t end = i + std::min(room, count - i);
        const std::size_t first = i;
        const std::uint8_t attribute = console.text_attribute;
        const bool echo = console.echo_active;
        while (i < end && (echo ? bytes[i] != byte_carriage_return : bytes[i] >= 32)) {
            *cell++ = {bytes[i], attribute};
            ++i;
        }
        console.cursor_column = static_cast<std::uint8_t>(console.cursor_column + (i - first));
        mark_written(console);
    }
    show_cursor_position(console);
    platform_screen_touched();
}

std::uint8_t next_tab_stop(std::uint8_t column) {
    const unsigned stop = (static_cast<unsigned>(column - 1) / tab_spacing + 1) * tab_spacing + 1;
    return static_cast<std::uint8_t>(std::min(stop, 255U));
}

// The bytes as they go to redirected standard output, gathered so that one text costs one
// write to the platform's buffer. The column count stops at 255 rather than wrap around to a
// column that would pass the fit rule.
// Bytes that standard output does not take as they are: 0 is dropped, the line ends become CR LF,
// and tab, home and form feed move the column count.
constexpr bool special_when_redirected(std::uint8_t byte) {
    return byte <= byte_carriage_return && (byte == 0 || byte >= byte_tab);
}

// Whether some byte of the eight in `word` is below 14: a high bit survives exactly then.
constexpr bool holds_byte_below_14(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    return ((word - ones * 14U) & ~word & highs) != 0;
}

std::uint64_t word_at(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The index of the first byte from `from` on that standard output does not take as it is, or
// `count`. Texts are nearly all plain, so the scan looks at eight bytes at a time (the last word
// overlapping the one before it) and goes byte by byte only through a word that may hold a
// special byte; bytes 1 to 8 make a word look special too, but they are rare.
std::size_t plain_run_end(const std::uint8_t* bytes, std::size_t from, std::size_t count) {
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    std::size_t i = from;
    while (count - i >= word_size) {
        const std::size_t at = std::min(i + word_size, count - word_size);
        if (holds_byte_below_14(word_at(bytes + i))) break;
        if (at == i) return count;  // the last word was plain
        i = at;
    }
    for (; i < count; ++i) {
        if (special_when_redirected(bytes[i])) return i;
    }
    return count;
}

const std::uint8_t* as_bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

constexpr char redirected_line_end[] = {'\r', '\n'};

std::uint8_t column_after_plain(std::uint8_t column, std::size_t count) {
    return static_cast<std::uint8_t>(std::min<std::size_t>(column + count, 255));
}

void put_mixed_run_redirected(ConsoleState& console, const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t column = console.redirected_column;
    std::size_t i = 0;
    while (i < count) {
        // A run of plain bytes goes to the buffer in one piece.
        const std::size_t end = plain_run_end(bytes, i, count);
        if (end > i) {
            platform_write_output(reinterpret_cast<const char*>(bytes + i), end - i);
            column = column_after_plain(column, end - i);
            i = end;
            continue;
        }
        const std::uint8_t byte = bytes[i++];
        switch (byte) {
            case 0:
                break;
            case byte_line_feed:
            case byte_carriage_return:
                platform_write_output(redirected_line_end, sizeof redirected_line_end);
                column = 1;
                break;
            case byte_tab:
                platform_write_output(reinterpret_cast<const char*>(&byte), 1);
                column = next_tab_stop(column);
                break;
            default:  // home, form feed
                platform_write_output(reinterpret_cast<const char*>(&byte), 1);
                column = 1;
                break;
        }
    }
    console.redirected_column = column;
}

// Nearly every text is plain all through and goes to the buffer in one append.
void put_run_redirected(ConsoleState& console, const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;  // the empty prompt of every entry
    if (plain_run_end(bytes, 0, count) != count) return put_mixed_run_redirected(console, bytes, count);
    platform_write_output(reinterpret_cast<const char*>(bytes), count);
    console.redirected_column = column_after_plain(console.redirected_column, count);
}

// A text and its line end. A plain text of the usual length goes out with its line end in one
// append: lines are short, and one append costs more than copying them.
void put_line_redirected(ConsoleState& console, const std::uint8_t* bytes, std::size_t count) {
    char line[128];
    if (count > sizeof line - sizeof redirected_line_end || plain_run_end(bytes, 0, count) != count) {
        const std::uint8_t line_end = byte_carriage_return;
        put_run_redirected(console, bytes, count);
        put_run_redirected(console, &line_end, 1);
        return;
    }
    std::memcpy(line, bytes, count);
    std::memcpy(line + count, redirected_line_end, sizeof redirected_line_end);
    platform_write_output(line, count + sizeof redirected_line_end);
    console.redirected_column = 1;
}

void put_run(ConsoleState& console, const std::uint8_t* bytes, std::size_t count) {
    switch (route_of(console)) {
        case Route::screen:
            put_run_on_screen(console, bytes, count);
            break;
        case Route::redirected:
            put_run_redirected(console, bytes, count);
            break;
        case Route::nowhere:
            break;
    }
}

}  // namespace

void start_console(ConsoleState& console, const PlatformFacts& facts) {
    console = ConsoleState{};
    // The grid has room for 80 x 50 and needs a scroll region above the bottom row.
    console.screen_width = std::clamp(facts.screen_width, std::uint8_t{1}, max_screen_width);
    console.screen_height = std::clamp(facts.screen_height, std::uint8_t{2}, max_screen_height);
    console.scroll_top = 1;
    console.scroll_bottom = static_cast<std::uint8_t>(console.screen_height - 1);
    console.input_redirected = facts.input_redirected;
    console.output_redirected = facts.output_redirected;
    platform_attach_screen(
        {&console.cells[0][0], console.screen_width, console.screen_height, max_screen_width});
}

void clear_console(ConsoleState& console) {
    clear_scroll_region(console);
    show_cursor_position(console);
    platform_screen_touched();
}

void write_text(ConsoleState& console, std::string_view text) {
    fit_on_line(console, static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)));
    put_run(console, as_bytes(text.data()), text.size());
}

void write_line(ConsoleState& console, std::string_view text) {
    if (route_of(console) != Route::redirected) {
        write_text(console, text);
        end_line(console);
        return;
    }
    fit_on_line(console, static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)));
    put_line_redirected(console, as_bytes(text.data()), text.size());
}

void end_line(ConsoleState& console) { put_char(console, byte_carriage_return); }

void put_char(ConsoleState& console, std::uint8_t byte, bool marked) {
    switch (route_of(console)) {
        case Route::screen:
            put_on_screen(console, byte, marked);
            show_cursor_position(console);
            platform_screen_touched();
            break;
        case Route::redirected:
            // The line end and plain bytes, which are nearly all that come one at a time, skip
            // the scan of a run.
            if (byte == byte_carriage_return || byte == byte_line_feed) {
                platform_write_output(redirected_line_end, sizeof redirected_line_end);
                console.redirected_column = 1;
            } else {
                put_run_redirected(console, &byte, 1);
            }
            break;
        case Route::nowhere:
            break;
    }
}

void put_chars(ConsoleState& console, const char* bytes, std::size_t count) {
    put_run(console, as_bytes(bytes), count);
}

void fit_on_line(ConsoleState& console, std::uint16_t length) {
    const int column = current_column(console);
    if (column == 1) return;
    if (length > longest_text || length > console.screen_width - (column - 1)) end_line(console);
}

std::uint8_t current_column(const ConsoleState& console) {
    return console.output_redirected ? console.redirected_column : console.cursor_column;
}

std::uint8_t line_width(const ConsoleState& console) { return console.screen_width; }

void draw_bottom_row(ConsoleState& console) {
    const std::uint8_t row = console.screen_height;
    console.screen_used = true;
    // Every clearing redraws the bottom row; a blank one that nothing has touched stays as it is.
    if (!console.key_line_on && console.bottom_row_blank) return;
    fill_row(console, row, console.key_line_on ? console.text_attribute : console.fill_attribute);
    console.bottom_row_blank = !console.key_line_on;
    if (console.key_line_on) {
        Cell* cells = row_cells(console, row);
        const int keys = console.screen_width / key_field_width;
        for (int key = 1; key <= keys; ++key) {
            Cell* field = cells + static_cast<std::ptrdiff_t>(key - 1) * key_field_width;
            if (key >= 10) {
                field[0].character = static_cast<std::uint8_t>('0' + key / 10);
                field[1].character = static_cast<std::uint8_t>('0' + key % 10);
            } else {
                field[0].character = static_cast<std::uint8_t>('0' + key);
            }
        }
    }
    platform_screen_touched();
}

void direct_console_output(ConsoleState& console, std::uint8_t byte) {
    if (console.output_redirected) {
        const char out = static_cast<char>(byte);
        platform_write_output(&out, 1);
        return;
    }
    // A teletype: no scroll region and no pending wrap of its own; at the bottom the whole
    // screen moves up, the bottom row with it.
    const auto next_row = [&console] {
        if (console.cursor_row >= console.screen_height) {
            console.cursor_row = console.screen_height;
            scroll_rows_up(console, 1, console.screen_height);
        } else {
            ++console.cursor_row;
        }
    };
    switch (byte) {
        case byte_bell:
            platform_bell();
            return;
        case byte_carriage_return:
            console.cursor_column = 1;
            break;
        case byte_line_feed:
            next_row();
            break;
        default:
            if (console.cursor_column > console.screen_width) {
                console.cursor_column = 1;
                next_row();
            }
            row_cells(console, console.cursor_row)[console.cursor_column - 1] = {byte,
                                                                                 console.text_attribute};
            mark_written(console);
            if (++console.cursor_column > console.screen_width) {
                console.cursor_column = 1;
                next_row();
            }
            break;
    }
    show_cursor_position(console);
    platform_screen_touched();
}
