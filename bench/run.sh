#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the benchmarks optimised (RelWithDebInfo, as the linux-release preset) in their own
# tree and runs them: velmora_bench (throughput, limits, ICU, linearity, memory) and then
# velmora_long_inputs (long and hostile texts), then bench/instructions.sh (the module's
# instructions per byte under callgrind, about a minute; not with --quick), bench/cli.sh
# (velmora-cli's, and its time for 1 and 16 MB; about a minute) and bench/bridge.sh (how
# SSML out and the page grow with the text; not with --quick either).
#
#   bench/run.sh              full sizes (1 and 16 MB; 5 and 50 MB for the long inputs)
#   bench/run.sh --quick      every size smaller, one repetition: a look in a minute
#   bench/run.sh --bench-only | --long-only  [--quick]
#
# The build tree is build-bench (VELMORA_BENCH_BUILD overrides it); JOBS sets the build's
# parallelism (default 2).
set -eu
cd "$(dirname "$0")/.."
build=${VELMORA_BENCH_BUILD:-build-bench}
quick=""
which="both"
for arg in "$@"; do
  case "$arg" in
    --quick) quick="--quick" ;;
    --bench-only) which="bench" ;;
    --long-only) which="long" ;;
    *) echo "usage: bench/run.sh [--quick] [--bench-only | --long-only]" >&2; exit 2 ;;
  esac
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF \
      -DCMAKE_PROJECT_velmora_INCLUDE="$PWD/bench/attach.cmake" >/dev/null
cmake --build "$build" --target velmora_bench velmora_long_inputs velmora_cli -j "${JOBS:-2}"

if [ "$which" != long ]; then "$build/bin/velmora_bench" $quick; echo; fi
if [ "$which" != bench ]; then "$build/bin/velmora_long_inputs" $quick; fi
if [ "$which" != long ] && [ -z "$quick" ]; then
  echo; bench/instructions.sh "$build"
  echo; bench/cli.sh "$build"
  echo; bench/bridge.sh "$build/bin/velmora-cli"
fi
