#include "hostsim/serve/view_modes.h"

namespace hostsim {

namespace {

// The first is the view a page opens with.
const ViewModeWords kViewModes[] = {
    {ViewMode::kGrey, "grey", "grey view", true, false},
    {ViewMode::kSource, "source", "source", false, true},
    {ViewMode::kWipe, "wipe", "wipe", true, true},
};

}  // namespace

std::span<const ViewModeWords> view_modes() { return kViewModes; }

std::optional<ViewMode> view_mode_named(std::string_view name) {
  for (const ViewModeWords& m : kViewModes)
    if (name == m.name) return m.mode;
  return std::nullopt;
}

namespace {

// The first is the source's view a page opens with.
const SourceChannelWords kSourceChannels[] = {
    {SourceChannel::kColour, "colour", "", "colour"}, {SourceChannel::kRed, "red", "r", "red"},
    {SourceChannel::kGreen, "green", "g", "green"},   {SourceChannel::kBlue, "blue", "b", "blue"},
    {SourceChannel::kAlpha, "alpha", "a", "alpha"},   {SourceChannel::kLuminance, "luminance", "l", "luminance"},
};

}  // namespace

std::span<const SourceChannelWords> source_channels() { return kSourceChannels; }

std::optional<SourceChannel> source_channel_named(std::string_view name) {
  for (const SourceChannelWords& c : kSourceChannels)
    if (name == c.name) return c.channel;
  return std::nullopt;
}

const ViewModeWords& view_mode_words(ViewMode mode) {
  for (const ViewModeWords& m : kViewModes)
    if (m.mode == mode) return m;
  return kViewModes[0];
}

}  // namespace hostsim
