#!/bin/bash
# SPDX-License-Identifier: MIT
# compare_with_native.sh <wine-run> <velmora-cli.exe> <corpus dir> [native build dir]
#
# The Windows velmora-cli with VELMORA.DLL under Wine must print, with --json, exactly the
# bytes that the native velmora-cli prints with libvelmora.so: on the bundled sample and
# on every text of the corpus, in every read mode and with all tags let through. Files
# named *.cp1252.txt are read as Windows-1252, the others as UTF-8; palabras.tsv is the
# word look-up for consulta.txt. Exits 77 (skipped) when no native build dir is given.
set -u
wine_run=$1
windows_cli=$2
corpus=$3
native_dir=${4:-}

if [ -z "$native_dir" ]; then
    echo "skipped: no native build to compare with. Configure this tree with"
    echo "  -DVELMORA_NATIVE_BUILD_DIR=<native build dir> (scripts/test.sh does)."
    exit 77
fi
native_cli=$native_dir/bin/velmora-cli
if [ ! -x "$native_cli" ]; then
    echo "FAIL: no $native_cli; build the native tree $native_dir first"
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0
failures=0

# compare <label> [args...]: both programs with --json and the same arguments.
compare() {
    label=$1
    shift
    "$native_cli" --json "$@" >"$work/native" 2>"$work/native.err"
    native_status=$?
    "$wine_run" "$windows_cli" --json "$@" >"$work/windows" 2>"$work/windows.err"
    windows_status=$?
    compared=$((compared + 1))
    if [ "$native_status" -ne "$windows_status" ]; then
        echo "FAIL $label: exit status $native_status natively, $windows_status under Wine"
        sed 's/^/  native: /' "$work/native.err" | head -n 5
        sed 's/^/  wine:   /' "$work/windows.err" | head -n 5
        failures=$((failures + 1))
    elif ! cmp -s "$work/native" "$work/windows"; then
        echo "FAIL $label: the JSON output differs ($(wc -l <"$work/native") lines natively, $(wc -l <"$work/windows") under Wine)"
        diff "$work/native" "$work/windows" | head -n 10 | cut -c 1-300
        failures=$((failures + 1))
    elif [ "$native_status" -ne 0 ]; then
        echo "FAIL $label: both runs failed with exit status $native_status"
        sed 's/^/  /' "$work/native.err" | head -n 5
        failures=$((failures + 1))
    else
        echo "same $label ($(wc -l <"$work/native") messages)"
    fi
}

compare "sample" --sample
compare "sample, word read mode" --sample --read-mode word
compare "sample, paused input" --sample --mask 0xFFFF --pause --read-size 5
for text in "$corpus"/*.txt; do
    name=$(basename "$text")
    encoding=utf-8
    case "$name" in *.cp1252.txt) encoding=windows-1252 ;; esac
    for mode in sentence word spell terminator; do
        compare "$name, $mode read mode" --encoding "$encoding" --read-mode "$mode" --mask 0xFFFF "$text"
    done
    compare "$name, default settings, host buffers" --encoding "$encoding" --host-buffers "$text"
done
compare "consulta.txt with palabras.tsv" --lookup "$corpus/palabras.tsv" --mask 0xFFFF "$corpus/consulta.txt"

echo "$compared comparisons, $failures failed"
[ "$failures" -eq 0 ]
