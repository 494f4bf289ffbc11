#include <string_view>

#include "console/console_state.hpp"
#include "console/picture.hpp"
#include "identify/identification_screen.hpp"
#include "identify/identification_state.hpp"

namespace {

// Banner line 3 is exactly 18 characters, like the other fixed texts it lines up with.
constexpr std::string_view notice_line = "Empty entry exits.";
static_assert(notice_line.size() == 18);

void write_number(ConsoleState& console, std::string_view label, std::string_view picture, float value) {
    write_text(console, label);
    set_picture(console, picture);
    write_number_line(console, value);
}

}  // namespace

void draw_identification_screen(ConsoleState& console, IdentificationState& state) {
    clear_console(console);
    update_receive_frequency(state);
    write_line(console, "Non-Wireline Cellular Telephone");
    write_line(console, "Network Identification Utility");
    write_line(console, notice_line);
    write_line(console, "Marrowdene");
    write_line(console, "");
    write_text(console, "     Cellular Band: ");
    write_line(console, text_view(state.cellular_band));
    write_number(console, "Transmit Frequency: ", frequency_picture, state.transmit_frequency);
    write_number(console, " Receive Frequency: ", frequency_picture, state.receive_frequency);
    write_number(console, "     Global Number: ", global_number_picture, state.global_number);
    write_number(console, "       Cell Number:  ", table_picture, state.cell_number);
    write_number(console, "    Channel Number:  ", table_picture, state.channel_number);
    write_line(console, "");
}
