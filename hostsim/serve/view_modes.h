// What the page's view shows, in one table: each mode's name and label, and
// the pictures of the host's it is drawn from. The page builds its choices
// from the table (page_words.h sends it); the host sends one picture a
// request, named by a mode that shows that picture alone.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "hostsim/files/viewer_picture.h"

namespace hostsim {

enum class ViewMode { kGrey, kSource, kWipe, kAgainst, kDifference, kVersions, kSideBySide, kDifferences };

// The pictures of the host's a mode is drawn from: the plug-in's grey view,
// the source, the second version's grey view (--against), and the pixels
// whose grey differs between the two versions.
enum ViewPicture : unsigned { kGreyPicture = 1, kSourcePicture = 2, kAgainstPicture = 4, kDifferencePicture = 8 };

struct ViewModeWords {
  ViewMode mode;
  const char* name;    // as the page and a request's ?mode= name it
  const char* label;   // as the page's menu shows it
  unsigned pictures;   // ViewPicture bits; a mode of one picture is one a request may name
  const char* layout;  // how two pictures share the frame: "wipe", "side" by side, "over" (marks on the first)
};

std::span<const ViewModeWords> view_modes();

// The mode of that name; nothing for a name no mode has.
std::optional<ViewMode> view_mode_named(std::string_view name);

const ViewModeWords& view_mode_words(ViewMode mode);

// What of the source the view shows, in one table: each channel's name (as
// a request's ?channel= and the page name it), the key that shows it (the
// viewers' convention; pressed again, it gives the colour back), and its
// label in the page's menu and readout.
struct SourceChannelWords {
  SourceChannel channel;
  const char* name;
  const char* key;  // empty for the colour, which the other keys go back to
  const char* label;
};

std::span<const SourceChannelWords> source_channels();

// The channel of that name; nothing for a name no channel has.
std::optional<SourceChannel> source_channel_named(std::string_view name);

}  // namespace hostsim
