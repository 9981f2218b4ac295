#!/bin/bash
# SPDX-License-Identifier: MIT
# python_package.sh <source dir> <library> <velmora-cli> <version> <python>...
#
# For each Python: installs the package with `pip install --no-build-isolation` from
# <source dir>/python into a scratch directory, offline, and runs its tests against
# <library>; then installs wheels with a library bundled, the given one and (with the first
# Python) one the backend builds from the source tree, and checks that each runs with no
# VELMORA_LIBRARY and no LD_LIBRARY_PATH, finding the library beside itself.
set -u
source=$1
library=$2
cli=$3
version=$4
shift 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Nothing from the network, and no cache or user site outside the scratch directory.
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1 PYTHONNOUSERSITE=1
unset PYTHONPATH LD_LIBRARY_PATH VELMORA_LIBRARY

n=0
for python in "$@"; do
    n=$((n + 1))
    site=$work/site$n
    if ! "$python" -m pip install --no-build-isolation --target "$site" "$source/python" >"$work/pip$n.log" 2>&1; then
        cat "$work/pip$n.log"
        fail "$python: pip install --no-build-isolation ./python"
        continue
    fi
    (cd "$work" && PYTHONPATH=$site VELMORA_LIBRARY=$library VELMORA_CLI=$cli VELMORA_EXPECTED_VERSION=$version \
        "$python" -m unittest discover -s "$source/python/tests" -v) >"$work/tests$n.log" 2>&1 ||
        { cat "$work/tests$n.log"; fail "$python: the package's tests"; }
    tail -n 3 "$work/tests$n.log"

    kinds="given"
    [ "$n" -eq 1 ] && kinds="given built"
    for kind in $kinds; do
        bundled=$work/$kind$n
        if [ "$kind" = given ]; then
            VELMORA_WHEEL_LIBRARY=$library "$python" -m pip install --no-build-isolation --target "$bundled" \
                "$source/python" >"$work/pip-$kind$n.log" 2>&1
        else
            "$python" -m pip install --no-build-isolation --config-settings library=build --target "$bundled" \
                "$source/python" >"$work/pip-$kind$n.log" 2>&1
        fi || { cat "$work/pip-$kind$n.log"; fail "$python: pip install with the $kind library bundled"; continue; }
        out=$(cd "$work" && PYTHONPATH=$bundled "$python" -c '
import os, velmora
module = velmora.Module()
print(os.path.dirname(module._lib._name) == os.path.dirname(velmora.__file__), module.sentences("Hola. Adiós."))' 2>&1)
        [ "$out" = "True ['Hola.', 'Adiós.']" ] || fail "$python: the wheel with the $kind library bundled: $out"
    done
done

[ "$failures" -eq 0 ] && echo "PASS: the package installs offline and its tests pass with $*"
[ "$failures" -eq 0 ]
