// The cells of the report's files for machines, CSV and JUnit alike.
#pragma once

#include <string>

namespace hostsim {

// A number with one decimal, as the CSV and JUnit files give coverages.
std::string decimal(double v);

// A CSV field as it stands, or quoted with its quotes doubled when it holds
// a comma, a quote or a line break.
std::string csv_field(const std::string& text);

}  // namespace hostsim
