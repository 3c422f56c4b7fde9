/*
 * Declares the command line that joins report shards, binding its options to the caller's request,
 * which must outlive the parse. It joins nothing itself, and takes the check names and the wording
 * about them from functions shared with the report.
 */
#include "hostsim/cli/merge_options.h"

#include "hostsim/engine/run_config.h"

namespace hostsim {

void add_merge_options(CLI::App& merge, MergeRequest& r) {
  merge
      .add_option("SHARDS", r.shards, "Chunks' folders (each holds shard.json), or folders that hold them: OUT/chunks")
      ->required();
  merge.add_option("--out", r.out, "Where report.html, report.json, report.csv and report.junit.xml go")->required();
  merge.add_option("--frames", r.frames,
                   "The whole range, e.g. 1001-1200, checked against the one the shards were cut from");
  // The help text and the accepted values both come from the engine's check names, so a check
  // added there needs no change here.
  merge
      .add_option("--fail-on", r.fail_on,
                  "Make frames the joined report flags for these (" + check_names_text() +
                      "; comma-separated) fail the merge with exit status 6")
      ->delimiter(',')
      ->check(CLI::IsMember(check_names()));
  // The two stages are worded by counted_words, so this text follows the checks assigned to each.
  merge.footer(
      "Joins the report shards the chunks of `hostsim matte --chunk N --chunk-index K` wrote into the report one run\n"
      "over the whole range gives: " +
      counted_words(CheckStage::kRange) + " are judged over every frame, " + counted_words(CheckStage::kPixels) +
      " at a chunk's first\nand last frame against the frames beside it, which the chunk read for that alone. A "
      "range with frames no\nshard holds gets no report: the merge names them by chunk, so that those chunks can be "
      "run again.\n\n" +
      exit_status_help({kExitSuccess, kExitUsage, kExitWrite, kExitFlagged, kExitIncomplete, kExitBusy}));
}

}  // namespace hostsim
