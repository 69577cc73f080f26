#!/usr/bin/env bash
# Runs every benchmark program of the build once, briefly: each benchmark for a minimal time
# without warm-up; those that keep a time, an iteration count or a length of play of their own
# take their short one (BEXAL_BENCH_SHORT, bench/support/ShortRun.h). The figures mean nothing;
# the run fails when a program exits non-zero (a crash at exit too) or a benchmark reports an
# error, so that a broken benchmark is seen at once. Then each benchmark of a program that keeps a
# fixture to its exit (benchmarks-alone.txt, KEEPS_STATE in the benchmark's CMakeLists) runs alone
# as well, the program ending right after it: what that benchmark leaves to the exit is destroyed
# there only then, since in a whole run the other benchmarks make and close theirs around it. A
# program without such a fixture leaves nothing to its exit that the whole run does not. The
# programs run side by side, one a core (most are one process of one thread, and the figures
# mean nothing here), each in a working folder of its own, <build>/bench-smoke/<program>/, where
# a program that works in the folder it is started in leaves its engine log. Each program's output
# is in <build>/bench-smoke/<program>.log and .json, each lone run's in <program>.alone.log, and
# what the script says of it in <program>.out, shown whole when the program's runs end.
#   BEXAL_BUILD_DIR  the build folder (default build); its benchmarks.txt lists the programs
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BEXAL_BUILD_DIR:-build}
./scripts/build.sh benchmarks
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy BEXAL_BENCH_SHORT=1
out=$PWD/$build_dir/bench-smoke
bin=$PWD/$build_dir/bin
alone_list=$PWD/$build_dir/benchmarks-alone.txt
rm -rf "$out" && mkdir -p "$out"
TIMEFORMAT='%R s wall, %U s user, %S s system'

# One program: its whole run, then, when it keeps a fixture to its exit, each benchmark alone.
# Fails (after running them all) when any run failed, naming it in <program>.failed.
smoke_program() {
  local program=$1 work=$out/$1 status family families pattern broken=()
  mkdir -p "$work"
  echo "== $program"
  status=0
  { time (cd "$work" && "$bin/$program" --benchmark_min_time=0.01 --benchmark_min_warmup_time=0 \
      --benchmark_out="$out/$program.json" --benchmark_out_format=json > "$out/$program.log" 2>&1 < /dev/null); } 2>&1 ||
    status=$?
  if (( status != 0 )); then
    tail -n 20 "$out/$program.log"
    echo "$program exited with status $status"
    broken+=("$program")
  elif grep -q '"error_occurred": true' "$out/$program.json"; then
    grep -A1 '"error_occurred": true' "$out/$program.json" | grep error_message || true
    echo "$program: a benchmark reported an error"
    broken+=("$program")
  fi
  if grep -qxF "$program" "$alone_list"; then
    # Each benchmark (its arguments together) alone; the names as the program lists them.
    families=$(cd "$work" && "$bin/$program" --benchmark_list_tests 2> /dev/null < /dev/null | sed 's|/.*||' | sort -u) || true
    for family in $families; do
      pattern=$(printf '%s' "$family" | sed 's/[][\.^$*+?(){}|]/\\&/g')
      status=0
      (cd "$work" && "$bin/$program" --benchmark_filter="^$pattern(/|\$)" --benchmark_min_time=0.01 \
          --benchmark_min_warmup_time=0 >> "$out/$program.alone.log" 2>&1 < /dev/null) || status=$?
      if (( status != 0 )); then
        tail -n 20 "$out/$program.alone.log"
        echo "$program exited with status $status when $family ran alone"
        broken+=("$program:$family")
      fi
    done
  fi
  (( ${#broken[@]} == 0 )) || { printf '%s\n' "${broken[@]}" > "$out/$program.failed"; return 1; }
}

jobs=$(nproc)
declare -A running=()
finish_one() {
  local pid name status=0
  wait -n -p pid "${!running[@]}" || status=$?
  name=${running[$pid]}
  # Runs that ended otherwise than through their own checks count as broken too.
  if (( status != 0 )) && [[ ! -f $out/$name.failed ]]; then
    echo "$name" > "$out/$name.failed"
  fi
  cat "$out/$name.out"
  unset "running[$pid]"
}
while read -r program; do
  [[ -n $program ]] || continue
  (( ${#running[@]} < jobs )) || finish_one
  smoke_program "$program" > "$out/$program.out" 2>&1 < /dev/null &
  running[$!]=$program
done < "$build_dir/benchmarks.txt"
while (( ${#running[@]} > 0 )); do finish_one; done
failed=()
if compgen -G "$out/*.failed" > /dev/null; then
  mapfile -t failed < <(cat "$out"/*.failed)
fi
if (( ${#failed[@]} > 0 )); then
  echo "Broken benchmark programs: ${failed[*]}"
  exit 1
fi
echo "Every benchmark program ran."
