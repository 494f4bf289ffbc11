#include "identify/band_plan.hpp"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "console/numeric/picture_format.hpp"
#include "identify/answer_line.hpp"

namespace tolvenar {

namespace {

// A text through a picture that the value fits, with its blanks counted.
constexpr PlanText picture_text(float value, std::string_view picture) noexcept {
    const FieldText formatted = format_through_picture(value, locate_picture_field(picture).field);
    PlanText text;
    const std::size_t length = formatted.length < sizeof text.bytes ? formatted.length : sizeof text.bytes;
    for (std::size_t i = 0; i < length; ++i) text.bytes[i] = formatted.bytes[i];
    text.length = static_cast<std::uint8_t>(length);
    while (text.blanks < text.length && text.bytes[text.blanks] == ' ') ++text.blanks;
    return text;
}

constexpr PlanChannel channel_of(const IdentificationState& state) {
    PlanChannel channel;
    channel.transmit_frequency = state.transmit_frequency;
    channel.receive_frequency = state.receive_frequency;
    channel.global_number = state.global_number;
    channel.cell_number = state.cell_number;
    channel.channel_number = state.channel_number;
    channel.cellular_band.length = state.cellular_band.length < 1 ? state.cellular_band.length : 1;
    channel.cellular_band.bytes[0] = state.cellular_band.bytes[0];
    channel.transmit_text = picture_text(state.transmit_frequency, frequency_picture);
    channel.receive_text = picture_text(state.receive_frequency, frequency_picture);
    channel.global_text = picture_text(state.global_number, global_number_picture);
    channel.cell_text = picture_text(state.cell_number, table_picture);
    channel.channel_text = picture_text(state.channel_number, table_picture);
    // Each line after the band's starts at column 1, where the fit rule never ends a line first:
    // writing them as one text is writing them one by one.
    PreparedText<plan_lines_capacity>& lines = channel.screen_lines;
    lines = prepared_write_line<plan_lines_capacity>(screen_text(channel.cellular_band));
    const std::string_view line_end = "\r";
    for (const auto& [label, text] :
         {std::pair{transmit_label, &channel.transmit_text}, std::pair{receive_label, &channel.receive_text},
          std::pair{global_label, &channel.global_text}, std::pair{cell_label, &channel.cell_text},
          std::pair{channel_label, &channel.channel_text}}) {
        append_prepared(lines, label);
        append_prepared(lines, screen_text(*text));
        append_prepared(lines, line_end);
    }
    append_prepared(lines, line_end);
    channel.tab_row_end = channel_row_end<plan_tab_row_end_capacity>(AnswerFormat::tab_separated, channel);
    channel.json_row_end = channel_row_end<plan_json_row_end_capacity>(AnswerFormat::json_lines, channel);
    return channel;
}

// Stricter than ==: 0.0 and -0.0 differ, while a NaN equals a NaN of the same bits.
bool same_bits(float a, float b) noexcept {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Channel g of the plan: its raster frequency identified and its receive frequency derived; the
// fresh record for 0.
constexpr PlanChannel plan_channel_of(std::size_t g) {
    IdentificationState state;
    if (g != 0) {
        // The raster frequency of a global number identifies as that number.
        state.transmit_frequency = raster_frequency(static_cast<float>(g));
        identify_channel(state);
    }
    update_receive_frequency(state);
    return channel_of(state);
}

// Each channel is a constant of its own, so that no one evaluation grows past the compilers'
// limits of constant evaluation.
template <std::size_t G>
constexpr PlanChannel plan_channel = plan_channel_of(G);

template <std::size_t... G>
constexpr BandPlan plan_of(std::index_sequence<G...> /*unused*/) {
    return BandPlan{{plan_channel<G>...}};
}

}  // namespace

// Made while compiling: a run computes nothing of it.
constinit const BandPlan band_plan = plan_of(std::make_index_sequence<plan_channels + 1>{});

constexpr bool every_channel_prepared(const BandPlan& plan) {
    for (const PlanChannel& channel : plan.channels) {
        if (!channel.screen_lines.usable || !channel.tab_row_end.fits || !channel.json_row_end.fits)
            return false;
    }
    return true;
}
static_assert(every_channel_prepared(plan_of(std::make_index_sequence<plan_channels + 1>{})));

const PlanChannel* channel_held(const IdentificationState& state) noexcept {
    const float g = state.global_number;
    // Written as a negation so that a NaN is turned away too, before the cast to an index.
    if (!(g >= 0.0F && g <= static_cast<float>(plan_channels))) return nullptr;
    const PlanChannel& channel = band_plan.channels[static_cast<std::size_t>(g)];
    // The cast drops a fraction, so 12.5 would look up entry 12; the comparison of the global
    // number then rejects it.
    const bool held = same_bits(state.global_number, channel.global_number) &&
                      same_bits(state.transmit_frequency, channel.transmit_frequency) &&
                      same_bits(state.receive_frequency, channel.receive_frequency) &&
                      same_bits(state.cell_number, channel.cell_number) &&
                      same_bits(state.channel_number, channel.channel_number) &&
                      text_view(state.cellular_band) == screen_text(channel.cellular_band);
    return held ? &channel : nullptr;
}

}  // namespace tolvenar
