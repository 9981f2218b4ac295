#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer in their own tree, replays the saved reproducers, and runs each target for the
# given number of seconds (default 30, so about a minute in all):
#
#   fuzz/run.sh [SECONDS]                 what the project's test command runs
#   fuzz/run.sh 3600                      a long run: an hour per target
#   FUZZ_JOBS=4 fuzz/run.sh 3600          the same with 4 fuzzing processes per target
#   FUZZ_TARGETS=api fuzz/run.sh 600      one target only (api, lexicon)
#
# The tree is build-fuzz (VELMORA_FUZZ_BUILD overrides it). The growing corpora live in
# <tree>/corpus/<target> and start from fuzz/corpus/<target>; crashes are written to
# <tree>/artifacts/. fuzz/regressions/<target>/ holds inputs that once failed or ran slow:
# each is replayed first and must pass, or the script fails. fuzz/regressions/open/ holds
# reproducers of behaviour the targets do not fail on (see fuzz/regressions/README.md).
# A reproducer is replayed by hand with:  [FUZZ_TRACE=1] <tree>/bin/velmora_fuzz_<target> FILE
set -eu
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
build=${VELMORA_FUZZ_BUILD:-build-fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
targets=${FUZZ_TARGETS:-api lexicon}
jobs=${FUZZ_JOBS:-1}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
sanitizers="-fsanitize=address,undefined"
# The instrumented table builder runs during the build; its exit must not depend on leaks.
export ASAN_OPTIONS="detect_leaks=0"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DVELMORA_TESTS=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
      -DCMAKE_PROJECT_velmora_INCLUDE="$PWD/fuzz/attach.cmake" >/dev/null
cmake --build "$build" --target velmora_fuzzers -j "${JOBS:-2}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
mkdir -p "$build/artifacts"
for target in $targets; do
  binary="$build/bin/velmora_fuzz_$target"
  for file in "fuzz/regressions/$target"/*; do
    [ -f "$file" ] || continue
    if "$binary" -timeout=10 "$file" >"$build/artifacts/replay.log" 2>&1; then
      echo "replay $file: passes"
    else
      echo "replay $file: FAILS (log in $build/artifacts/replay.log)"
      status=1
    fi
  done

  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  dict=""
  [ -f "fuzz/$target.dict" ] && dict="-dict=$root/fuzz/$target.dict"
  seeds=""
  [ -d "fuzz/corpus/$target" ] && seeds="$root/fuzz/corpus/$target"
  echo "fuzzing $target for $seconds s"
  parallel=""
  # With -jobs, libFuzzer writes each job's output to fuzz-<n>.log in the working
  # directory, so it runs in the artifacts directory, not in the checkout.
  [ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
  if ! (cd "$build/artifacts" && "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
       $parallel -print_final_stats=1 $dict \
       -artifact_prefix="$build/artifacts/$target-" "$corpus" $seeds \
       >"$build/artifacts/$target.log" 2>&1); then
    echo "fuzzing $target: FOUND A FAILURE; see $build/artifacts/$target.log and $build/artifacts/$target-*"
    grep -E "INVARIANT BROKEN|ERROR: AddressSanitizer|runtime error|SUMMARY" "$build/artifacts/$target.log" | head -5 || true
    status=1
  else
    grep -E "^stat::(number_of_executed_units|new_units_added|peak_rss_mb)" "$build/artifacts/$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status
