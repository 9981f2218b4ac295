#!/bin/sh
# SPDX-License-Identifier: MIT
# Sets up a fresh Debian 12 machine if needed, then builds and runs every test: natively
# with AddressSanitizer and UndefinedBehaviorSanitizer, natively optimised, the fuzzers,
# and the real VELMORA.DLL with its tests under Wine. The last line sums up everything that
# ran, or names the step that failed.
set -eu
cd "$(dirname "$0")/.."

summary=""
step="set-up"
log=$(mktemp)
finish() {
  status=$?
  rm -f "$log"
  if [ "$status" -eq 0 ]; then
    echo "test.sh: everything passed:${summary%;}"
  else
    echo "test.sh: FAILED in $step (exit status $status); before it:${summary:- nothing;}"
  fi
}
trap finish EXIT

# ctest_preset <preset>: its tests, and ctest's own count of them for the summary.
ctest_preset() {
  step="the tests of $1"
  ctest --preset "$1" >"$log" 2>&1 || { cat "$log"; exit 1; }
  cat "$log"
  counted=$(sed -n 's/^\([0-9]*% tests passed.*\)$/\1/p' "$log")
  skipped=$(grep -cE 'Test +#[0-9]+: .*Skipped' "$log" || true)
  [ "$skipped" -gt 0 ] && counted="$counted, $skipped skipped"
  summary="$summary $1: $counted;"
}

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in linux-asan linux-release; do
  step="the $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest_preset "$preset"
done

# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer over the exported API and
# the lexicon look-ups: the saved reproducers first, then about 30 s per target.
step="the fuzzers"
fuzz/run.sh 30 >"$log" 2>&1 || { cat "$log"; exit 1; }
cat "$log"
replays=$(grep -c ': passes$' "$log" || true)
summary="$summary fuzzers: $replays reproducers replayed, $(grep -c '^fuzzing .* for ' "$log" || true) targets fuzzed 30 s each;"

step="the win32-release build"
cmake --preset win32-release -DVELMORA_NATIVE_BUILD_DIR="$PWD/build/linux-release"
cmake --build --preset win32-release -j "$jobs"
ctest_preset win32-release
