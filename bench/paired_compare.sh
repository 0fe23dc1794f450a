#!/usr/bin/env bash
# Compares two or more builds of a Google Benchmark program on a noisy
# machine: the programs run in turn, round after round, so that each round's
# runs see the same machine, and the figure is the median over the rounds of
# each round's time ratio against the first program. The order of the
# programs turns by one every round, so none always runs first (on a warm
# or a cold machine, right after another's files or sockets).
#
#   bench/paired_compare.sh ROUNDS FILTER base=PATH other=PATH...
#   bench/paired_compare.sh 10 'BM_Library' \
#       before=/tmp/before/bench/values_bench after=build/normal/bench/values_bench
#
# Prints, per benchmark, "median [lower quartile, upper quartile]" of
# (other's time / base's time); below 1 is faster. Behind it, "median within
# [a b]": where 90% of the medians of the rounds resampled with replacement
# fall, which says how far the median itself can be trusted; two builds that
# cannot be told apart have 1 inside it. The time is the real time;
# FIELD=cpu_time compares the benchmark thread's processor time instead,
# which a descheduled writer does not inflate.
set -euo pipefail
rounds=$1 filter=$2
shift 2
programs=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in $(seq "$rounds"); do
  for i in $(seq 0 $((${#programs[@]} - 1))); do
    named=${programs[$(((i + round) % ${#programs[@]}))]}
    "${named#*=}" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_min_time=0.2 --benchmark_out="$out/${named%%=*}.$round.json" \
      --benchmark_out_format=json >/dev/null 2>&1
  done
done
python3 - "$out" "$rounds" "$@" <<'PY'
import collections, json, os, random, statistics, sys
field = os.environ.get("FIELD", "real_time")
out, rounds, names = sys.argv[1], int(sys.argv[2]), [a.split("=")[0] for a in sys.argv[3:]]
def load(name, r):
    times = collections.defaultdict(list)
    for b in json.load(open(f"{out}/{name}.{r}.json"))["benchmarks"]:
        if b.get("run_type") == "iteration":
            times[b["run_name"]].append(b[field])
    return {k: statistics.median(v) for k, v in times.items()}
def median_interval(v):
    # The rounds resampled with replacement (fixed seed: the same rounds give
    # the same interval).
    rng = random.Random(1)
    medians = sorted(statistics.median(rng.choices(v, k=len(v))) for _ in range(2000))
    return medians[len(medians) // 20], medians[len(medians) - 1 - len(medians) // 20]
base = names[0]
for name in names[1:]:
    ratios = collections.defaultdict(list)
    for r in range(1, rounds + 1):
        a, b = load(base, r), load(name, r)
        for k in a:
            if k in b:
                ratios[k].append(b[k] / a[k])
    print(f"{name} {field} / {base} {field}, median [quartiles] of {rounds} rounds:")
    for k in sorted(ratios):
        v = sorted(ratios[k])
        q = statistics.quantiles(v, n=4) if len(v) > 1 else [v[0]] * 3
        lo, hi = median_interval(v)
        print(f"  {k:44} {statistics.median(v):.3f} [{q[0]:.3f} {q[2]:.3f}]"
              f" median within [{lo:.3f} {hi:.3f}]")
PY
