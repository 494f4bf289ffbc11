#include "console/platform/terminal_renderer.hpp"

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/platform/cp437.hpp"
#include "console/platform/screen_view.hpp"

namespace tolvenar {

namespace {

// A strict little terminal: it understands exactly the sequences the renderer may send and fails
// the test on anything else, on a raw control byte, and on a line feed that would scroll.
struct Emulator {
    struct Colour {
        int foreground = 39;  // SGR numbers; 39 and 49 are the terminal's default colours
        int background = 49;
        bool blink = false;
        bool operator==(const Colour&) const = default;
    };
    struct Glyph {
        char32_t code_point = U' ';
        Colour colour;
    };

    int rows;
    int columns;
    std::vector<std::vector<Glyph>> screen;
    int row = 1;
    int column = 1;
    Colour colour;
    bool cursor_visible = true;
    int cursor_style = 0;
    bool autowrap = true;

    Emulator(int r, int c) : rows(r), columns(c), screen(static_cast<std::size_t>(r)) {
        // What was there before the run: anything but a blank.
        for (auto& line : screen) line.assign(static_cast<std::size_t>(c), Glyph{U'#', Colour{31, 42, true}});
        autowrap = false;  // the platform turns it off before the first update
    }

    Glyph& at(int r, int c) {
        return screen[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    }

    static std::vector<int> parameters(std::string_view text) {
        std::vector<int> values;
        int value = -1;
        for (char ch : text) {
            if (ch == ';') {
                values.push_back(value);
                value = -1;
            } else {
                value = (value < 0 ? 0 : value * 10) + (ch - '0');
            }
        }
        values.push_back(value);
        return values;
    }

    void select_graphic_rendition(const std::vector<int>& values) {
        for (int v : values) {
            if (v <= 0) {
                colour = Colour{};
            } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
                colour.foreground = v;
            } else if (v >= 40 && v <= 47) {
                colour.background = v;
            } else if (v == 5) {
                colour.blink = true;
            } else {
                ADD_FAILURE() << "unexpected SGR parameter " << v;
            }
        }
    }

    void control_sequence(std::string_view body, char final) {
        if (!body.empty() && body[0] == '?') {
            ASSERT_TRUE(final == 'l' || final == 'h');
            const bool on = final == 'h';
            if (body == "?25") {
                cursor_visible = on;
            } else if (body == "?7") {
                autowrap = on;
            } else {
                ADD_FAILURE() << "unexpected private mode " << body;
            }
            return;
        }
        if (final == 'q') {
            ASSERT_FALSE(body.empty());
            ASSERT_EQ(body.back(), ' ');
            cursor_style = parameters(body.substr(0, body.size() - 1))[0];
            return;
        }
        const std::vector<int> p = parameters(body);
        const int n = p[0] <= 0 ? 1 : p[0];
        switch (final) {
            case 'H': {
                row = std::min(n, rows);
                const int c = p.size() > 1 && p[1] > 0 ? p[1] : 1;
                column = std::min(c, columns);
                break;
            }
            case 'A':
                row = std::max(1, row - n);
                break;
            case 'B':
                row = std::min(rows, row + n);
                break;
            case 'C':
                column = std::min(columns, column + n);
                break;
            case 'D':
                column = std::max(1, column - n);
                break;
            case 'J':
                ASSERT_EQ(p[0], 2);
                for (auto& line : screen) line.assign(line.size(), Glyph{U' ', colour});
                break;
            case 'm':
                select_graphic_rendition(p);
                break;
            default:
                ADD_FAILURE() << "unexpected control sequence final " << final;
        }
    }

