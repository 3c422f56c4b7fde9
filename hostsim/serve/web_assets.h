// The live host's page: its files, compiled into the program from
// hostsim/serve/web/, so that nothing is read from disk to serve them.
#pragma once

#include <cstddef>
#include <string_view>

namespace hostsim {

struct WebAsset {
  std::string_view path;  // as the page asks for it: "/", "/app.js"
  std::string_view content_type;
  std::string_view bytes;
};

// Every file of the page; null when path names none.
const WebAsset* find_web_asset(std::string_view path);

}  // namespace hostsim
