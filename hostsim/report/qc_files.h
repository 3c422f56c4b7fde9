// The cells of the report's files for machines, CSV and JUnit alike.
#pragma once

#include <string>

namespace hostsim {

// A number with one decimal, as the CSV and JUnit files give coverages.
std::string decimal(double v);

// A CSV field as it stands, or quoted with its quotes doubled when it holds
// a comma, a quote or a line break; one that starts with = + - @, a tab or a
// return gets a ' before it, so that a spreadsheet shows it as text instead
// of running it as a formula.
std::string csv_field(const std::string& text);

// Text for an XML document: what XML 1.0 cannot hold at all (control bytes
// but tab and line breaks, U+FFFE and U+FFFF, bytes that are no UTF-8) as
// \xHH a byte, every other character as it is.
std::string xml_text(const std::string& text);

}  // namespace hostsim
