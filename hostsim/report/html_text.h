// Text put into the report pages: & < > and " as entities.
#pragma once

#include <string>

namespace hostsim {

std::string html_escaped(const std::string& text);

}  // namespace hostsim
