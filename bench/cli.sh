#!/bin/sh
# SPDX-License-Identifier: MIT
# The command line's own cost, beside the module's. Instructions per input byte counted by
# callgrind for the whole velmora-cli process (its reading, conversion, warnings, host
# callbacks and formatting, and the module it loads), for the readable view and for --json,
# over the benchmark corpus in UTF-8 with the output thrown away; the module alone with the
# null host over the same text, as bench/instructions.sh counts it; and the time and peak
# memory of both forms for 1 MB and 16 MB of that text. The corpus has warnings of its own
# (TABs the module leaves out, "…" and "—" that code page 437 cannot show), so every run
# says, and with --json prints, some tens of thousands of them.
#
#   bench/cli.sh [BUILD_DIR]     (default build-bench, as bench/run.sh builds it)
set -eu
cd "$(dirname "$0")/.."
build=${1:-${VELMORA_BENCH_BUILD:-build-bench}}
bench="$build/bin/velmora_bench"
cli="$build/bin/velmora-cli"
. bench/common.sh
bench_setup "velmora_bench and velmora_cli" "$bench" "$cli"
iconv -f WINDOWS-1252 -t UTF-8 "$work/corpus" >"$work/corpus.txt"

# The module's own count, for the ratio, as bench/instructions.sh takes it.
# shellcheck disable=SC2086
valgrind --tool=callgrind --collect-atstart=no $module_toggles --callgrind-out-file="$work/module.out" \
  "$bench" --corpus "$work/corpus" --profile null-sentence --reps 1 >/dev/null 2>&1
module=$(awk -v i="$(total "$work/module.out")" -v b="$(wc -c <"$work/corpus")" 'BEGIN { printf "%.1f", i / b }')

bytes=$(wc -c <"$work/corpus.txt")
echo "velmora-cli over the corpus in UTF-8 ($bytes bytes), the whole process counted by callgrind"
printf '%-22s %14s %10s %8s\n' form instructions "per byte" "module x"
printf '%-22s %14s %10s %8s\n' "module, null host" - "$module" 1.0
for form in readable json; do
  flag=""
  [ "$form" = json ] && flag=--json
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file="$work/cli.$form" "$cli" $flag "$work/corpus.txt" \
    >/dev/null 2>"$work/err.$form" || { cat "$work/err.$form" >&2; exit 1; }
  instructions=$(total "$work/cli.$form")
  printf '%-22s %14s %10s %8s\n' "velmora-cli $form" "$instructions" \
    "$(awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%.1f", i / b }')" \
    "$(awk -v i="$instructions" -v b="$bytes" -v m="$module" 'BEGIN { printf "%.2f", i / b / m }')"
done
echo "target: at most 3 times the module's own per byte for both forms"

# 1 and 16 MB: the corpus repeated, cut at a character's end.
for megabytes in 1 16; do
  size=$((megabytes * 1000000))
  : >"$work/text.$megabytes"
  while [ "$(wc -c <"$work/text.$megabytes")" -lt "$size" ]; do cat "$work/corpus.txt" >>"$work/text.$megabytes"; done
  # iconv -c leaves out the character the cut split, and says so: that is the point.
  head -c "$size" "$work/text.$megabytes" | iconv -f UTF-8 -t UTF-8 -c >"$work/cut" 2>/dev/null || true
  mv "$work/cut" "$work/text.$megabytes"
done
echo
echo "time and peak memory (best of 3, output to /dev/null)"
printf '%-22s %8s %10s %14s %10s\n' form MB seconds "peak RSS KiB" warnings
for form in readable json; do
  flag=""
  [ "$form" = json ] && flag=--json
  for megabytes in 1 16; do
    best=""
    for rep in 1 2 3; do
      # shellcheck disable=SC2086
      /usr/bin/time -f '%e %M' -o "$work/time" "$cli" $flag "$work/text.$megabytes" >/dev/null 2>"$work/err"
      read -r seconds rss <"$work/time"
      if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; peak=$rss; fi
    done
    said=$(grep -c 'warning:' "$work/err" || true)
    more=$(sed -n 's/.*\.\.\. and \([0-9]*\) more$/\1/p' "$work/err" | head -n 1)
    printf '%-22s %8s %10s %14s %10s\n' "velmora-cli $form" "$megabytes" "$best" "$peak" "$((said + ${more:-0}))"
  done
done
