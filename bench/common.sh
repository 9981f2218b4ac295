# SPDX-License-Identifier: MIT
# Sourced by bench/instructions.sh and bench/cli.sh, which count with callgrind over the
# same saved corpus and the same entry points.

# bench_setup TARGETS VELMORA_BENCH [PROGRAM...]: stops unless every program is built and
# valgrind is there; then a scratch directory $work, gone on exit, with the corpus
# velmora_bench assembles saved in $work/corpus.
bench_setup() {
  targets=$1
  shift
  corpus_maker=$1
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "no $program: build $targets first (bench/run.sh does)" >&2
      exit 2
    fi
  done
  if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (scripts/setup.sh installs it)" >&2
    exit 2
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$corpus_maker" --save-corpus "$work/corpus" --profile null-sentence --reps 1 >/dev/null
}

# The module's own count: collection only inside the exports, off inside the host's callbacks.
# shellcheck disable=SC2034  # used by the scripts that source this one
module_toggles="--toggle-collect=stdOpen --toggle-collect=stdCommand --toggle-collect=stdGetMessage
  --toggle-collect=stdClose --toggle-collect=BenchHost::input* --toggle-collect=BenchHost::null*"

# The event total of a callgrind output file.
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$1" | head -n 1; }
