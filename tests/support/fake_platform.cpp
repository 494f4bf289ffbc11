/*
 * Replaces the platform with one shared state object: scripted keys and input are consumed from
 * it, and output, bells, pauses and cursor changes are recorded in it. Both blocking reads note
 * the wait before they look at their queue. Exit and a key script that has run out leave by
 * exception, so control returns to the test.
 */
#include "tests/support/fake_platform.hpp"

#include <string_view>

namespace tolvenar {

namespace {
FakePlatform fake;
}

FakePlatform& fake_platform() { return fake; }

void reset_fake_platform(const PlatformFacts& facts) {
    // Assigning over the object keeps references from fake_platform() valid, while counters,
    // queues and the hook return to their defaults.
    fake = FakePlatform{};
    fake.facts = facts;
}

PlatformFacts platform_start() { return fake.facts; }

void platform_attach_screen(ScreenView screen) { fake.screen = screen; }

void platform_screen_touched() {}

void platform_set_cursor(std::uint8_t row, std::uint8_t column) {
    fake.cursor_row = row;
    fake.cursor_column = column;
}

void platform_set_cursor_shape(CursorShape shape) { fake.cursor_shape = shape; }

void platform_present() { ++fake.presents; }

// No room in the buffer: every write reaches the captured output at once.
namespace {
char no_buffer[1];
}
OutputBuffer platform_output{no_buffer, 0, 0};

void platform_write_output_past_buffer(const char* bytes, std::size_t count) {
    fake.output.append(bytes, count);
}

void platform_bell() { ++fake.bells; }

bool platform_key_waiting() {
    return fake.keys_show_waiting && !(fake.keys.empty() && fake.later_keys.empty());
}

namespace {
void note_wait() {
    fake.waits.push_back({fake.cursor_shape, fake.cursor_row, fake.cursor_column});
    if (fake.on_wait != nullptr) fake.on_wait();
}
}  // namespace

PcKey platform_read_key() {
    note_wait();
    // The queue is chosen after the wait is noted, so a hook that adds keys can still satisfy this
    // read.
    std::deque<PcKey>& from = fake.keys.empty() ? fake.later_keys : fake.keys;
    if (from.empty()) throw FakeKeysExhausted{};
    const PcKey key = from.front();
    from.pop_front();
    return key;
}

void platform_discard_keys() {
    fake.keys.clear();
    ++fake.discards;
}

int platform_read_input_byte() {
    note_wait();
    if (fake.input_position >= fake.input.size()) return -1;
    // The cast keeps byte 0xFF as 255, distinct from the -1 that means end of input.
    return static_cast<unsigned char>(fake.input[fake.input_position++]);
}

InputLine platform_peek_input_line() {
    if (!fake.input_lines_whole) return {};
    const std::size_t end = fake.input.find('\r', fake.input_position);
    if (end == std::string::npos) return {};
    const std::string_view line(fake.input.data() + fake.input_position, end + 1 - fake.input_position);
    // A leading line feed is left out of the plain test but counted in the length: "\nAB\r" gives
    // length 4 and tests only A and B.
    const std::size_t first = line.size() > 1 && line[0] == '\n' ? 1 : 0;
    bool plain = true;
    for (std::size_t i = first; i + 1 < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < lowest_plain_byte) plain = false;
    }
    // The result points into `fake.input` and consumes nothing; the position moves only in
    // platform_take_input.
    return {reinterpret_cast<const unsigned char*>(line.data()), line.size(), plain};
}

void platform_take_input(std::size_t count) {
    fake.input_position += count;
    ++fake.lines_taken_whole;
}

void platform_pause_milliseconds(unsigned milliseconds) { fake.paused_milliseconds += milliseconds; }

void platform_exit(int status) { throw FakeExit{status}; }

}  // namespace tolvenar