    void feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
                ASSERT_LT(j, bytes.size()) << "sequence cut short";
                control_sequence(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
            } else if (b == '\r') {
                column = 1;
                ++i;
            } else if (b == '\n') {
                ASSERT_LT(row, rows) << "a line feed on the last row scrolls";
                ++row;
                ++i;
            } else if (b == '\b') {
                column = std::max(1, column - 1);
                ++i;
            } else if (b == '\a') {
                ++i;
            } else {
                ASSERT_GE(b, 0x20) << "raw control byte " << int{b};
                ASSERT_NE(b, 0x7f);
                char32_t cp = b;
                std::size_t length = 1;
                if (b >= 0xE0) {
                    cp = b & 0x0Fu;
                    length = 3;
                } else if (b >= 0xC0) {
                    cp = b & 0x1Fu;
                    length = 2;
                } else {
                    ASSERT_LT(b, 0x80) << "stray continuation byte";
                }
                ASSERT_LE(i + length, bytes.size()) << "glyph cut short";
                for (std::size_t k = 1; k < length; ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
                at(row, column) = Glyph{cp, colour};
                ASSERT_FALSE(autowrap);
                if (column < columns) ++column;
                i += length;
            }
        }
    }
};

// The colours a PC attribute draws in, as the emulator sees them after its sequence.
Emulator::Colour colour_of(std::uint8_t attribute) {
    char sequence[16];
    const std::size_t length = attribute_sequence(attribute, sequence);
    Emulator e(1, 1);
    e.feed(std::string_view(sequence, length));
    return e.colour;
}

struct Grid {
    Cell cells[max_screen_height][max_screen_width];
    std::uint8_t width = 80;
    std::uint8_t height = 25;
    std::uint8_t cursor_row = 1;
    std::uint8_t cursor_column = 1;
    CursorShape shape = CursorShape::hidden;

