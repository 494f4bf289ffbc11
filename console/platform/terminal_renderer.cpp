#include "console/platform/terminal_renderer.hpp"

#include <algorithm>
#include <iterator>

#include "console/platform/cp437.hpp"
#include "console/platform/screen_view.hpp"

namespace tolvenar {

namespace {

// The bytes that show a glyph on the terminal, in its charset.
Utf8Glyph glyph_bytes(const TerminalRenderer& r, std::uint8_t character) {
    if (r.charset_glyphs == nullptr) return cp437_utf8(character);
    Utf8Glyph g;
    g.bytes[0] = r.charset_glyphs[character];
    g.length = 1;
    return g;
}

// A short run of bytes built before it is known whether it is the cheapest way to go somewhere.
struct Piece {
    char bytes[96];
    std::size_t length = 0;

    void add(char c) { bytes[length++] = c; }
    void add(const char* text) {
        while (*text != '\0') add(*text++);
    }
    void add_number(unsigned n) {
        char digits[8];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0) add(digits[--count]);
    }
    // CSI n <final>, with the parameter left out where it is the default 1.
    void add_relative(unsigned n, char final) {
        add("\x1b[");
        if (n != 1) add_number(n);
        add(final);
    }
};

void append(TerminalRenderer& r, const char* bytes, std::size_t count) {
    std::copy(bytes, bytes + count, r.out + r.out_length);
    r.out_length += count;
}

void append(TerminalRenderer& r, const char* text) {
    while (*text != '\0') r.out[r.out_length++] = *text++;
}

// Byte 0 shows as a blank, so the two are the same on the terminal.
Cell visible_form(Cell cell) {
    if (cell.character == 0) cell.character = ' ';
    return cell;
}

bool same(Cell a, Cell b) { return a.character == b.character && a.attribute == b.attribute; }

// The cheapest bytes that take the cursor from where it is known to be to (row, column) of the
// terminal. Cells already on the terminal in the drawing attribute may be written again instead of
// moving over them.
void move_to(TerminalRenderer& r, std::uint16_t row, std::uint16_t column) {
    if (r.at_row == row && r.at_column == column) return;

    Piece best;
    best.add("\x1b[");
    if (row != 1) best.add_number(row);
    if (column != 1) {
        best.add(';');
        best.add_number(column);
    }
    best.add('H');

    if (r.at_row != 0 && r.at_column != 0) {
        Piece vertical;
        if (row > r.at_row) {
            const unsigned down = static_cast<unsigned>(row - r.at_row);
            // Line feeds only move down here: output processing is off and the row exists.
            if (down <= 3) {
                for (unsigned i = 0; i < down; ++i) vertical.add('\n');
            } else {
                vertical.add_relative(down, 'B');
            }
        } else if (row < r.at_row) {
            vertical.add_relative(static_cast<unsigned>(r.at_row - row), 'A');
        }

        // Rewriting shown cells from `from` up to the column, when they all draw in the current
        // attribute; false when some do not or the run is too long to be worth it.
        auto rewrite = [&](Piece& piece, std::uint16_t from) {
            for (std::uint16_t c = from; c < column; ++c) {
                const Cell cell = r.shown[row - 1][c - 1];
                if (cell.attribute != r.drawing_attribute) return false;
                const Utf8Glyph glyph = glyph_bytes(r, cell.character);
                if (piece.length + glyph.length + 8 > sizeof piece.bytes) return false;
                for (std::uint8_t i = 0; i < glyph.length; ++i) piece.add(glyph.bytes[i]);
            }
            return true;
        };

        Piece candidates[4];
        std::size_t count = 0;
        auto start = [&]() -> Piece& {
            Piece& p = candidates[count++];
            p = vertical;
            return p;
        };
        if (column == r.at_column) {
            start();
        } else if (column == 1) {
            Piece& p = candidates[count++];
            p = Piece{};
            p.add('\r');
            std::copy_n(vertical.bytes, vertical.length, p.bytes + p.length);
            p.length += vertical.length;
        } else if (column > r.at_column) {
            const unsigned right = static_cast<unsigned>(column - r.at_column);
            start().add_relative(right, 'C');
            Piece& p = start();
            if (!rewrite(p, r.at_column)) --count;
        } else {
            const unsigned left = static_cast<unsigned>(r.at_column - column);
            Piece& p = start();
            if (left <= 3) {
                for (unsigned i = 0; i < left; ++i) p.add('\b');
            } else {
                p.add_relative(left, 'D');
            }
            Piece& q = start();
            q.add('\r');
            if (!rewrite(q, 1)) --count;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (candidates[i].length < best.length) best = candidates[i];
        }
    }
    append(r, best.bytes, best.length);
    r.at_row = row;
    r.at_column = column;
}

void hide_cursor(TerminalRenderer& r) {
    if (r.cursor_visible == 0) return;
    append(r, "\x1b[?25l");
    r.cursor_visible = 0;
}

}  // namespace

