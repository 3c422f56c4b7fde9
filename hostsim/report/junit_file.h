// The report as a JUnit XML file, as CI systems show test results: a test
// case a frame, a failure for each of its flags. Written through tinyxml2,
// in the native program only.
#pragma once

#include <string>
#include <vector>

#include "hostsim/report/matte_report.h"

namespace hostsim {

// One <testsuite> named after the report, a <testcase> a frame (named by
// layer and number), a <failure> for each of its flags, <skipped> when the
// frame could not be read.
std::string report_junit(const std::vector<ReportFrame>& frames, const ReportHeading& heading);

}  // namespace hostsim
