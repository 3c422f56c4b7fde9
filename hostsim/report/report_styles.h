// The matte report's styles: report.css beside this file, compiled in, so
// that the report stays one file.
#pragma once

#include <string_view>

namespace hostsim {

extern const std::string_view kReportStyles;

}  // namespace hostsim
