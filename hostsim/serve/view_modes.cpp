/*
 * Keeps the view's modes and the source's channels in two constant tables, and answers lookups by
 * walking them from the first row. Names are compared by content, exactly and with case. What is
 * handed out points into the tables, which last as long as the program, so callers may keep it.
 */
#include "hostsim/serve/view_modes.h"

namespace hostsim {

namespace {

// The first is the view a page opens with.
// The modes of the second version are offered only with one.
const ViewModeWords kViewModes[] = {
    {ViewMode::kGrey, "grey", "grey view", kGreyPicture, ""},
    {ViewMode::kSource, "source", "source", kSourcePicture, ""},
    {ViewMode::kWipe, "wipe", "wipe", kGreyPicture | kSourcePicture, "wipe"},
    {ViewMode::kAgainst, "against", "second version", kAgainstPicture, ""},
    {ViewMode::kDifference, "difference", "differing", kDifferencePicture, ""},
    {ViewMode::kVersions, "versions", "versions wipe", kGreyPicture | kAgainstPicture, "wipe"},
    {ViewMode::kSideBySide, "side-by-side", "side by side", kGreyPicture | kAgainstPicture, "side"},
    {ViewMode::kDifferences, "differences", "differences", kGreyPicture | kDifferencePicture, "over"},
};

}  // namespace

std::span<const ViewModeWords> view_modes() { return kViewModes; }

// Modes of two pictures are found too: "wipe" gives kWipe, whose pictures are 1 | 2 = 3. A caller
// that needs a single picture has to check the bits itself.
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

// Matches the name, not the key: "red" gives kRed, while "r" gives nothing.
std::optional<SourceChannel> source_channel_named(std::string_view name) {
  for (const SourceChannelWords& c : kSourceChannels)
    if (name == c.name) return c.channel;
  return std::nullopt;
}

const ViewModeWords& view_mode_words(ViewMode mode) {
  for (const ViewModeWords& m : kViewModes)
    if (m.mode == mode) return m;
  // Reached only by a mode without a row; the grey row keeps the returned reference valid.
  return kViewModes[0];
}

}  // namespace hostsim
