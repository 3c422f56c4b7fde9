// The report's figures for machines: one CSV row a frame.
#pragma once

#include <string>
#include <vector>

#include "hostsim/report/matte_report.h"

namespace hostsim {

// A header line, then a row a frame: layer, number, kind, file, the counts,
// coverage and trend, the new holes' pixels, and the flags (0 or 1).
std::string report_csv(const std::vector<ReportFrame>& frames);

}  // namespace hostsim
