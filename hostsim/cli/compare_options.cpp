/*
 * Declares the options of a comparison on a CLI11 subcommand and binds them to the caller's
 * request, so that parsing fills it; no comparison happens here. The bindings and the --fail-on
 * callback hold the request by reference, so it must outlive the parse.
 */
#include "hostsim/cli/compare_options.h"

#include "hostsim/engine/run_config.h"

namespace hostsim {

void add_compare_options(CLI::App& compare, CompareRequest& r) {
  compare.add_option("A", r.a, "The first version: a folder of frames, or a project (its top layer)")->required();
  compare.add_option("B", r.b, "The second version, matched to the first by frame number")->required();
  compare.add_option("--frames", r.frames,
                     "The frames to compare, e.g. 1001-1010; every frame of either when not given");
  compare.add_option("--out", r.out, "Where the difference pictures, compare.json and compare.csv go")->required();
  // The default shown in the help is read from the request at this call, so the field must hold it
  // already.
  compare.add_option("--threshold", r.threshold, "A channel differing by more than this (of 255) is a difference")
      ->capture_default_str();
  compare.add_flag("--report", r.report, "Write OUT/compare.html: the verdict first, each frame's numbers and picture");
  compare
      .add_option_function<std::vector<std::string>>(
          "--fail-on",
          [&r](const std::vector<std::string>& kinds) {
            // The conditional picks which flag to set, and IsMember has let only the two words
            // through by then. With changed,missing the delimiter makes two values and both flags
            // are set.
            for (const std::string& kind : kinds) (kind == "changed" ? r.fail_on_changed : r.fail_on_missing) = true;
          },
          "changed: a frame that changed ends the run with exit status 6; missing: so does a frame in one version "
          "only")
      ->delimiter(',')
      ->check(CLI::IsMember({"changed", "missing"}));
  compare.footer(
      "A frame changed when a pixel's channel differs by more than the threshold, when it is in one version only, or\n"
      "when it cannot be compared (unread, another size); a frame dropped from a version is missing.\n\n" +
      exit_status_help({kExitSuccess, kExitUsage, kExitWrite, kExitFlagged}));
}

}  // namespace hostsim
