#include "console/line_input.hpp"

#include "console/console_state.hpp"
#include "console/failure.hpp"
#include "console/key_acquisition.hpp"
#include "console/platform/platform.hpp"

namespace tolvenar {

namespace {

// The editing codes the editor acts on (the codes of KeyEvent::Kind::editing_code).
enum EditingCode : std::uint8_t {
    word_left = 2,
    break_code = 3,
    erase_to_end = 5,
    word_right = 6,
    backspace = 8,
    tab = 9,
    overwrite_only = 10,
    home = 11,
    enter = 13,
    end = 14,
    toggle_insert = 18,
    toggle_key_line = 20,
    erase_line = 21,
    right = 28,
    left = 29,
    del = 127,
};

constexpr std::uint8_t pending_capacity = sizeof(LineEditor{}.pending);
constexpr std::uint8_t tab_width = 8;
constexpr std::uint8_t bell_byte = 7;
constexpr std::uint8_t cursor_left_byte = 29;  // acts as a cursor move when written marked
constexpr std::uint8_t line_end_byte = 13;
constexpr std::uint16_t keep_position_flag = 2;

/// Everything one call works on.
struct Session {
    ConsoleState& console;
    LineEditor& editor;
    bool shown;  ///< the editing is shown on the screen (not both sides redirected)
};

bool is_word_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::uint8_t byte_at(const LineEditor& editor, std::uint16_t index) {
    return static_cast<std::uint8_t>(editor.text[index]);
}

void bell(ConsoleState& console) { direct_console_output(console, bell_byte); }

// One cell to the left. From the pending wrap the cursor goes back onto the last column of its
// own row, which is where the cell before it stands; elsewhere the marked byte does the move.
void step_left(ConsoleState& console) {
    if (console.cursor_column > console.screen_width) {
        console.cursor_column = console.screen_width;
        return;
    }
    put_char(console, cursor_left_byte, true);
}

void steps_left(ConsoleState& console, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) step_left(console);
}

// The cursor is never left in the pending wrap while the editor waits: the character under it
// is written at the start of the next row (scrolling if needed) and the cursor steps back onto it.
void resolve_pending_wrap(Session& s) {
    if (s.console.cursor_column <= s.console.screen_width) return;
    const LineEditor& e = s.editor;
    put_char(s.console, e.cursor_index < e.length ? byte_at(e, e.cursor_index) : ' ');
    step_left(s.console);
}

// Moves the cursor to `index`: left cell by cell, or right by writing the characters it passes.
void move_cursor_to(Session& s, std::uint16_t index) {
    LineEditor& e = s.editor;
    if (s.shown) {
        if (index < e.cursor_index) {
            steps_left(s.console, static_cast<std::uint16_t>(e.cursor_index - index));
        } else {
            for (std::uint16_t i = e.cursor_index; i < index; ++i) put_char(s.console, byte_at(e, i));
        }
    }
    e.cursor_index = index;
    if (s.shown) resolve_pending_wrap(s);
}

// Brings the screen up to date after a change of the line. The cursor stands at `old_cursor`;
// the line is unchanged on the screen before index `from`, and it covered `old_length` cells.
void redraw(Session& s, std::uint16_t from, std::uint16_t old_cursor, std::uint16_t old_length) {
    if (!s.shown) return;
    ConsoleState& c = s.console;
    const LineEditor& e = s.editor;
    steps_left(c, static_cast<std::uint16_t>(old_cursor - from));
    for (std::uint16_t i = from; i < e.length; ++i) put_char(c, byte_at(e, i));
    if (e.length < old_length) {
        const auto gone = static_cast<std::uint16_t>(old_length - e.length);
        for (std::uint16_t i = 0; i < gone; ++i) put_char(c, ' ');
        steps_left(c, gone);
    }
    steps_left(c, static_cast<std::uint16_t>(e.length - e.cursor_index));
    resolve_pending_wrap(s);
}

// Places the characters typed ahead at the cursor, in the current mode, as one batch: a batch
// that would take the line past its maximum is refused whole with one bell, and every later batch
// of the same run of characters is dropped as well (with the bell again only where it would not
// fit either). Placing a later, shorter batch would keep characters from after a gap, and the
// line would no longer be what was typed: a long line of digits would read as another number.
void place_pending(Session& s) {
    LineEditor& e = s.editor;
    const std::uint16_t n = e.pending_count;
    if (n == 0) return;
    e.pending_count = 0;
    const std::uint16_t c0 = e.cursor_index;
    const std::uint16_t old_length = e.length;
    const std::uint16_t reach = static_cast<std::uint16_t>(c0 + n);
    const bool fits = e.insert_mode ? old_length + n <= max_line_length : reach <= max_line_length;
    if (!fits) {
        e.run_refused = true;
        return bell(s.console);
    }
    if (e.run_refused) return;
    if (e.insert_mode) {
        for (std::uint16_t i = old_length; i > c0; --i) e.text[i - 1 + n] = e.text[i - 1];
        e.length = static_cast<std::uint16_t>(old_length + n);
    } else if (reach > old_length) {
        e.length = reach;
    }
    for (std::uint16_t i = 0; i < n; ++i) e.text[c0 + i] = e.pending[i];
    e.text[e.length] = '\0';
    e.cursor_index = reach;
    redraw(s, c0, c0, old_length);
}

void add_pending(Session& s, char c) {
    LineEditor& e = s.editor;
    if (e.pending_count == pending_capacity) place_pending(s);
    e.pending[e.pending_count++] = c;
}

// Removes the character at `index` and shows the line from there on.
void delete_at(Session& s, std::uint16_t index) {
    LineEditor& e = s.editor;
    const std::uint16_t c0 = e.cursor_index;
    const std::uint16_t old_length = e.length;
    for (std::uint16_t i = index; i + 1 < old_length; ++i) e.text[i] = e.text[i + 1];
    e.length = static_cast<std::uint16_t>(old_length - 1);
    e.text[e.length] = '\0';
    e.cursor_index = index;
    redraw(s, index, c0, old_length);
}

void cut_line(Session& s, std::uint16_t new_length) {
    LineEditor& e = s.editor;
    const std::uint16_t c0 = e.cursor_index;
    const std::uint16_t old_length = e.length;
    e.length = new_length;
    e.text[new_length] = '\0';
    e.cursor_index = new_length;
    redraw(s, new_length, c0, old_length);
}

// The editing stops without a line (break, end of input): the cursor goes to the end of the
// line on the screen while the echo still routes there, so nothing of the line reaches a
// redirected standard output, then the echo is switched off for the report.
void abandon_line(Session& s) {
    move_cursor_to(s, s.editor.length);
    s.console.echo_active = false;
    s.console.echo_on_screen = false;
}

void finish_line(Session& s) {
    ConsoleState& c = s.console;
    LineEditor& e = s.editor;
    c.echo_on_screen = false;
    // With standard output redirected the finished line goes there once, whole; the screen and
    // its cursor are not touched by it. On the screen the line already stands where it belongs
    // and the output position stays on the cell where ENTER was pressed, so the move to the end
    // of the line would leave no trace and is not made.
    if (c.output_redirected) put_chars(c, e.text, e.length);
    e.cursor_index = e.length;
    c.echo_active = false;
    e.finished = true;
}

void toggle_function_key_line(ConsoleState& c) {
    const std::uint8_t row = c.cursor_row;
    const std::uint8_t column = c.cursor_column;
    c.key_line_on = !c.key_line_on;
    draw_bottom_row(c);
    c.cursor_row = row;
    c.cursor_column = column;
}

// The codes whose keys end insert mode before they act.
bool ends_insert_mode(std::uint8_t code) {
    switch (code) {
        case word_left:
        case break_code:
        case erase_to_end:
        case word_right:
        case overwrite_only:
        case home:
        case enter:
        case end:
        case erase_line:
        case right:
        case left:
            return true;
        default:
            return false;
    }
}

void act_on_editing_code(Session& s, std::uint8_t code) {
    LineEditor& e = s.editor;
    // An editing code ends the run of characters typed before it.
    e.run_refused = false;
    if (ends_insert_mode(code)) e.insert_mode = false;
    switch (code) {
        case word_left: {
            std::uint16_t i = e.cursor_index;
            while (i > 0 && !is_word_character(e.text[i - 1])) --i;
            while (i > 0 && is_word_character(e.text[i - 1])) --i;
            move_cursor_to(s, i);
            break;
        }
        case word_right: {
            std::uint16_t i = e.cursor_index;
            while (i < e.length && is_word_character(e.text[i])) ++i;
            while (i < e.length && !is_word_character(e.text[i])) ++i;
            move_cursor_to(s, i);
            break;
        }
        case break_code:
            abandon_line(s);
            end_on_break(s.console);
        case erase_to_end:
            cut_line(s, e.cursor_index);
            break;
        case overwrite_only:
            break;
        case home:
            move_cursor_to(s, 0);
            break;
        case enter:
            finish_line(s);
            break;
        case end:
            move_cursor_to(s, e.length);
            break;
        case erase_line:
            move_cursor_to(s, 0);
            cut_line(s, 0);
            break;
        case right:
            if (e.cursor_index < e.length) {
                move_cursor_to(s, static_cast<std::uint16_t>(e.cursor_index + 1));
            } else {
                add_pending(s, ' ');
            }
            break;
        case left:
            if (e.cursor_index > 0) move_cursor_to(s, static_cast<std::uint16_t>(e.cursor_index - 1));
            break;
        case backspace:
            if (e.length == 0) break;
            delete_at(s, e.cursor_index > 0 ? static_cast<std::uint16_t>(e.cursor_index - 1) : 0);
            break;
        case tab:
            for (std::uint16_t i = e.cursor_index % tab_width; i < tab_width; ++i) add_pending(s, ' ');
            place_pending(s);
            // The blanks are the Tab's own batch, not typed characters: refused, they take
            // nothing typed after the Tab with them.
            e.run_refused = false;
            break;
        case toggle_insert:
            e.insert_mode = !e.insert_mode;
            break;
        case toggle_key_line:
            toggle_function_key_line(s.console);
            break;
        case del:
            if (e.cursor_index < e.length) delete_at(s, e.cursor_index);
            break;
        default:
            bell(s.console);
            break;
    }
}

void show_cursor(const Session& s) {
    if (!s.shown) return;
    platform_set_cursor(s.console.cursor_row, s.console.cursor_column);
    platform_set_cursor_shape(s.editor.insert_mode ? CursorShape::block : CursorShape::underline);
}

void edit(Session& s) {
    ConsoleState& c = s.console;
    LineEditor& e = s.editor;
    c.echo_active = true;
    c.echo_on_screen = true;
    if (s.shown) resolve_pending_wrap(s);
    platform_set_cursor_shape(CursorShape::hidden);
    while (!e.finished) {
        // Type-ahead is gathered while further keys wait, so a burst costs one screen update.
        if (!c.input_redirected && !key_waiting()) place_pending(s);
        show_cursor(s);
        // A discarded key of the keyboard (Ctrl+Up, say) comes back here, so that the pending
        // characters are placed before the wait for the next key when nothing else is waiting.
        KeyEvent event;
        if (!take_key_event(c, event)) continue;
        if (s.shown) platform_set_cursor_shape(CursorShape::hidden);
        switch (event.kind) {
            case KeyEvent::Kind::character:
                add_pending(s, static_cast<char>(event.code));
                break;
            case KeyEvent::Kind::editing_code:
                place_pending(s);
                act_on_editing_code(s, event.code);
                break;
            case KeyEvent::Kind::function_key:
                place_pending(s);
                break;
            case KeyEvent::Kind::special_key:
                place_pending(s);
                bell(c);
                break;
            case KeyEvent::Kind::end_of_input:
                abandon_line(s);
                raise_failure(c, FailureNumber::input_past_end_of_file, FailurePlace::line_read);
        }
    }
    platform_set_cursor_shape(CursorShape::hidden);
}

void store_line(std::string_view line, Text& target, std::uint16_t fixed_length) {
    if (fixed_length == 0) {
        assign_text(target, line);
        return;
    }
    const std::uint16_t size = fixed_length < text_capacity ? fixed_length : text_capacity;
    for (std::uint16_t i = 0; i < size; ++i) target.bytes[i] = i < line.size() ? line[i] : ' ';
    target.length = static_cast<std::uint8_t>(size);
}

// With both sides redirected, the next line when it holds at most 255 characters that the editor
// places as they are and then its ENTER: every batch of 16 of them fits, so a fresh editor would
// make the line of exactly those bytes and do nothing else but send it out. It is taken so, with
// no editor; false, with nothing taken, for any other line, which the editor then takes byte by
// byte. (The screen batch of 34,000 entries takes 38.5M instructions so, against 45.2M placing the
// line's bytes through the editor in its batches: 1,132 an entry against 1,330; 1,000,000 entries
// in 0.127 s of processor time against 0.151 s.)
bool take_plain_line(ConsoleState& console, Text& target, std::uint16_t fixed_length) {
    const InputLine line = platform_peek_input_line();
    if (line.count == 0) return false;
    // A line feed before the line's end is the one of a CR LF that ended the line before: editing
    // code 10, which does nothing on a fresh line.
    const std::size_t first = line.count > 1 && line.bytes[0] == '\n' ? 1 : 0;
    const std::size_t length = line.count - 1 - first;
    if (length > max_line_length) return false;
    // Every byte of a plain line is a character placed as it is.
    if (!line.plain && input_characters_ahead(line.bytes + first, length) != length) return false;
    platform_set_cursor_shape(CursorShape::hidden);
    platform_take_input(line.count);
    // As ENTER leaves the echo: off, and the finished line goes to standard output.
    console.echo_active = false;
    console.echo_on_screen = false;
    const std::string_view text(reinterpret_cast<const char*>(line.bytes + first), length);
    put_chars(console, text.data(), text.size());
    store_line(text, target, fixed_length);
    return true;
}

}  // namespace

void read_line(ConsoleState& console, std::string_view prompt, Text& target, std::uint16_t fixed_length,
               std::uint16_t flags) {
    // The entry loop writes its prompt itself and passes an empty one here.
    if (!prompt.empty()) put_chars(console, prompt.data(), prompt.size());
    const bool shown = !(console.input_redirected && console.output_redirected);
    if (shown || !take_plain_line(console, target, fixed_length)) {
        LineEditor editor;
        Session s{console, editor, shown};
        edit(s);
        store_line({editor.text, editor.length}, target, fixed_length);
    }
    if ((flags & keep_position_flag) == 0) {
        end_line(console);
        // The screen keeps its own line end as well, so the next output there starts below
        // the line that was typed.
        if (console.output_redirected && !console.input_redirected) {
            console.echo_on_screen = true;
            put_char(console, line_end_byte, true);
            console.echo_on_screen = false;
        }
    }
}

}  // namespace tolvenar
