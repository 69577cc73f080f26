#!/usr/bin/env bash
# Runs every benchmark program of the build once, briefly: each benchmark for a minimal time
# without warm-up; those that keep a time, an iteration count or a length of play of their own
# take their short one (BEXAL_BENCH_SHORT, bench/support/ShortRun.h). The figures mean nothing;
# the run fails when a program exits non-zero (a crash at exit too) or a benchmark reports an
# error, so that a broken benchmark is seen at once. Then each benchmark of a program that keeps a
# fixture to its exit (benchmarks-alone.txt, KEEPS_STATE in the benchmark's CMakeLists) runs alone
# as well, the program ending right after it: what that benchmark leaves to the exit is destroyed
# there only then, since in a whole run the other benchmarks make and close theirs around it. A
# program without such a fixture leaves nothing to its exit that the whole run does not. Each
# program's output is in <build>/bench-smoke/<program>.log and .json, each lone run's in
# <program>.alone.log.
#   BEXAL_BUILD_DIR  the build folder (default build); its benchmarks.txt lists the programs
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BEXAL_BUILD_DIR:-build}
./scripts/build.sh benchmarks
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy BEXAL_BENCH_SHORT=1
out=$PWD/$build_dir/bench-smoke
bin=$PWD/$build_dir/bin
rm -rf "$out" && mkdir -p "$out"
TIMEFORMAT='%R s wall, %U s user, %S s system'
failed=()
while read -r program; do
  [[ -n $program ]] || continue
  echo "== $program"
  status=0
  # Run in the output folder, where a program that works in the folder it is started in leaves
  # its engine log.
  { time (cd "$out" && "$bin/$program" --benchmark_min_time=0.01 --benchmark_min_warmup_time=0 \
      --benchmark_out="$out/$program.json" --benchmark_out_format=json > "$out/$program.log" 2>&1); } 2>&1 ||
    status=$?
  if (( status != 0 )); then
    tail -n 20 "$out/$program.log"
    echo "$program exited with status $status"
    failed+=("$program")
  elif grep -q '"error_occurred": true' "$out/$program.json"; then
    grep -A1 '"error_occurred": true' "$out/$program.json" | grep error_message || true
    echo "$program: a benchmark reported an error"
    failed+=("$program")
  fi
  grep -qxF "$program" "$build_dir/benchmarks-alone.txt" || continue
  # Each benchmark (its arguments together) alone; the names as the program lists them.
  families=$(cd "$out" && "$bin/$program" --benchmark_list_tests 2> /dev/null < /dev/null | sed 's|/.*||' | sort -u) || true
  for family in $families; do
    pattern=$(printf '%s' "$family" | sed 's/[][\.^$*+?(){}|]/\\&/g')
    status=0
    (cd "$out" && "$bin/$program" --benchmark_filter="^$pattern(/|\$)" --benchmark_min_time=0.01 \
        --benchmark_min_warmup_time=0 >> "$out/$program.alone.log" 2>&1 < /dev/null) || status=$?
    if (( status != 0 )); then
      tail -n 20 "$out/$program.alone.log"
      echo "$program exited with status $status when $family ran alone"
      failed+=("$program:$family")
    fi
  done
done < "$build_dir/benchmarks.txt"
if (( ${#failed[@]} > 0 )); then
  echo "Broken benchmark programs: ${failed[*]}"
  exit 1
fi
echo "Every benchmark program ran."
