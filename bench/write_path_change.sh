#!/usr/bin/env bash
# The connected write path of a build against an earlier one (say main's
# before a change), as "ratio connected_write_change X": the median over the
# rounds of the new build's throughput over the base build's for a connected
# 1,000-value SendSinglePoint with caching on (values_bench's
# BM_Caching/cache_on; 1.0 is unchanged, below 1 slower). Beside it
# "ratio connected_write_noise Y", the base build against itself in the same
# rounds: the noise the first figure must be read against. Each is followed
# by the interval its median can be trusted to (90%, see paired_compare.sh):
# a change the machine cannot tell from no change has 1 inside it.
#
#   bench/write_path_change.sh BASE_VALUES_BENCH NEW_VALUES_BENCH [ROUNDS]
#
# The programs run in turn, round after round, in a turning order
# (bench/paired_compare.sh); 20 rounds by default.
set -euo pipefail
base=$1 new=$2 rounds=${3:-20}
here=$(dirname "$0")
result=$("$here/paired_compare.sh" "$rounds" 'BM_Caching/cache_on/' \
  base="$base" again="$base" new="$new")
echo "$result"
# paired_compare gives time ratios (other / base); throughput is the inverse,
# and so is the interval (its ends swap).
echo "$result" | awk '
  /^again / { who = "noise" } /^new / { who = "change" }
  /BM_Caching\/cache_on\/real_time/ {
    lo = $7; hi = $8; gsub(/[][]/, "", lo); gsub(/[][]/, "", hi)
    printf "ratio connected_write_%s %.3f\n", who, 1 / $2
    printf "  connected_write_%s median within [%.3f %.3f]\n", who, 1 / hi, 1 / lo
  }'
