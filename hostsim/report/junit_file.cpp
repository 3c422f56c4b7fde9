/*
 * Builds the XML as a tinyxml2 tree owned by one document, then prints it to a string. The suite's
 * totals come from a first pass over the frames, and a second pass appends the cases in the
 * frames' order. Which failures a case gets, and their text, comes from the table check_rows()
 * gives.
 */
#include "hostsim/report/junit_file.h"

#include <tinyxml2.h>

#include <algorithm>

#include "hostsim/report/qc_files.h"

namespace hostsim {

namespace {

void add_failure(tinyxml2::XMLElement* test, const char* type, const std::string& message) {
  tinyxml2::XMLElement* failure = test->InsertNewChildElement("failure");
  failure->SetAttribute("type", type);
  failure->SetAttribute("message", xml_text(message).c_str());
}

void add_case(tinyxml2::XMLElement* suite, const ReportFrame& f) {
  tinyxml2::XMLElement* test = suite->InsertNewChildElement("testcase");
  test->SetAttribute("classname", xml_text("matte." + f.layer).c_str());
  test->SetAttribute("name", ("frame " + std::to_string(f.number)).c_str());
  if (!f.file.empty()) test->SetAttribute("file", xml_text(f.file).c_str());
  // An unread frame ends here with its reason, so its case never holds a failure.
  if (f.kind == FrameKind::kUnread) {
    test->InsertNewChildElement("skipped")->SetAttribute("message", xml_text("unread: " + f.reason).c_str());
    return;
  }
  // One case can hold several failures, in the table's order.
  for (const CheckRow& row : check_rows())
    if (f.flagged(row.check)) add_failure(test, row.name, row.failure(f));
}

}  // namespace

std::string report_junit(const std::vector<ReportFrame>& frames, const ReportHeading& heading) {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* suites = doc.NewElement("testsuites");
  doc.InsertEndChild(suites);
  tinyxml2::XMLElement* suite = suites->InsertNewChildElement("testsuite");
  const QcCounts c = qc_counts(frames);
  size_t failures = 0;
  // Flags are added up, not flagged frames: two frames with two flags each give 4, so failures may
  // exceed tests.
  for (const ReportFrame& f : frames) failures += static_cast<size_t>(std::count(f.flags.begin(), f.flags.end(), true));
  suite->SetAttribute("name", xml_text(heading.title + ": " + heading.project).c_str());
  // The cast picks one SetAttribute overload exactly, whatever type size_t is on the platform.
  suite->SetAttribute("tests", static_cast<int64_t>(c.frames));
  suite->SetAttribute("failures", static_cast<int64_t>(failures));
  suite->SetAttribute("errors", 0);
  suite->SetAttribute("skipped", static_cast<int64_t>(c.unread));
  for (const ReportFrame& f : frames) add_case(suite, f);
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // CStr points into the printer's own buffer; the returned string copies it before the printer
  // goes.
  return printer.CStr();
}

}  // namespace hostsim