std::size_t attribute_sequence(std::uint8_t attribute, char* into) {
    if (attribute == default_attribute) {
        std::copy_n("\x1b[m", 3, into);
        return 3;
    }
    // The PC's colour numbers run blue, green, cyan, red, ... where SGR's run red, green, yellow.
    static constexpr std::uint8_t sgr_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    Piece p;
    p.add("\x1b[0;");
    p.add_number((attribute & 0x08) != 0 ? 90u + sgr_colour[attribute & 7] : 30u + sgr_colour[attribute & 7]);
    p.add(';');
    p.add_number(40u + sgr_colour[(attribute >> 4) & 7]);
    if ((attribute & 0x80) != 0) p.add(";5");
    p.add('m');
    std::copy_n(p.bytes, p.length, into);
    return p.length;
}

void renderer_reset(TerminalRenderer& renderer, std::uint16_t rows, std::uint16_t columns) {
    renderer.shown_valid = false;
    renderer.view_top = 1;
    renderer.terminal_rows = rows;
    renderer.terminal_columns = columns;
    renderer.at_row = 0;
    renderer.at_column = 0;
    renderer.drawing_attribute = -1;
    renderer.cursor_visible = -1;
    renderer.cursor_style = -1;
    renderer.out_length = 0;
}

std::size_t render_update(TerminalRenderer& r, const RenderFrame& frame) {
    r.out_length = 0;
    if (r.terminal_rows == 0 || r.terminal_columns == 0 || frame.screen.cells == nullptr ||
        frame.screen.height == 0)
        return 0;
    const std::uint16_t columns_shown = std::min<std::uint16_t>(frame.screen.width, r.terminal_columns);

    if (!r.shown_valid) {
        hide_cursor(r);
        append(r, "\x1b[m\x1b[H\x1b[2J");
        r.drawing_attribute = default_attribute;
        r.at_row = 1;
        r.at_column = 1;
        for (auto& row : r.shown) std::fill(std::begin(row), std::end(row), Cell{' ', default_attribute});
        r.shown_valid = true;
    }

    // The cursor row is always in view. When the view moves, the terminal rows it shows now hold
    // other grid rows: what they show is compared with those, so only the cells that differ are
    // drawn again.
    const std::uint16_t height = frame.screen.height;
    const std::uint16_t cursor_grid_row = std::clamp<std::uint16_t>(frame.cursor_row, 1, height);
    r.view_top = view_top_for(r.view_top, cursor_grid_row, height, r.terminal_rows);

    for (std::uint16_t g = 1; g <= height; ++g) {
        const std::uint16_t t = terminal_row_of(g, height, r.terminal_rows, r.view_top);
        if (t == 0) continue;
        const Cell* grid_row = &frame.screen.at(g, 1);
        for (std::uint16_t c = 1; c <= columns_shown; ++c) {
            const Cell want = visible_form(grid_row[c - 1]);
            Cell& shown = r.shown[t - 1][c - 1];
            if (same(want, shown)) continue;
            hide_cursor(r);
            move_to(r, t, c);
            if (want.attribute != r.drawing_attribute) {
                char sequence[16];
                append(r, sequence, attribute_sequence(want.attribute, sequence));
                r.drawing_attribute = want.attribute;
            }
            const Utf8Glyph glyph = glyph_bytes(r, want.character);
            append(r, glyph.bytes, glyph.length);
            shown = want;
            // With autowrap off the cursor stays on the last column; rather than rely on that,
            // the next move is made absolute.
            if (c < r.terminal_columns) {
                r.at_column = static_cast<std::uint16_t>(c + 1);
            } else {
                r.at_row = 0;
                r.at_column = 0;
            }
        }
    }

    const std::uint16_t cursor_row = terminal_row_of(cursor_grid_row, height, r.terminal_rows, r.view_top);
    const std::uint16_t cursor_column = std::min<std::uint16_t>(frame.cursor_column, frame.screen.width);
    const bool cell_shown = cursor_column >= 1 && cursor_column <= columns_shown;
    if (frame.cursor_shape != CursorShape::hidden && cell_shown) {
        move_to(r, cursor_row, cursor_column);
        // Blinking shapes, as on the PC: 3 is the underline, 1 the block.
        const int style = frame.cursor_shape == CursorShape::underline ? 3 : 1;
        if (style != r.cursor_style) {
            Piece p;
            p.add("\x1b[");
            p.add_number(static_cast<unsigned>(style));
            p.add(" q");
            append(r, p.bytes, p.length);
            r.cursor_style = style;
        }
        if (r.cursor_visible != 1) {
            append(r, "\x1b[?25h");
            r.cursor_visible = 1;
        }
    } else {
        hide_cursor(r);
        if (frame.place_cursor) {
            // A cursor in a column that is not shown goes to the last shown column of its row.
            const std::uint16_t column =
                std::max<std::uint16_t>(1, std::min<std::uint16_t>(cursor_column, columns_shown));
            move_to(r, cursor_row, column);
        }
    }
    return r.out_length;
}

}  // namespace tolvenar
