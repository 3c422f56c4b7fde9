// Text put into the report pages: as element text and attribute values,
// as a link to a file beside the page, and as a picture's source.
#pragma once

#include <string>

namespace hostsim {

// & < > and " as entities.
std::string html_escaped(const std::string& text);

// A file beside the page as a link's target: every byte but letters, digits,
// - . _ ~ and / percent-encoded, so that a name's # or ? stays in the name and
// one such as "javascript:x" is a file, never a scheme.
std::string file_link(const std::string& file);

// A thumbnail as an image's source: a PNG data URI as it stands, or empty
// for anything else (a shard edited by hand may hold any text).
std::string picture_source(const std::string& thumbnail);

}  // namespace hostsim
