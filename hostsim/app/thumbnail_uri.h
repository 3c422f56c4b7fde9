// A picture's thumbnail as the data URI a report page or the live page
// shows, made without the image library: a run of PNG frames with a report
// never loads it for its thumbnails.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/base/channel_order.h"
#include "hostsim/base/image.h"

namespace hostsim {

// The image sampled down to max_width (never up), nearest pixel, as
// "data:image/png;base64,…"; empty for an empty image or an encoder's refusal.
std::string thumbnail_uri(const Image& image, const ChannelOrder& channel_position, int32_t max_width);

}  // namespace hostsim
