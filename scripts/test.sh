#!/bin/sh
# Sets up a fresh Debian 12 machine if needed, then builds and runs every test: natively
# with AddressSanitizer and UndefinedBehaviorSanitizer, natively optimised, and the real
# VELMORA.DLL with its tests under Wine.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in linux-asan linux-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done

# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer over the exported API and
# the lexicon look-ups: the saved reproducers first, then about 30 s per target.
fuzz/run.sh 30

cmake --preset win32-release -DVELMORA_NATIVE_BUILD_DIR="$PWD/build/linux-release"
cmake --build --preset win32-release -j "$jobs"
ctest --preset win32-release
