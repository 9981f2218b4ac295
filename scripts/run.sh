#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the library and the command-line host, and shows what the module makes of the
# bundled Spanish sample (or of the file given, with any further options).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh native
# The build is quiet when it works; when it fails, its own output says why.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset linux-release && cmake --build --preset linux-release -j "$(nproc 2>/dev/null || echo 2)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (above)" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
# Without arguments, the sample: whether standard input is a terminal or not (a pipe, an
# editor's or a CI's empty input), this command shows what the module does.
if [ "$#" -eq 0 ]; then
  exec build/linux-release/bin/velmora-cli --sample
fi
exec build/linux-release/bin/velmora-cli "$@"
