#!/bin/bash
# SPDX-License-Identifier: MIT
# translit_required.sh <source dir>: a build of the project that cannot make velmora-cli's
# table of Windows-1252 forms (here: ICU hidden from it) stops at configure time and says
# how to get the table, instead of building a velmora-cli that writes ? for every character
# Windows-1252 lacks; with -DVELMORA_CLI_TRANSLIT=OFF it goes on, with a warning.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
configure() { cmake -S "$source" -B "$work/$1" -G Ninja -DVELMORA_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON "${@:2}" 2>&1; }

out=$(configure stop)
status=$?
message=$(echo "$out" | tr '\n' ' ' | tr -s ' ')
[ "$status" -ne 0 ] || fail "configuring without ICU succeeded"
for words in "cannot be built: no ICU to ask: install libicu-dev" "-DVELMORA_CLI_TRANSLIT=OFF"; do
    echo "$message" | grep -qF -- "$words" || fail "the message lacks '$words': $message"
done
out=$(configure without -DVELMORA_CLI_TRANSLIT=OFF)
status=$?
[ "$status" -eq 0 ] || fail "-DVELMORA_CLI_TRANSLIT=OFF did not let the build go on: $(echo "$out" | tail -n 5)"
echo "$out" | tr '\n' ' ' | tr -s ' ' | grep -qF "writes ? for every character" || fail "no warning without the table"
[ "$failures" -eq 0 ] && echo "PASS: without the table the build stops and says how to get it"
[ "$failures" -eq 0 ]