    RenderFrame frame(bool place_cursor = false) const {
        RenderFrame f;
        f.screen = {&cells[0][0], width, height, max_screen_width};
        f.cursor_row = cursor_row;
        f.cursor_column = cursor_column;
        f.cursor_shape = shape;
        f.place_cursor = place_cursor;
        return f;
    }
};

std::string_view output(const TerminalRenderer& r) { return {r.out, r.out_length}; }

// The grid row a terminal row shows in the view that starts at `top`, or 0: a terminal as high as
// the grid shows it all, one of a single row shows the top row alone, and any other keeps the
// bottom row on its last row below the rows from `top` on.
int grid_row_on(int terminal_row, int top, const Grid& g, int terminal_rows) {
    if (terminal_rows >= g.height) return terminal_row <= g.height ? terminal_row : 0;
    if (terminal_rows == 1) return top;
    if (terminal_row == terminal_rows) return g.height;
    return top + terminal_row - 1;
}

// The terminal row on which the view starting at `top` shows a grid row, or 0.
int terminal_row_showing(int grid_row, int top, const Grid& g, int terminal_rows) {
    for (int t = 1; t <= terminal_rows; ++t) {
        if (grid_row_on(t, top, g, terminal_rows) == grid_row) return t;
    }
    return 0;
}

// The emulated terminal shows exactly the renderer's view of the grid, columns cut, the rest
// blank; and the cursor, whose row is in the view.
void expect_shows(Emulator& e, const Grid& g, const TerminalRenderer& r, const char* where) {
    SCOPED_TRACE(where);
    const int top = r.view_top;
    if (e.rows < g.height) {
        // The view lies on the grid, and below the bottom row unless it is all there is.
        ASSERT_GE(top, 1);
        ASSERT_LE(top + e.rows - (e.rows == 1 ? 1 : 2), e.rows == 1 ? g.height : g.height - 1);
    }
    const int columns_shown = std::min<int>(g.width, e.columns);
    int mismatches = 0;
    for (int t = 1; t <= e.rows; ++t) {
        const int grid_row = grid_row_on(t, top, g, e.rows);
        for (int c = 1; c <= e.columns; ++c) {
            Emulator::Glyph want{U' ', Emulator::Colour{}};
            if (grid_row != 0 && c <= columns_shown) {
                const Cell cell = g.cells[grid_row - 1][c - 1];
                want = {cp437_code_point(cell.character), colour_of(cell.attribute)};
            }
            const Emulator::Glyph got = e.at(t, c);
            if ((got.code_point != want.code_point || !(got.colour == want.colour)) && ++mismatches <= 5) {
                ADD_FAILURE() << "terminal row " << t << " column " << c << ": U+" << std::hex
                              << static_cast<unsigned>(got.code_point) << " shown, U+"
                              << static_cast<unsigned>(want.code_point) << " wanted";
            }
        }
    }
    const int cursor_row = terminal_row_showing(g.cursor_row, top, g, e.rows);
    EXPECT_NE(cursor_row, 0) << "the cursor row " << int{g.cursor_row} << " is out of view";
    const int cursor_column = std::min<int>(g.cursor_column, g.width);
    const bool visible = g.shape != CursorShape::hidden && cursor_column <= columns_shown;
    EXPECT_EQ(e.cursor_visible, visible);
    if (visible) {
        EXPECT_EQ(e.row, cursor_row);
        EXPECT_EQ(e.column, cursor_column);
        EXPECT_EQ(e.cursor_style, g.shape == CursorShape::underline ? 3 : 1);
    }
}

struct Sizes {
    std::uint8_t grid_height;
    std::uint8_t grid_width;
    std::uint16_t terminal_rows;
    std::uint16_t terminal_columns;
};

// Sizes: the same as the grid, larger, fewer rows, fewer columns, both, and the smallest.
constexpr Sizes size_cases[] = {
    {25, 80, 25, 80}, {50, 80, 50, 80}, {25, 80, 60, 200}, {50, 80, 24, 80}, {43, 80, 43, 79},
    {25, 40, 25, 40}, {25, 80, 20, 40}, {25, 80, 12, 80},  {50, 80, 12, 80}, {43, 80, 5, 30},
    {25, 80, 3, 80},  {25, 80, 1, 80},  {25, 80, 2, 1},    {25, 80, 1, 1},
};

TEST(TerminalRenderer, KeepsTheTerminalEqualToTheGridThroughRandomChanges) {
    std::mt19937 random(20240607);
    const std::uint8_t attributes[] = {7, 7, 7, 0x70, 0x1F, 0x8C, 0x00, 0x0F};
    for (const Sizes& s : size_cases) {
        SCOPED_TRACE(testing::Message() << int{s.grid_height} << "x" << int{s.grid_width} << " grid on "
                                        << s.terminal_rows << "x" << s.terminal_columns);
        auto g = std::make_unique<Grid>();
        g->height = s.grid_height;
        g->width = s.grid_width;
        auto r = std::make_unique<TerminalRenderer>();
        renderer_reset(*r, s.terminal_rows, s.terminal_columns);
        Emulator e(s.terminal_rows, s.terminal_columns);
        for (int step = 0; step < 60; ++step) {
            // Some steps change a cell or two, some a run, some much of the grid.
            const int changes = step % 4 == 0 ? 1 : step % 4 == 1 ? 3 : step % 4 == 2 ? 30 : 1500;
            for (int k = 0; k < changes; ++k) {
                const auto row = static_cast<std::size_t>(random() % g->height);
                const auto column = static_cast<std::size_t>(random() % g->width);
                g->cells[row][column] = {static_cast<std::uint8_t>(random() % 256), attributes[random() % 8]};
            }
            // The cursor goes a row or two up or down, as when lines are written, or anywhere.
            if (random() % 3 == 0) {
                g->cursor_row = static_cast<std::uint8_t>(1 + random() % g->height);
            } else {
                const int row = g->cursor_row + static_cast<int>(random() % 5) - 2;
                g->cursor_row = static_cast<std::uint8_t>(std::clamp(row, 1, int{g->height}));
            }
            g->cursor_column = static_cast<std::uint8_t>(1 + random() % (g->width + 1u));
            g->shape = static_cast<CursorShape>(random() % 3);
            const int view_before = r->view_top;
            const bool was_in_view =
                terminal_row_showing(g->cursor_row, view_before, *g, s.terminal_rows) != 0;
            render_update(*r, g->frame());
            e.feed(output(*r));
            if (testing::Test::HasFatalFailure()) return;
            expect_shows(e, *g, *r, "after an update");
            if (was_in_view) {
                EXPECT_EQ(r->view_top, view_before) << "the view moved needlessly";
            }
            EXPECT_EQ(render_update(*r, g->frame()), 0u) << "an update with nothing changed sends bytes";
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(TerminalRenderer, FirstUpdateClearsTheWholeTerminal) {
    auto g = std::make_unique<Grid>();
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 30, 100);
    render_update(*r, g->frame());
    EXPECT_NE(output(*r).find("\x1b[H\x1b[2J"), std::string_view::npos);
    Emulator e(30, 100);
    e.feed(output(*r));
    expect_shows(e, *g, *r, "blank grid");
    // The blank grid needs nothing beyond the clearing: the sequences end with it.
    EXPECT_TRUE(output(*r).ends_with("\x1b[2J"));
}

TEST(TerminalRenderer, OneCellChangeSendsAHandfulOfBytes) {
    struct Case {
        std::uint8_t row, column, byte;
        CursorShape shape;
        std::size_t at_most;
    };
    // Hidden cursor: a move and the glyph. Shown cursor: hidden for the drawing, then back.
    const Case cases[] = {
        {1, 1, 'A', CursorShape::hidden, 8},     {12, 40, 0xC9, CursorShape::hidden, 14},
        {25, 80, 0x01, CursorShape::hidden, 14}, {12, 40, 'x', CursorShape::underline, 30},
        {13, 21, 0xDB, CursorShape::block, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.row} << "," << int{c.column});
        auto g = std::make_unique<Grid>();
        auto r = std::make_unique<TerminalRenderer>();
        renderer_reset(*r, 25, 80);
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col)
                g->cells[row][col].character = static_cast<std::uint8_t>('a' + (row + col) % 26);
        }
        g->shape = c.shape;
        g->cursor_row = 13;
        g->cursor_column = 21;
        Emulator e(25, 80);
        render_update(*r, g->frame());
        e.feed(output(*r));
        g->cells[c.row - 1][c.column - 1].character = c.byte;
        const std::size_t sent = render_update(*r, g->frame());
        EXPECT_GT(sent, 0u);
        EXPECT_LE(sent, c.at_most) << testing::PrintToString(std::string(output(*r)));
        e.feed(output(*r));
        expect_shows(e, *g, *r, "after the one change");
    }
}

