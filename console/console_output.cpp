// Console text output: the character writer on the grid of cells, the line end with its scroll
// region, the function-key line, and the byte stream of redirected standard output.

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/console_state.hpp"
#include "console/platform/platform.hpp"

namespace tolvenar {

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
// grid, and the clearing of every pass then costs nothing (the screen batch takes 3,200
// instructions an entry, against 4,400 when every clearing blanks the grid).
void mark_written(ConsoleState& console) {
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
        const std::size_t room = std::size_t{console.screen_width} + 1 - console.cursor_column;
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

// Redirected standard output takes a byte as it is but for these: 0 is dropped, the line ends
// become CR LF, and tab, home and form feed move the column count.
constexpr bool special_when_redirected(std::uint8_t byte) {
    return byte <= byte_carriage_return && (byte == 0 || byte >= byte_tab);
}

// The bytes of `word` below 14, each marked by its high bit. Every one of them is marked; the
// borrow from one may mark falsely the bytes of higher significance, which are later in memory on
// a little-endian machine and earlier on a big-endian one. A byte marked falsely is of 14 or more
// and takes the byte-at-a-time way, which puts it as it is: slower there, never wrong.
constexpr std::uint64_t bytes_below_14(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    return (word - ones * 14U) & ~word & highs;
}

// How many bytes of a word come before its first marked one.
constexpr std::size_t bytes_before_mark(std::uint64_t marks) {
    const int bits =
        std::endian::native == std::endian::little ? std::countr_zero(marks) : std::countl_zero(marks);
    return static_cast<std::size_t>(bits) / 8;
}

constexpr char redirected_line_end[] = {'\r', '\n'};
// A byte grows to at most this many on redirected output (a line end becomes CR LF).
constexpr std::size_t redirected_growth = sizeof redirected_line_end;

std::uint64_t word_at(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void put_word(char* out, std::uint64_t word) { std::memcpy(out, &word, sizeof word); }

// The bytes as redirected output takes them, and a line end after them if `line_end` is set,
// put at `out`, which has room for `redirected_growth` times `count` + 1; returns how many were
// put. `column` follows them. It is counted here without a stop, which changes nothing once the
// caller stops it at the last column, as only a reset brings a column back below that.
// Inline, as put_run is: without both the screen batch takes 3,340 instructions an entry against
// 3,000 (0.42 s of processor time for 1,000,000 entries against 0.37 s).
inline std::size_t translate_redirected(const std::uint8_t* bytes, std::size_t count, bool line_end,
                                        char* out, std::size_t& column) {
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    char* const start = out;
    // Every byte put since `mark` moved the column on by one from `column_at_mark`.
    std::size_t column_at_mark = column;
    const char* mark = out;
    std::size_t i = 0;
    while (i < count) {
        // Eight bytes at a time: the screen batch then takes 3,000 instructions an entry, against
        // 5,500 byte by byte (1,000,000 entries in 0.56 to 0.71 s against 0.75 to 1.05 s). A word
        // is put whole, and the bytes from its first one below 14 are put again once that byte
        // is taken. The last few bytes of a text go as its last eight, overlapping those already
        // put, when none of them is below 14. Two words a step while sixteen bytes are left (the
        // first mark of the second word is exact too, as no borrow crosses between them): 2,276
        // instructions an entry against 2,447 one word a step.
        if (count - i >= 2 * word_size) {
            const std::uint64_t first = word_at(bytes + i);
            const std::uint64_t second = word_at(bytes + i + word_size);
            const std::uint64_t first_marks = bytes_below_14(first);
            const std::uint64_t second_marks = bytes_below_14(second);
            put_word(out, first);
            put_word(out + word_size, second);
            if ((first_marks | second_marks) == 0) {
                out += 2 * word_size;
                i += 2 * word_size;
                continue;
            }
            const std::size_t plain = first_marks != 0 ? bytes_before_mark(first_marks)
                                                       : word_size + bytes_before_mark(second_marks);
            out += plain;
            i += plain;
        } else if (count - i >= word_size) {
            const std::uint64_t word = word_at(bytes + i);
            const std::uint64_t marks = bytes_below_14(word);
            put_word(out, word);
            const std::size_t plain = marks == 0 ? word_size : bytes_before_mark(marks);
            out += plain;
            i += plain;
            if (plain == word_size) continue;
        } else if (count >= word_size && bytes_below_14(word_at(bytes + count - word_size)) == 0) {
            put_word(out + (count - i) - word_size, word_at(bytes + count - word_size));
            out += count - i;
            break;
        } else {
            while (i < count && bytes[i] >= 14) *out++ = static_cast<char>(bytes[i++]);
            if (i == count) break;
        }
        // A byte below 14: the line end first, which nearly all of them are; most others go as
        // they are, and 0, tab, home and form feed as the switch says.
        const std::uint8_t byte = bytes[i++];
        if (byte == byte_carriage_return || byte == byte_line_feed) {
            std::memcpy(out, redirected_line_end, sizeof redirected_line_end);
            out += sizeof redirected_line_end;
            column_at_mark = 1;
            mark = out;
            continue;
        }
        if (!special_when_redirected(byte)) {
            *out++ = static_cast<char>(byte);
            continue;
        }
        switch (byte) {
            case 0:
                continue;
            case byte_tab: {
                const std::size_t at = column_at_mark + static_cast<std::size_t>(out - mark);
                *out++ = static_cast<char>(byte);
                column_at_mark = (at - 1) / tab_spacing * tab_spacing + tab_spacing + 1;
                break;
            }
            default:  // home, form feed
                *out++ = static_cast<char>(byte);
                column_at_mark = 1;
                break;
        }
        mark = out;
    }
    if (line_end) {
        std::memcpy(out, redirected_line_end, sizeof redirected_line_end);
        out += sizeof redirected_line_end;
        column_at_mark = 1;
        mark = out;
    }
    column = column_at_mark + static_cast<std::size_t>(out - mark);
    return static_cast<std::size_t>(out - start);
}

// Bytes that may grow past the room left in the platform's buffer go through a small chunk
// at a time.
void send_redirected_in_chunks(const std::uint8_t* bytes, std::size_t count, bool line_end,
                               std::size_t& column) {
    constexpr std::size_t chunk_bytes = 256;
    char chunk[redirected_growth * (chunk_bytes + 1)];
    std::size_t i = 0;
    do {
        const std::size_t n = std::min(chunk_bytes, count - i);
        i += n;
        platform_write_output(chunk,
                              translate_redirected(bytes + i - n, n, line_end && i == count, chunk, column));
    } while (i < count);
}

// The one way to redirected standard output, and the one keeper of its column count: bytes,
// and the line end after them if `line_end` is set. They are made straight in the platform's
// buffer when it has room for the most they can grow to, as it nearly always has. A line goes
// with its line end in one piece, and the line end alone is a line of no bytes.
void send_redirected(ConsoleState& console, const std::uint8_t* bytes, std::size_t count, bool line_end) {
    std::size_t column = console.redirected_column;
    const std::size_t used = platform_output.length.load(std::memory_order_relaxed);
    if (count < (platform_output.capacity - used) / redirected_growth) {
        const std::size_t made =
            translate_redirected(bytes, count, line_end, platform_output.bytes + used, column);
        console.redirected_column = static_cast<std::uint8_t>(std::min(column, last_redirected_column));
        platform_output.length.store(used + made, std::memory_order_release);
        return;
    }
    send_redirected_in_chunks(bytes, count, line_end, column);
    console.redirected_column = static_cast<std::uint8_t>(std::min(column, last_redirected_column));
}

const std::uint8_t* as_bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// Unmarked bytes through the character writer, then the line end if `line_end` is set.
inline void put_run(ConsoleState& console, const std::uint8_t* bytes, std::size_t count, bool line_end) {
    switch (route_of(console)) {
        case Route::screen:
            put_run_on_screen(console, bytes, count);
            if (line_end) put_char(console, byte_carriage_return);
            break;
        case Route::redirected:
            send_redirected(console, bytes, count, line_end);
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
    put_run(console, as_bytes(text.data()), text.size(), false);
}

void write_line(ConsoleState& console, std::string_view text) {
    fit_on_line(console, static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)));
    put_run(console, as_bytes(text.data()), text.size(), true);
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
            // The line end, which comes alone after nearly every line, goes as a line of no
            // bytes.
            if (byte == byte_carriage_return) {
                send_redirected(console, &byte, 0, true);
            } else {
                send_redirected(console, &byte, 1, false);
            }
            break;
        case Route::nowhere:
            break;
    }
}

void put_chars(ConsoleState& console, const char* bytes, std::size_t count) {
    put_run(console, as_bytes(bytes), count, false);
}

// Texts made with what redirected output makes of them, while compiling: the banner and the
// band's label, the prompt and the lines of each channel of the plan, so that a pass of the screen
// batch writes two texts and the prompt without looking at them. The screen batch takes 1,331
// instructions an entry, against 2,276 translating them at each pass (1,674 with only the channel's
// lines made at each pass, beside the screen's bytes).
void write_prepared(ConsoleState& console, std::uint16_t fit_length, std::string_view sent,
                    std::uint8_t column_after, std::size_t text_length) {
    fit_on_line(console, fit_length);
    switch (route_of(console)) {
        case Route::screen: {
            // Each CR LF is the one line end the text held there.
            const auto* const bytes = as_bytes(sent.data());
            std::size_t from = 0;
            for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
                if (bytes[i] == byte_carriage_return && bytes[i + 1] == byte_line_feed) {
                    put_run_on_screen(console, bytes + from, i + 1 - from);
                    from = ++i + 1;
                }
            }
            put_run_on_screen(console, bytes + from, sent.size() - from);
            break;
        }
        case Route::redirected:
            platform_write_output(sent.data(), sent.size());
            console.redirected_column = redirected_column_after(console, column_after, text_length);
            break;
        case Route::nowhere:
            break;
    }
}

void fit_on_line(ConsoleState& console, std::uint16_t length) {
    if (!fits_on_line(console, length)) end_line(console);
}

std::uint8_t current_column(const ConsoleState& console) {
    return console.output_redirected ? console.redirected_column : console.cursor_column;
}

std::uint8_t line_width(const ConsoleState& console) { return console.screen_width; }

void draw_bottom_row(ConsoleState& console) {
    const std::uint8_t row = console.screen_height;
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

void write_direct(ConsoleState& console, std::string_view text) {
    for (const char c : text) direct_console_output(console, static_cast<std::uint8_t>(c));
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

}  // namespace tolvenar
