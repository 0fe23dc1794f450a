#!/usr/bin/env bash
# The connected write path of a build against an earlier one (say main's
# before a change), as "ratio connected_write_change X": the median over the
# rounds of the new build's throughput over the base build's for a connected
# 1,000-value SendSinglePoint with caching on (values_bench's
# BM_Caching/cache_on; 1.0 is unchanged, below 1 slower). Beside it
# "ratio connected_write_noise Y", the base build against itself in the same
# rounds: the noise the first figure must be read against.
#
#   bench/write_path_change.sh BASE_VALUES_BENCH NEW_VALUES_BENCH [ROUNDS]
#
# The two programs run in turn, round after round (bench/paired_compare.sh).
set -euo pipefail
base=$1 new=$2 rounds=${3:-10}
here=$(dirname "$0")
result=$("$here/paired_compare.sh" "$rounds" 'BM_Caching/cache_on/' \
  base="$base" again="$base" new="$new")
echo "$result"
# paired_compare gives time ratios (other / base); throughput is the inverse.
echo "$result" | awk '
  /^again / { who = "noise" } /^new / { who = "change" }
  /BM_Caching\/cache_on\/real_time/ { printf "ratio connected_write_%s %.3f\n", who, 1 / $2 }'
