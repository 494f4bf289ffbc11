#include "identify/identification_screen.hpp"

#include <string_view>

#include "console/console_state.hpp"
#include "console/picture.hpp"
#include "console/platform/text_primitives.hpp"
#include "identify/band_plan.hpp"
#include "identify/identification_state.hpp"

namespace tolvenar {

namespace {

// Banner line 3 is exactly 18 characters, like the other fixed texts it lines up with.
constexpr std::string_view notice_line = "Empty entry exits.";
static_assert(notice_line.size() == 18);

constexpr std::string_view banner_lines[] = {"Non-Wireline Cellular Telephone",
                                             "Network Identification Utility", notice_line, "Marrowdene"};
constexpr std::string_view band_label = "     Cellular Band: ";
constexpr std::string_view transmit_label = "Transmit Frequency: ";
constexpr std::string_view receive_label = " Receive Frequency: ";
constexpr std::string_view global_label = "     Global Number: ";
constexpr std::string_view cell_label = "       Cell Number:  ";
constexpr std::string_view channel_label = "    Channel Number:  ";

// A line end as the character writer takes it inside a text.
constexpr char line_end = '\r';

// Banner lines 2 to 4, the empty line and the band's label, with the line ends between them.
struct BannerRest {
    char bytes[banner_lines[1].size() + banner_lines[2].size() + banner_lines[3].size() + band_label.size() +
               4];
    std::size_t length;
};
constexpr BannerRest banner_rest = [] {
    BannerRest rest{};
    const auto put_text = [&rest](std::string_view text) {
        for (const char c : text) rest.bytes[rest.length++] = c;
    };
    for (const std::string_view line :
         {banner_lines[1], banner_lines[2], banner_lines[3], std::string_view{}}) {
        put_text(line);
        put_text({&line_end, 1});
    }
    put_text(band_label);
    return rest;
}();
static_assert(banner_rest.length == sizeof banner_rest.bytes);

constexpr auto banner_first_line = prepare_text<2 * banner_lines[0].size() + 2>(banner_lines[0], true);
constexpr auto banner_rest_text =
    prepare_text<2 * sizeof banner_rest.bytes>({banner_rest.bytes, banner_rest.length}, false);
static_assert(banner_first_line.usable && banner_rest_text.usable);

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

// A label and a value as a line: as the screen takes it, with the line end's byte, and as
// redirected output takes it, with CR LF. The plan's texts hold digits and blanks only.
struct PreparedLines {
    char* text;
    char* sent;
};
PreparedLines put_line(PreparedLines out, std::string_view label, std::string_view value) {
    out.text = put(put(out.text, label), value);
    *out.text++ = line_end;
    out.sent = put(put(out.sent, label), value);
    *out.sent++ = '\r';
    *out.sent++ = '\n';
    return out;
}

// A record of the plan, from the plan's texts. Each line but the band's starts at column 1, after
// a line end, where the fit rule never ends a line first: there, writing a label and a number
// through put_char is writing them as one text, and so is writing several lines with the line
// end's byte between them. The band's line keeps its own write, whose fit rule is taken where its
// label ends. Two texts then hold ten of the screen's twelve lines, the first of them made once,
// and both are made as redirected output takes them too: the screen batch takes 1,674
// instructions an entry, against 1,915 translating them at each pass.
void draw_from_plan(ConsoleState& console, const PlanChannel& channel) {
    write_prepared(console, banner_rest_text);
    const std::string_view band = screen_text(channel.cellular_band);
    char band_sent[sizeof(PlanText::bytes) + 2];
    char* band_end = put(band_sent, band);
    *band_end++ = '\r';
    *band_end++ = '\n';
    write_prepared(console, band, true, {band_sent, static_cast<std::size_t>(band_end - band_sent)}, 1);

    constexpr std::size_t most = transmit_label.size() + receive_label.size() + global_label.size() +
                                 cell_label.size() + channel_label.size() + 5 * sizeof(PlanText::bytes) + 6;
    char lines[most];
    char sent[most + 6];
    PreparedLines end{lines, sent};
    end = put_line(end, transmit_label, screen_text(channel.transmit_text));
    end = put_line(end, receive_label, screen_text(channel.receive_text));
    end = put_line(end, global_label, screen_text(channel.global_text));
    end = put_line(end, cell_label, screen_text(channel.cell_text));
    end = put_line(end, channel_label, screen_text(channel.channel_text));
    *end.text++ = line_end;
    *end.sent++ = '\r';
    *end.sent++ = '\n';
    write_prepared(console, {lines, static_cast<std::size_t>(end.text - lines)}, false,
                   {sent, static_cast<std::size_t>(end.sent - sent)}, 1);
}

}  // namespace

void draw_identification_screen(ConsoleState& console, IdentificationState& state) {
    clear_console(console);
    update_receive_frequency(state);
    write_prepared(console, banner_first_line);
    if (const PlanChannel* channel = channel_held(state)) {
        draw_from_plan(console, *channel);
    } else {
        draw_through_pictures(console, state);
    }
}

}  // namespace tolvenar
