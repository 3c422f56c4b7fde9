// `hostsim report merge`: the shards the chunks of a range wrote, joined
// into the report one run over the range would have written: the checks of
// the range judged again over all the frames, those of each frame's pixels
// as each chunk found them against the frames beside it. A range with
// frames no shard holds gets no report.
#pragma once

#include <string>
#include <vector>

#include "hostsim/engine/report_watch.h"
#include "hostsim/engine/reporter.h"

namespace hostsim {

struct MergeRequest {
  std::vector<std::string> shards;   // chunks' folders, or folders that hold them
  std::string out;                   // where the report goes
  std::string frames;                // the whole range, "1001-1200"; the shards' own when empty
  std::vector<std::string> fail_on;  // checks whose flags fail the merge (exit status 6), by name
  ReportWatch::JunitWriter junit;    // report.junit.xml too, when set
};

// Reads, checks and joins the shards and writes the report; returns the
// exit status. Frames of the range no shard holds, and shards that disagree
// on a frame one saved and another read beside its own, are named and end
// it with kExitIncomplete, writing nothing.
int merge_reports(const MergeRequest& request, Reporter& reporter);

}  // namespace hostsim
