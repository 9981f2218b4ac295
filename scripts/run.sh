#!/bin/sh
# Builds the library and the command-line host, and shows what the module makes of the
# bundled Spanish sample (or of the file given, with any further options).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh native
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec build/linux-release/bin/velmora-cli "$@"
