#!/usr/bin/env bash
# hostsim matte as a Slurm array job on a one-node cluster of the test's
# own: 200 frames in chunks of 30 (the last one short) give byte for byte
# the files of one hostsim matte over the range, and a merged report.json
# with its per-frame figures and flags (those at the chunks' borders among
# them). A chunk killed before it ran leaves a merge that names its frames
# and fails; run again alone, it makes the report whole, and running it a
# second time changes no file. Skipped (77) where no cluster can start.
#
#   check_slurm.sh HOSTSIM PLUGIN MAKE_SHOT WORK
set -euo pipefail
hostsim=$1 plugin=$2 make_shot=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=one_node_slurm.sh
source "$here/one_node_slurm.sh"
why=$(slurm_missing)
if [ -n "$why" ]; then
  echo "skipped: $why"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"
start_one_node_slurm "$work/slurm"

range=1001-1200
"$make_shot" "$work/shot" 1001 200 96 64 --holes 1030,1061 --flicker 1090,1151
matte=("$hostsim" matte "$work/shot" --plugin "$plugin" --frames "$range" --low 10)
"${matte[@]}" --report --out "$work/one" >/dev/null 2>"$work/one.log"

# The report's frames and verdict without what names a run's own session:
# its session line and text, and its transcript calls.
figures() { jq -S '{verdict, thresholds, frames: (.frames | map(del(.line, .step, .calls)))}' "$1/report.json"; }

same_as_one_run() {
  local out=$1 n=0 f
  for f in "$work"/one/*.png; do
    cmp -s "$f" "$out/$(basename "$f")" || fail "$out/$(basename "$f") differs from one run's"
    n=$((n + 1))
  done
  [ "$n" = 200 ] || fail "one run saved $n files, not 200"
  [ "$(find "$out" -maxdepth 1 -name '*.png' | wc -l)" = 200 ] || fail "$out holds other files than one run's"
  diff <(figures "$work/one") <(figures "$out") >"$work/figures.diff" || fail "the merged report differs: $work/figures.diff"
  # The flags at the borders are there: chunks end at 1030 and 1090, start at 1061 and 1151.
  local flags
  flags=$(jq -c '[.frames[] | select(.hole or .flicker) | .number]' "$out/report.json")
  [ "$flags" = "[1030,1061,1090,1151]" ] || fail "the flagged frames are $flags"
}

# The whole range through the emitted job, as it is written: --jobs sets
# what each task asks for, and a chunk counts the cores its allocation gives.
"${matte[@]}" --chunk 30 --jobs 1 --emit slurm "$work/job" --out "$work/cluster" 2>"$work/emit.log"
grep -q "^#SBATCH --array=0-6$" "$work/job/chunks.sbatch" || fail "the array is not 7 chunks"
grep -q "^#SBATCH --cpus-per-task=1$" "$work/job/chunks.sbatch" || fail "a task does not ask for the cores --jobs gave"
grep -q -- "--jobs" "$work/job/chunks.sbatch" && fail "a chunk is given the submitter's --jobs"
started=$(date +%s.%N)
"$work/job/submit" >"$work/submit.log"
wait_for_job "$(sed -n 's/^Submitted batch job //p' "$work/submit.log")"
echo "the 200 frames on the one-node cluster: $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
same_as_one_run "$work/cluster"
grep -l "on 1 core (SLURM_CPUS_PER_TASK)" "$work"/job/logs/chunk-*.log | wc -l | grep -qx 7 ||
  fail "the chunks do not count their cores from their allocation: $(tail -n 2 "$work"/job/logs/chunk-*.log)"
echo "ok: the array job's files and report are one run's"

# Chunk 3 killed before it ran: the merge names its frames and fails.
"${matte[@]}" --chunk 30 --emit slurm "$work/job2" --out "$work/killed" 2>"$work/emit2.log"
job=$(sbatch --parsable --hold "$work/job2/chunks.sbatch")
job=${job%%;*}
scancel "${job}_3"
scontrol release "$job"
wait_for_job "$job"
# run_job SCRIPT [SBATCH OPTION...]: submits it and waits; fails with the job.
run_job() {
  local id
  id=$(sbatch --parsable "${@:2}" "$1")
  wait_for_job "${id%%;*}"
  [ "$(scontrol show job "${id%%;*}" | grep -o 'ExitCode=[0-9:]*' | head -n 1)" = "ExitCode=0:0" ]
}
if run_job "$work/job2/merge.sbatch"; then fail "the merge without chunk 3 succeeded"; fi
grep -q "frames 1091-1120 (chunk 3): no shard holds them" "$work"/job2/logs/merge-*.log ||
  fail "the merge does not name chunk 3's frames: $(cat "$work"/job2/logs/merge-*.log)"
[ ! -e "$work/killed/report.json" ] || fail "the merge without chunk 3 wrote a report"
echo "ok: the merge names the missing frames"

# Chunk 3 again alone, then the merge: the report is whole.
run_job "$work/job2/chunks.sbatch" --array=3 || fail "chunk 3 run again failed"
run_job "$work/job2/merge.sbatch" || fail "the merge after chunk 3 failed"
same_as_one_run "$work/killed"
echo "ok: chunk 3 run again makes the report whole"

# Run twice, a chunk and the merge change no file.
sums() { (cd "$work/killed" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
sums >"$work/before.sums"
run_job "$work/job2/chunks.sbatch" --array=3 || fail "chunk 3 run a second time failed"
run_job "$work/job2/merge.sbatch" || fail "the merge run a second time failed"
sums | diff "$work/before.sums" - >/dev/null || fail "running chunk 3 and the merge again changed files"
echo "ok: a chunk and the merge run twice give the same files"

# Every chunk failing (the frames gone after the job was written): submit
# --wait ends non-zero and says why the merge never ran; a chunk run again
# keeps the failed run's log beside its own.
"${matte[@]}" --chunk 100 --emit slurm "$work/job3" --out "$work/failed" 2>"$work/emit3.log"
mv "$work/shot" "$work/shot-away"
status=0
"$work/job3/submit" --wait >"$work/submit3.log" 2>"$work/submit3.err" || status=$?
[ "$status" != 0 ] || fail "submit --wait exits 0 when every chunk failed"
grep -q "the merge did not succeed (CANCELLED DependencyNeverSatisfied)" "$work/submit3.err" ||
  fail "submit --wait does not say why the merge did not run: $(cat "$work/submit3.err")"
run_job "$work/job3/chunks.sbatch" --array=0 && fail "chunk 0 without its frames succeeded"
logs=$(find "$work/job3/logs" -name 'chunk-*_0.log' | wc -l)
[ "$logs" = 2 ] || fail "chunk 0's two runs left $logs logs: $(ls "$work/job3/logs")"
grep -l "is not a folder\|does not exist\|cannot" "$work"/job3/logs/chunk-*_0.log | wc -l | grep -qx 2 ||
  fail "a chunk's log does not hold its error: $(cat "$work"/job3/logs/chunk-*_0.log)"
mv "$work/shot-away" "$work/shot"
echo "ok: every chunk failing, submit --wait exits $status and says why; a rerun keeps the failed run's log"
