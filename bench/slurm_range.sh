#!/usr/bin/env bash
# A 200-frame range of 1920x1080 frames (a soft figure over transparency)
# through hostsim matte on this machine against the same range as a Slurm
# array job on a one-node cluster, at several chunk sizes: the wall time from
# submission to the merged report, and the part the chunks' own runs took.
#
#   slurm_range.sh HOSTSIM PLUGIN MAKE_SHOT WORK [CHUNK...]
set -euo pipefail
hostsim=$1 plugin=$2 make_shot=$3 work=$4
shift 4
chunks=("$@")
[ ${#chunks[@]} -gt 0 ] || chunks=(10 30 100)
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/cluster/one_node_slurm.sh
source "$here/tests/cluster/one_node_slurm.sh"
why=$(slurm_missing)
if [ -n "$why" ]; then
  echo "  skipped: $why"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
start_one_node_slurm "$work/slurm"
"$make_shot" "$work/shot" 1001 200 1920 1080 --holes 1030 --flicker 1090
matte=("$hostsim" matte "$work/shot" --plugin "$plugin" --frames 1001-1200 --low 10)
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

t=$(now)
"${matte[@]}" --report --out "$work/one" >/dev/null 2>&1
echo "  one hostsim matte, the report with it: $(since "$t") s"
for n in "${chunks[@]}"; do
  "${matte[@]}" --chunk "$n" --emit slurm "$work/job-$n" --out "$work/out-$n" 2>/dev/null
  t=$(now)
  merge=$("$work/job-$n/submit" | sed -n 's/^Submitted batch job //p')
  wait_for_job "$merge" 0.02
  total=$(since "$t")
  [ -f "$work/out-$n/report.json" ] || { echo "  the merge of chunks of $n wrote no report" >&2; exit 1; }
  # What the chunks' own runs say they took, summed.
  own=$(grep -ho 'violations, [0-9.]* s' "$work/job-$n"/logs/chunk-*.log | awk '{ s += $2 } END { printf "%.2f", s }')
  echo "  Slurm array job, chunks of $n ($(grep -c . < <(ls "$work/out-$n/chunks")) tasks): $total s from submission to the merged report; the chunks' runs $own s together"
done
