// Arbitrary keys, or bytes of redirected standard input, into the line editor on the fake
// platform, in every setting (which sides are redirected, the screen width, whether typed keys
// show as waiting, the key line, where the line starts, whether a line end follows).
//
// The property: every line returned equals what a small model of the editing keys, written here
// apart from the editor, makes of the same keys; and at every wait for a key, wherever the line
// is shown, the cursor stands at its place in the line and the grid shows the line from its
// origin, with blanks where a longer line stood. Besides, a redirected output receives each
// line once, whole; and a line typed with no editing code before its ENTER is a start of the
// characters typed, however long they ran.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_state.hpp"
#include "console/line_input.hpp"
#include "tests/support/fake_platform.hpp"

namespace tolvenar {

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// ---- The model ---------------------------------------------------------------------------------

enum class Action : std::uint8_t {
    character,  // enter `code`
    word_left,
    word_right,
    erase_to_end,
    overwrite,  // nothing but the end of insert mode
    home,
    end,
    erase_line,
    right,
    left,
    backspace,
    tab,
    enter,
    toggle_insert,
    toggle_key_line,
    del,
    refused,  // an editing code with no action: the bell
    function_key,
    special_key,  // the bell
    discarded,    // never reaches the editor
};

// One key of the keyboard, the byte that stands for it in redirected input (-1: none), and what
// it does to the line.
struct KeyRow {
    PcKey key;
    int byte;
    Action action;
    std::uint8_t code;
};

// The keys a fuzz byte below 32 chooses; a byte from 32 up is the character itself.
constexpr KeyRow key_rows[] = {
    {{0, 0x47}, 11, Action::home, 0},        {{0, 0x4F}, 14, Action::end, 0},
    {{0, 0x4B}, 29, Action::left, 0},        {{0, 0x4D}, 28, Action::right, 0},
    {{0, 0x73}, 2, Action::word_left, 0},    {{0, 0x74}, 6, Action::word_right, 0},
    {{0, 0x75}, 5, Action::erase_to_end, 0}, {{0, 0x52}, 18, Action::toggle_insert, 0},
    {{0, 0x53}, -1, Action::del, 0},         {{8, 0x0E}, 8, Action::backspace, 0},
    {{9, 0x0F}, 9, Action::tab, 0},          {{13, 0x1C}, 13, Action::enter, 0},
    {{27, 0x01}, 27, Action::erase_line, 0}, {{10, 0x1C}, 10, Action::overwrite, 0},
    {{0, 0x48}, 30, Action::refused, 0},     {{0, 0x3B}, -1, Action::function_key, 0},
    {{0, 0x49}, -1, Action::special_key, 0}, {{20, 0x14}, 20, Action::toggle_key_line, 0},
    {{1, 0x1E}, 1, Action::character, 1},    {{0, 0x1E}, -1, Action::special_key, 0},
    {{2, 0x30}, 2, Action::word_left, 0},    {{6, 0x21}, 6, Action::word_right, 0},
    {{21, 0x16}, 21, Action::erase_line, 0}, {{0, 0x77}, -1, Action::refused, 0},
    {{12, 0x26}, 12, Action::refused, 0},    {{7, 0x22}, 7, Action::refused, 0},
    {{0, 0x99}, -1, Action::discarded, 0},   {{0xE0, 0x4B}, -1, Action::left, 0},
    {{14, 0x31}, 14, Action::end, 0},        {{11, 0x25}, 11, Action::home, 0},
    {{5, 0x12}, 5, Action::erase_to_end, 0}, {{0, 0x0F}, -1, Action::special_key, 0},
};
static_assert(std::size(key_rows) == 32);

constexpr std::size_t longest = 255;
constexpr std::size_t batch = 16;

bool word_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The line as the keys make it. Characters typed ahead gather in `pending` and are placed as one
// batch, which the line's maximum refuses whole; after a refusal the rest of the characters up to
// the next editing code are dropped too.
struct Model {
    std::string text;
    std::size_t cursor = 0;
    bool insert = false;
    std::string pending;
    bool run_refused = false;
    std::size_t widest = 0;  // the longest the line has been on the screen
};

void place(Model& m) {
    if (m.pending.empty()) return;
    const std::string batch_text = m.pending;
    m.pending.clear();
    const std::size_t grown = m.insert ? m.text.size() + batch_text.size() : m.cursor + batch_text.size();
    if (grown > longest) m.run_refused = true;
    if (m.run_refused) return;
    if (m.insert) {
        m.text.insert(m.cursor, batch_text);
    } else {
        m.text.replace(m.cursor, batch_text.size(), batch_text);
    }
    m.cursor += batch_text.size();
    if (m.text.size() > m.widest) m.widest = m.text.size();
}

void type(Model& m, char c) {
    if (m.pending.size() == batch) place(m);
    m.pending.push_back(c);
}

void remove_at(Model& m, std::size_t index) {
    m.text.erase(index, 1);
    m.cursor = index;
}

// Acts on one key; true when it ends the line.
bool act(Model& m, const KeyRow& row) {
    switch (row.action) {
        case Action::character:
            type(m, static_cast<char>(row.code));
            return false;
        case Action::discarded:
            return false;
        default:
            break;
    }
    place(m);
    if (row.action != Action::function_key && row.action != Action::special_key) m.run_refused = false;
    switch (row.action) {
        case Action::word_left:
        case Action::word_right:
        case Action::erase_to_end:
        case Action::overwrite:
        case Action::home:
        case Action::end:
        case Action::erase_line:
        case Action::right:
        case Action::left:
        case Action::enter:
            m.insert = false;
            break;
        default:
            break;
    }
    switch (row.action) {
        case Action::word_left:
            while (m.cursor > 0 && !word_character(m.text[m.cursor - 1])) --m.cursor;
            while (m.cursor > 0 && word_character(m.text[m.cursor - 1])) --m.cursor;
            break;
        case Action::word_right:
            while (m.cursor < m.text.size() && word_character(m.text[m.cursor])) ++m.cursor;
            while (m.cursor < m.text.size() && !word_character(m.text[m.cursor])) ++m.cursor;
            break;
        case Action::erase_to_end:
            m.text.resize(m.cursor);
            break;
        case Action::home:
            m.cursor = 0;
            break;
        case Action::end:
            m.cursor = m.text.size();
            break;
        case Action::erase_line:
            m.text.clear();
            m.cursor = 0;
            break;
        case Action::right:
            if (m.cursor < m.text.size()) {
                ++m.cursor;
            } else {
                type(m, ' ');  // the line grows by a blank
            }
            break;
        case Action::left:
            if (m.cursor > 0) --m.cursor;
            break;
        case Action::backspace:
            if (!m.text.empty()) remove_at(m, m.cursor > 0 ? m.cursor - 1 : 0);
            break;
        case Action::tab:
            for (std::size_t i = m.cursor % 8; i < 8; ++i) type(m, ' ');
            place(m);
            m.run_refused = false;  // a refusal of the Tab's blanks ends with them
            break;
        case Action::toggle_insert:
            m.insert = !m.insert;
            break;
        case Action::del:
            if (m.cursor < m.text.size()) remove_at(m, m.cursor);
            break;
        case Action::enter:
            return true;
        default:
            break;
    }
    return false;
}

// ---- The run -----------------------------------------------------------------------------------

ConsoleState console;

struct Run {
    std::vector<KeyRow> keys;  // every key of the input, in order
    bool shown = false;        // the editing is on the screen
    Model model;
    std::size_t acted = 0;           // keys the model has acted on
    std::vector<std::string> lines;  // the lines the model has finished
    std::string typed;               // the characters typed on the line so far
    bool only_characters = true;     // no editing code has come on the line yet
    std::vector<std::string> runs;   // for each line finished with no editing code, what was typed
    long origin = -1;                // the cell where the line begins; -1 before the first wait
    long start = 0;                  // where the line must begin: the cursor when read_line began
};

Run run;

std::size_t keys_taken() {
    const FakePlatform& fake = fake_platform();
    return console.input_redirected ? fake.input_position : run.keys.size() - fake.keys.size();
}

void catch_up() {
    for (const std::size_t taken = keys_taken(); run.acted < taken; ++run.acted) {
        const KeyRow& key = run.keys[run.acted];
        if (key.action == Action::character) {
            run.typed.push_back(static_cast<char>(key.code));
        } else if (key.action == Action::enter) {
            if (run.only_characters) run.runs.push_back(run.typed);
            run.typed.clear();
            run.only_characters = true;
        } else if (key.action != Action::function_key && key.action != Action::special_key &&
                   key.action != Action::discarded) {
            run.only_characters = false;
        }
        if (act(run.model, key)) {
            run.lines.push_back(run.model.text);
            run.model = Model{};
            run.origin = -1;
        }
    }
}

// At each wait for a key: the model catches up with the keys the editor has taken, and the
// screen shows the line the model holds.
void at_wait() {
    catch_up();
    Model& m = run.model;
    // Before every wait for a key, also the one after a discarded key, the editor at the
    // keyboard places what was typed ahead, unless further keys are waiting.
    const FakePlatform& fake = fake_platform();
    if (!console.input_redirected && (!fake.keys_show_waiting || fake.keys.empty())) place(m);
    if (!run.shown) return;
    require(fake.cursor_row == console.cursor_row && fake.cursor_column == console.cursor_column);
    require(fake.cursor_shape == (m.insert ? CursorShape::block : CursorShape::underline));
    const long width = console.screen_width;
    require(console.cursor_column >= 1 && console.cursor_column <= width);
    const long cursor = (console.cursor_row - 1) * width + (console.cursor_column - 1);
    const long origin = cursor - static_cast<long>(m.cursor);
    // The line begins where the cursor stood, or a whole number of rows higher once the screen
    // has scrolled under it.
    if (run.origin < 0) run.origin = run.start;
    require(origin <= run.origin && (run.origin - origin) % width == 0 && origin >= 0);
    run.origin = origin;
    const long end = (console.scroll_bottom) * width;
    require(origin + static_cast<long>(m.widest) <= end);
    for (std::size_t i = 0; i < m.widest; ++i) {
        const long cell = origin + static_cast<long>(i);
        const std::uint8_t shown = console.cells[cell / width][cell % width].character;
        require(shown == (i < m.text.size() ? static_cast<std::uint8_t>(m.text[i]) : std::uint8_t{' '}));
    }
}

// A fresh fake and console in the setting the first three bytes choose.
void prepare(const std::uint8_t* data, const PlatformFacts& facts) {
    reset_fake_platform(facts);
    start_console(console, facts);
    console.key_line_on = (data[0] & 16) != 0;
    clear_console(console);
    console.cursor_row = static_cast<std::uint8_t>(1 + data[1] % console.scroll_bottom);
    console.cursor_column = static_cast<std::uint8_t>(1 + data[2] % (console.screen_width + 1));
}

// The lines read from the fake's input until the program ends, with a redirected input taken
// byte by byte only.
std::vector<std::string> lines_byte_by_byte(std::uint16_t flags) {
    fake_platform().input_lines_whole = false;
    std::vector<std::string> lines;
    try {
        for (;;) {
            Text line;
            read_line(console, {}, line, 0, flags);
            lines.emplace_back(text_view(line));
        }
    } catch (const FakeExit& e) {
        require(e.status == 0);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first three bytes choose the setting.
    const std::uint8_t setting = data[0];
    PlatformFacts facts;
    facts.input_redirected = (setting & 1) != 0;
    facts.output_redirected = (setting & 2) != 0;
    facts.screen_width = (setting & 4) != 0 ? 40 : 80;
    prepare(data, facts);
    FakePlatform& fake = fake_platform();
    fake.keys_show_waiting = (setting & 8) != 0;
    fake.on_wait = at_wait;
    const std::uint16_t flags = (setting & 32) != 0 ? 2 : 1;
    const std::uint8_t* const setting_bytes = data;
    data += 3;
    size -= 3;

    run = Run{};
    run.shown = !(facts.input_redirected && facts.output_redirected);
    for (std::size_t i = 0; i < size; ++i) {
        KeyRow row =
            data[i] < 32 ? key_rows[data[i]] : KeyRow{{data[i], 0}, data[i], Action::character, data[i]};
        if (facts.input_redirected) {
            if (row.byte < 0) continue;  // no byte stands for this key
            fake.input.push_back(static_cast<char>(row.byte));
        } else {
            fake.keys.push_back(row.key);
        }
        run.keys.push_back(row);
    }

    std::vector<std::string> returned;
    try {
        // Every line takes at least one key or byte, so the input runs out.
        for (;;) {
            const std::size_t sent = fake.output.size();
            const long width = console.screen_width;
            run.start = console.cursor_column <= width
                            ? (console.cursor_row - 1) * width + (console.cursor_column - 1)
                            : console.cursor_row * width;
            Text line;
            read_line(console, {}, line, 0, flags);
            catch_up();
            require(run.lines.size() == 1 && run.keys[run.acted - 1].action == Action::enter);
            require(text_view(line) == run.lines.back());
            returned.push_back(run.lines.back());
            run.lines.clear();
            // Apart from the model: with no editing code before ENTER, the line is a start of
            // what was typed.
            if (!run.runs.empty()) require(run.runs.back().starts_with(text_view(line)));
            run.runs.clear();
            if (facts.output_redirected) {
                // The finished line went out once, whole, then its line end unless kept.
                // The bell is direct console output, which goes to standard output too.
                std::string sent_now = fake.output.substr(sent);
                std::erase(sent_now, '\a');
                std::string expected(text_view(line));
                if (flags == 1) expected += "\r\n";
                require(sent_now == expected);
            }
        }
    } catch (const FakeExit& e) {
        require(e.status == 0);
    } catch (const FakeKeysExhausted&) {
    }
    // The input ran out with a line unfinished: no line was returned for it.
    require(run.lines.empty());
    // With both sides redirected, lines are taken whole where they can be: the same input taken
    // byte by byte gives the same lines and the same bytes of output, bells included.
    if (facts.input_redirected && facts.output_redirected) {
        const std::string input = fake.input;
        const std::string output = fake.output;
        prepare(setting_bytes, facts);
        fake.input = input;
        require(lines_byte_by_byte(flags) == returned);
        require(fake.output == output);
    }
    return 0;
}

}  // namespace tolvenar
