// The matte report as a page: the verdict first, the rules each check ran
// by, a contact sheet, curves over the range and a section a frame, all in
// one self-contained HTML file (inline pictures and SVG, no script).
#pragma once

#include <string>
#include <vector>

#include "hostsim/report/matte_report.h"

namespace hostsim {

std::string report_html(const std::vector<ReportFrame>& frames, const ReportThresholds& thresholds,
                        const ReportHeading& heading);

}  // namespace hostsim
