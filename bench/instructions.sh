#!/bin/sh
# SPDX-License-Identifier: MIT
# Instructions per input byte: the module's own work with the null host (a look-up that
# misses at once, free-list memory), counted by callgrind, beside ICU's sentence iteration
# per character over the same text, and over long words that pauses of the input cut. Counts do not move with the machine's load, unlike the
# times, which are given beside them (best of 3, without callgrind).
#
# Collection is on only inside the exported entry points, and toggled off again inside
# every host callback, so the count is the module's alone: its scanner, output stages,
# look-up variants, and the C library calls it makes itself; the host's memory, reads and
# look-ups are left out.
#
#   bench/instructions.sh [BUILD_DIR]     (default build-bench, as bench/run.sh builds it)
set -eu
cd "$(dirname "$0")/.."
build=${1:-${VELMORA_BENCH_BUILD:-build-bench}}
bench="$build/bin/velmora_bench"
. bench/common.sh
bench_setup velmora_bench "$bench"

count() {   # case, toggles
  out="$work/callgrind.$1"
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --collect-atstart=no $2 --callgrind-out-file="$out" \
    "$bench" --corpus "$work/corpus" --profile "$1" --reps 1 >"$work/log.$1" 2>&1
  bytes=$(sed -n 's/.*MB\/s.*, \([0-9]*\) bytes$/\1/p' "$work/log.$1")
  speed=$("$bench" --corpus "$work/corpus" --profile "$1" --reps 3 | sed -n 's/^[^:]*: \([0-9.]*\) MB\/s.*/\1/p')
  instructions=$(total "$out")
  printf '%-16s %14s %10s %12s %9s\n' "$1" "$instructions" "$bytes" \
    "$(awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%.1f", i / b }')" "$speed"
}

echo "instructions counted by callgrind, the module alone with the null host (ICU: its iteration alone)"
printf '%-16s %14s %10s %12s %9s\n' case instructions bytes "per byte" "MB/s"
for c in null-sentence null-word null-spell; do count "$c" "$module_toggles"; done
# One word cut by "no text for now" before every read (8 KiB reads at 1 and 4 MB, 1-byte
# reads at 100 KB), and the 1-byte reads without pauses: each must cost the same per byte
# at every size.
for c in null-pausedword null-pausedword4 null-bytepauses null-bytewise; do count "$c" "$module_toggles"; done
if "$bench" --corpus "$work/corpus" --profile icu --reps 1 >/dev/null 2>&1; then
  count icu "--toggle-collect=countIcuSentences*"
fi
