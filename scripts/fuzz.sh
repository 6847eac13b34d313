#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one over its seed corpus, one after the
# other, printing the CPU time and the executions of each. A broken invariant or a crash stops the
# script with the reproducing input saved in the work folder.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]    (default: 5 seconds each, every target)
#
#   RENDO_FUZZ_BUILD_DIR  build folder (default: build-fuzz)
#   RENDO_FUZZ_WORK_DIR   where new inputs and findings go (default: <build>/fuzz-work);
#                         the committed corpus is only read
#   RENDO_FUZZ_SKIP       targets left out when none are named (blank-separated)
#   RENDO_JOBS            parallel build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
build=${RENDO_FUZZ_BUILD_DIR:-build-fuzz}
work=${RENDO_FUZZ_WORK_DIR:-$build/fuzz-work}
jobs=${RENDO_JOBS:-$(nproc)}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Light optimisation and line tables: what libFuzzer runs fastest for the time it takes to build.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DCMAKE_C_FLAGS="-O1 -gline-tables-only" \
  -DRENDO_BUILD_FUZZ=ON -DRENDO_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" --target "${targets[@]}" -j "$jobs"
else
  cmake --build "$build" --target fuzz_targets -j "$jobs"
  for dir in fuzz/corpus/*/; do
    name=$(basename "$dir")
    [[ " ${RENDO_FUZZ_SKIP:-} " == *" $name "* ]] && continue
    [ -x "$build/fuzz/$name" ] && targets+=("$name")
  done
fi

# A leak check after every input that keeps memory (lazily filled tables) slows some targets a
# hundredfold; leaks are still checked when each target exits, and by the test suite.
export LC_ALL=C.UTF-8 TZ=UTC
printf '%-24s %10s %12s %8s\n' target cpu_s executions exec/s
for name in "${targets[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  log="$work/$name/log"
  start=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  status=0
  "$build/fuzz/$name" "$work/$name/corpus" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$work/$name/findings/" >"$log" 2>&1 || status=$?
  end=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  ticks=$(getconf CLK_TCK)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  cpu=$(awk -v a="$start" -v b="$end" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) / t }')
  rate=$(awk -v r="${runs:-0}" -v c="$cpu" 'BEGIN { printf "%d", (c > 0 ? r / c : 0) }')
  printf '%-24s %10s %12s %8s\n' "$name" "$cpu" "${runs:-?}" "$rate"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name failed (status $status); the input is in $work/$name/findings" >&2
    grep -E 'invariant broken|ERROR: |SUMMARY: |runtime error' "$log" | head -n 20 >&2 || true
    exit 1
  fi
done
