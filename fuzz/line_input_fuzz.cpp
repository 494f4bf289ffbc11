// Arbitrary bytes into the line editor on the fake platform: as redirected standard input, or
// as a terminal's bytes through the key decoder. Whatever arrives, nothing crashes, every line
// fits in 255 characters and goes to a redirected output whole, and the cursor stays on the grid.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console_state.hpp"
#include "console/line_input.hpp"
#include "console/platform/key_decoder.hpp"
#include "tests/support/fake_platform.hpp"

namespace {

ConsoleState console;

void require(bool holds) {
    if (!holds) std::abort();
}

bool cursor_on_grid(std::uint8_t row, std::uint8_t column, bool pending_wrap_allowed) {
    const int last_column = console.screen_width + (pending_wrap_allowed ? 1 : 0);
    return row >= 1 && row <= console.screen_height && column >= 1 && column <= last_column;
}

void decode_into_keys(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder{};
    PcKey key;
    for (std::size_t i = 0; i < size; ++i) {
        decoder_feed(decoder, data[i]);
        while (decoder_pop(decoder, key)) fake_platform().keys.push_back(key);
    }
    decoder_timeout(decoder);
    while (decoder_pop(decoder, key)) fake_platform().keys.push_back(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first three bytes choose the setting: which sides are redirected, the screen width,
    // whether typed keys show as waiting, the key line, and where the line starts.
    const std::uint8_t setting = data[0];
    PlatformFacts facts;
    facts.input_redirected = (setting & 1) != 0;
    facts.output_redirected = (setting & 2) != 0;
    facts.screen_width = (setting & 4) != 0 ? 40 : 80;
    reset_fake_platform(facts);
    fake_platform().keys_show_waiting = (setting & 8) != 0;
    start_console(console, facts);
    console.key_line_on = (setting & 16) != 0;
    clear_console(console);
    console.cursor_row = static_cast<std::uint8_t>(1 + data[1] % console.scroll_bottom);
    console.cursor_column = static_cast<std::uint8_t>(1 + data[2] % (console.screen_width + 1));
    data += 3;
    size -= 3;

    if (facts.input_redirected) {
        fake_platform().input.assign(reinterpret_cast<const char*>(data), size);
    } else {
        decode_into_keys(data, size);
    }

    const std::uint16_t flags = (setting & 32) != 0 ? 2 : 1;
    try {
        // Every line takes at least one key or byte, so the input runs out.
        for (;;) {
            const std::size_t sent = fake_platform().output.size();
            Text line;
            read_line(console, {}, line, 0, flags);
            require(cursor_on_grid(console.cursor_row, console.cursor_column, true));
            if (facts.output_redirected) {
                // The finished line went out once, whole, then its line end unless kept.
                // The bell is direct console output, which goes to standard output too.
                std::string sent_now = fake_platform().output.substr(sent);
                std::erase(sent_now, '\a');
                std::string expected(text_view(line));
                if (flags == 1) expected += "\r\n";
                require(sent_now == expected);
                require(sent_now.size() <= max_line_length + 2u);
            }
        }
    } catch (const FakeExit& e) {
        require(e.status == 0);
    } catch (const FakeKeysExhausted&) {
    }
    require(cursor_on_grid(console.cursor_row, console.cursor_column, true));
    // Whenever a key was awaited with the editing shown, the cursor stood on a real cell.
    const bool shown = !(facts.input_redirected && facts.output_redirected);
    for (const FakeWait& w : fake_platform().waits) {
        if (w.shape != CursorShape::hidden) require(shown && cursor_on_grid(w.row, w.column, false));
    }
    return 0;
}