TEST(TerminalRenderer, NeighbouringChangesUseShortMoves) {
    auto g = std::make_unique<Grid>();
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 25, 80);
    render_update(*r, g->frame());
    // Two cells with one unchanged blank between: the blank is written again, no sequence.
    g->cells[4][10].character = 'A';
    g->cells[4][12].character = 'B';
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), "\x1b[5;11HA B");
    // The start of the next row: a carriage return and a line feed.
    g->cells[5][0].character = 'C';
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), "\r\nC");
}

TEST(TerminalRenderer, EveryByteShowsItsGlyphAndNoControlByteReachesTheTerminal) {
    auto g = std::make_unique<Grid>();
    for (int b = 0; b < 256; ++b) g->cells[b / 80][b % 80].character = static_cast<std::uint8_t>(b);
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 25, 80);
    render_update(*r, g->frame());
    for (char ch : output(*r)) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20) {
            EXPECT_TRUE(b == 0x1b || b == '\r' || b == '\n' || b == '\b') << int{b};
        }
        EXPECT_NE(b, 0x7f);
    }
    Emulator e(25, 80);
    e.feed(output(*r));
    expect_shows(e, *g, *r, "all bytes");
    // A few glyphs by their published code points, not through the table under test.
    const struct {
        int byte;
        char32_t code_point;
    } known[] = {{0, U' '},         {1, U'\u263A'},    {7, U'\u2022'},    {8, U'\u25D8'},
                 {10, U'\u25D9'},   {13, U'\u266A'},   {27, U'\u2190'},   {127, U'\u2302'},
                 {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xE0, U'\u03B1'}, {0xFF, U'\u00A0'}};
    for (const auto& k : known)
        EXPECT_EQ(e.at(k.byte / 80 + 1, k.byte % 80 + 1).code_point, k.code_point) << k.byte;
}

