#include "identify/identification_screen.hpp"

#include <string_view>

#include "console/console_state.hpp"
#include "console/picture.hpp"
#include "identify/band_plan.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// Banner line 3 is exactly 18 characters, like the other fixed texts it lines up with.
constexpr std::string_view notice_line = "Empty entry exits.";
static_assert(notice_line.size() == 18);

constexpr std::string_view banner_lines[] = {"Non-Wireline Cellular Telephone",
                                             "Network Identification Utility", notice_line, "Marrowdene"};

// The first banner line, the others, the empty line and the band's label, each line after the
// first at column 1, where the fit rule never ends a line first: writing them as one text, with
// the fit rule taken for the first line, is writing them one by one.
template <std::size_t Capacity>
constexpr PreparedText<Capacity> screen_head_in() {
    auto head = prepared_write_line<Capacity>(banner_lines[0]);
    for (const std::string_view line :
         {banner_lines[1], banner_lines[2], banner_lines[3], std::string_view{}}) {
        append_prepared(head, line);
        append_prepared(head, "\r");
    }
    append_prepared(head, band_label);
    return head;
}
// Made in room for every byte doubled, then again in just the room it takes, as redirected output
// copies the whole record.
constexpr std::size_t head_room =
    2 * (banner_lines[0].size() + banner_lines[1].size() + banner_lines[2].size() + banner_lines[3].size() +
         band_label.size() + 5);
constexpr auto screen_head = screen_head_in<screen_head_in<head_room>().length>();
static_assert(screen_head.usable && screen_head.length == sizeof screen_head.bytes);

void write_number(ConsoleState& console, std::string_view label, std::string_view picture, float value) {
    write_text(console, label);
    set_picture(console, picture);
    write_number_line(console, value);
}

// Any record, line by line, each number through its picture.
void draw_through_pictures(ConsoleState& console, const IdentificationState& state) {
    write_line(console, banner_lines[1]);
    write_line(console, banner_lines[2]);
    write_line(console, banner_lines[3]);
    write_line(console, "");
    write_text(console, band_label);
    write_line(console, text_view(state.cellular_band));
    write_number(console, transmit_label, frequency_picture, state.transmit_frequency);
    write_number(console, receive_label, frequency_picture, state.receive_frequency);
    write_number(console, global_label, global_number_picture, state.global_number);
    write_number(console, cell_label, table_picture, state.cell_number);
    write_number(console, channel_label, table_picture, state.channel_number);
    write_line(console, "");
}

}  // namespace

void draw_identification_screen(ConsoleState& console, IdentificationState& state) {
    clear_console(console);
    update_receive_frequency(state);
    if (const PlanChannel* channel = channel_held(state)) {
        // A record of the plan: two texts made while compiling.
        write_prepared(console, screen_head);
        write_prepared(console, channel->screen_lines);
    } else {
        write_line(console, banner_lines[0]);
        draw_through_pictures(console, state);
    }
}

}  // namespace tolvenar
