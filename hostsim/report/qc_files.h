// The report's figures for machines: one CSV row a frame.
#pragma once

#include <string>
#include <vector>

#include "hostsim/report/matte_report.h"

namespace hostsim {

// A number with one decimal, as the CSV and JUnit files give coverages.
std::string decimal(double v);

// A CSV field as it stands, or quoted with its quotes doubled when it holds
// a comma, a quote or a line break.
std::string csv_field(const std::string& text);

// A header line, then a row a frame: layer, number, kind, file, the counts,
// coverage and trend, the new holes' pixels, and the flags (0 or 1).
std::string report_csv(const std::vector<ReportFrame>& frames);

}  // namespace hostsim