// A terminal whose charset is not UTF-8 gets each glyph as the table's one byte, also where a
// move rewrites a shown cell rather than send a sequence.
TEST(TerminalRenderer, AnotherCharsetTakesOneByteAGlyph) {
    char table[256];
    for (int b = 0; b < 256; ++b) table[b] = cp437_ascii_stand_in(static_cast<std::uint8_t>(b));
    auto g = std::make_unique<Grid>();
    for (int b = 0; b < 256; ++b) g->cells[b / 80][b % 80].character = static_cast<std::uint8_t>(b);
    auto r = std::make_unique<TerminalRenderer>();
    r->charset_glyphs = table;
    renderer_reset(*r, 25, 80);
    render_update(*r, g->frame());
    for (char ch : output(*r)) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    Emulator e(25, 80);
    e.feed(output(*r));
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(e.at(b / 80 + 1, b % 80 + 1).code_point, static_cast<char32_t>(table[b])) << b;
    g->cells[5][11].character = 0x82;  // é
    render_update(*r, g->frame());
    // Back two cells, then over the é again (its one byte is shorter than a move), then B.
    g->cells[5][10].character = 'A';
    g->cells[5][12].character = 'B';
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), "\b\bAeB");
}

TEST(TerminalRenderer, AttributeSequences) {
    const struct {
        std::uint8_t attribute;
        const char* sequence;
    } cases[] = {
        {0x07, "\x1b[m"},           // the terminal's default colours
        {0x70, "\x1b[0;30;47m"},    // black on light grey
        {0x1F, "\x1b[0;97;44m"},    // bright white on blue
        {0x4E, "\x1b[0;93;41m"},    // yellow (bright brown) on red
        {0x8C, "\x1b[0;91;40;5m"},  // blinking bright red on black
        {0x00, "\x1b[0;30;40m"},    // black on black
        {0x0F, "\x1b[0;97;40m"},    // bright white on black is not the default
    };
    for (const auto& c : cases) {
        char sequence[16];
        const std::size_t length = attribute_sequence(c.attribute, sequence);
        EXPECT_EQ(std::string(sequence, length), c.sequence) << int{c.attribute};
    }
}

TEST(TerminalRenderer, TheViewMovesOnlyToTakeTheCursorRowIn) {
    const struct {
        std::uint16_t view_top, cursor_row, grid_height, terminal_rows, new_top;
    } cases[] = {
        {1, 13, 25, 25, 1},   {1, 13, 25, 60, 1},                         // all rows fit
        {1, 11, 25, 12, 1},   {3, 3, 25, 12, 3},    {3, 13, 25, 12, 3},   // in the window: still
        {1, 12, 25, 12, 2},   {1, 13, 25, 12, 3},   {1, 24, 25, 12, 14},  // below it: just enough
        {14, 13, 25, 12, 13}, {14, 1, 25, 12, 1},                         // above it
        {7, 25, 25, 12, 7},   {1, 25, 25, 2, 1},                          // the bottom row is always shown
        {30, 5, 25, 12, 5},   {30, 25, 25, 12, 14},                       // a view left from a higher grid
        {1, 24, 25, 2, 24},   {1, 49, 50, 24, 27},                        // a window of one row; 50 on 24
        {1, 13, 25, 1, 13},   {13, 25, 25, 1, 25},                        // one row shows the cursor row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view_top_for(c.view_top, c.cursor_row, c.grid_height, c.terminal_rows), c.new_top)
            << "view at " << c.view_top << ", cursor row " << c.cursor_row << " of " << c.grid_height
            << " on " << c.terminal_rows;
    }
}

