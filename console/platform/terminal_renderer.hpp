#pragma once
// Bringing a terminal up to date with the grid of cells. Free of I/O: an update compares the grid
// with what the terminal is known to show and writes the bytes that make the difference into the
// renderer's own buffer; the caller sends them.

#include <cstddef>
#include <cstdint>

#include "console/platform/platform.hpp"

namespace tolvenar {

// The most one update can emit. A cell costs at most a cursor move (8 bytes: no coordinate
// exceeds 80), an attribute change (12) and a glyph (3); the rest (clearing, cursor) fits in 128.
inline constexpr std::size_t render_capacity =
    std::size_t{max_screen_height} * max_screen_width * (8 + 12 + 3) + 128;

/// What the terminal shows and what is known of its state, plus the bytes of the last update.
struct TerminalRenderer {
    /// What the terminal shows, by terminal row and column. Only the rows and columns that show
    /// grid cells are kept: there are never more of them than the grid has.
    Cell shown[max_screen_height][max_screen_width];
    bool shown_valid = false;  ///< false: the next update clears the whole terminal first
    /// On a terminal lower than the grid, the grid row shown on the terminal's first row.
    std::uint16_t view_top = 1;
    std::uint16_t terminal_rows = 25;  ///< size of the terminal
    std::uint16_t terminal_columns = 80;
    std::uint16_t at_row = 0;     ///< the terminal's cursor, 1-based; 0 when not known
    std::uint16_t at_column = 0;  ///< 0 when not known
    int drawing_attribute = -1;   ///< the attribute the terminal draws in now; -1 when not known
    int cursor_visible = -1;      ///< 1 shown, 0 hidden, -1 not known
    int cursor_style = -1;        ///< the DECSCUSR value last sent; -1 when not known
    /// The byte that shows each glyph in the terminal's charset, where that is not UTF-8 (one
    /// cell, one byte); nullptr: each glyph is written in UTF-8. Fixed for the run.
    const char* charset_glyphs = nullptr;
    char out[render_capacity];  ///< the bytes of the last update
    std::size_t out_length = 0;
};

/// What an update is to show.
struct RenderFrame {
    ScreenView screen{nullptr};   ///< the grid
    std::uint8_t cursor_row = 1;  ///< 1-based; a column past the width shows in the last column
    std::uint8_t cursor_column = 1;
    CursorShape cursor_shape = CursorShape::hidden;
    bool place_cursor = false;  ///< put the terminal's cursor at the cursor even when it is hidden
};

/// Forgets everything known of the terminal, which has this size: the next update clears it
/// whole and draws every cell.
void renderer_reset(TerminalRenderer& renderer, std::uint16_t rows, std::uint16_t columns);

/// Writes into `renderer.out` the bytes that make the terminal show the frame and returns their
/// count; nothing when the terminal shows it already.
std::size_t render_update(TerminalRenderer& renderer, const RenderFrame& frame);

/// The SGR parameters' escape sequence of a PC attribute; attribute 7 is the terminal's default.
/// Returns its length; `into` holds at least 12 bytes.
std::size_t attribute_sequence(std::uint8_t attribute, char* into);

}  // namespace tolvenar
