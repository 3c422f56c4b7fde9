/*
 * Turns report frames into CSV text in the order given, passing layer and file names through
 * csv_field and coverages through decimal.
 */
#include "hostsim/report/qc_files.h"

#include <cstdio>

namespace hostsim {

std::string decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  // A quote inside is doubled, so say "hi" becomes "say ""hi"""; commas and line breaks stay as
  // they are between the outer quotes.
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string report_csv(const std::vector<ReportFrame>& frames) {
  std::string out =
      "layer,number,kind,file,pixels,low,high,black,white,transparent,opaque,soft,coverage,trend,hole_pixels,hole,"
      "flicker\n";
  for (const ReportFrame& f : frames) {
    const MatteStats& s = f.stats;
    // The fields must keep the header's order. A frame not judged on flicker gets an empty trend,
    // so that its default 0 is not taken for a coverage.
    out += csv_field(f.layer) + "," + std::to_string(f.number) + "," + f.kind + "," + csv_field(f.file) + "," +
           std::to_string(s.pixels) + "," + std::to_string(s.low) + "," + std::to_string(s.high) + "," +
           std::to_string(f.black) + "," + std::to_string(f.white) + "," + std::to_string(s.transparent) + "," +
           std::to_string(s.opaque) + "," + std::to_string(s.soft) + "," + decimal(f.coverage) + "," +
           (f.judged_flicker ? decimal(f.trend) : "") + "," + std::to_string(f.hole_pixels) + "," +
           (f.hole ? "1" : "0") + "," + (f.flicker ? "1" : "0") + "\n";
  }
  return out;
}

}  // namespace hostsim