TEST(TerminalRenderer, TheViewShowsItsWindowAboveTheBottomRow) {
    const struct {
        std::uint16_t grid_row, grid_height, terminal_rows, view_top, terminal_row;
    } cases[] = {
        {1, 25, 25, 1, 1},    {25, 25, 25, 1, 25},  {25, 25, 60, 1, 25},                       // all fit
        {1, 25, 12, 1, 1},    {11, 25, 12, 1, 11},  {12, 25, 12, 1, 0},  {25, 25, 12, 1, 12},  // at the top
        {2, 25, 12, 3, 0},    {3, 25, 12, 3, 1},    {13, 25, 12, 3, 11}, {14, 25, 12, 3, 0},   // moved down
        {25, 25, 12, 14, 12}, {24, 25, 12, 14, 11},                                            // at the foot
        {13, 25, 1, 13, 1},   {25, 25, 1, 13, 0},                                              // one row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal_row_of(c.grid_row, c.grid_height, c.terminal_rows, c.view_top), c.terminal_row)
            << c.grid_row << " of " << c.grid_height << " on " << c.terminal_rows << " from " << c.view_top;
    }
}

TEST(TerminalRenderer, ResizeRedrawsEverythingOnTheNewSize) {
    auto g = std::make_unique<Grid>();
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col)
            g->cells[row][col].character = static_cast<std::uint8_t>(0x80 + (row * 80 + col) % 128);
    }
    g->shape = CursorShape::block;
    g->cursor_row = 25;
    g->cursor_column = 30;
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 25, 80);
    render_update(*r, g->frame());
    // Smaller, then larger again: the terminal's reflowed old contents must all be replaced.
    const Sizes sizes[] = {{25, 80, 18, 50}, {25, 80, 40, 120}, {25, 80, 25, 80}};
    for (const Sizes& s : sizes) {
        renderer_reset(*r, s.terminal_rows, s.terminal_columns);
        Emulator e(s.terminal_rows, s.terminal_columns);
        render_update(*r, g->frame());
        e.feed(output(*r));
        expect_shows(e, *g, *r, "after a resize");
        g->cells[24][29].character = 'Z';
        render_update(*r, g->frame());
        e.feed(output(*r));
        expect_shows(e, *g, *r, "after a change on the new size");
    }
}

TEST(TerminalRenderer, CursorAloneMovesWithoutRedrawing) {
    auto g = std::make_unique<Grid>();
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 25, 80);
    g->shape = CursorShape::underline;
    g->cursor_row = 13;
    g->cursor_column = 21;
    render_update(*r, g->frame());
    // One column on over a blank: writing the blank again is the shortest move.
    g->cursor_column = 22;
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), " ");
    g->shape = CursorShape::block;
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), "\x1b[1 q");
    g->shape = CursorShape::hidden;
    render_update(*r, g->frame());
    EXPECT_EQ(output(*r), "\x1b[?25l");
    // At the end the hidden cursor is still put where the next output would go.
    g->cursor_row = 14;
    g->cursor_column = 1;
    render_update(*r, g->frame(true));
    EXPECT_EQ(output(*r), "\r\n");
}

TEST(TerminalRenderer, TheWorstUpdatesFitTheBuffer) {
    auto g = std::make_unique<Grid>();
    g->height = 50;
    auto r = std::make_unique<TerminalRenderer>();
    renderer_reset(*r, 50, 80);
    const std::uint8_t attributes[] = {0x8F, 0xF8};
    for (int pass = 0; pass < 4; ++pass) {
        // Every cell a three-byte glyph in an attribute unlike its neighbour's, or every other
        // cell changed so that each needs a move.
        for (int row = 0; row < 50; ++row) {
            for (int col = 0; col < 80; ++col) {
                if (pass >= 2 && (row + col) % 2 == 0) continue;
                g->cells[row][col] = {static_cast<std::uint8_t>(0xB0 + pass),
                                      attributes[(row + col + pass) % 2]};
            }
        }
        g->shape = CursorShape::block;
        render_update(*r, g->frame());
        EXPECT_LE(r->out_length, render_capacity);
    }
}

}  // namespace

}  // namespace tolvenar
