#!/bin/bash
# SPDX-License-Identifier: MIT
# spdx_script.sh <source dir>: scripts/add_spdx.sh writes the licence line in each kind of
# source file's own comment syntax (after a "#!" line), leaves other files alone, adds
# nothing twice, and scripts/check_spdx.sh fails, naming them, until every file has it.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tree=$work/tree
mkdir -p "$tree/src" "$tree/build"
printf 'int f(void);\n' >"$tree/src/a.c"
printf 'int g();\n' >"$tree/src/b.cpp"
printf '#pragma once\n' >"$tree/src/c.h"
printf '%%%%\n' >"$tree/src/d.l"
printf 'project(x)\n' >"$tree/CMakeLists.txt"
printf 'set(x 1)\n' >"$tree/src/e.cmake"
printf '#!/bin/sh\necho e\n' >"$tree/src/f.sh"
chmod +x "$tree/src/f.sh"
printf '#!/usr/bin/env python3\n"""doc"""\n' >"$tree/src/g.py"
printf '#!/bin/sh\nexit 0\n' >"$tree/src/h"
printf 'plain text\n' >"$tree/src/i.txt"
printf 'int generated;\n' >"$tree/build/j.cpp"
# file | its first lines after add_spdx.sh, \n between them
expected='src/a.c|/* SPDX-License-Identifier: MIT */\nint f(void);
src/b.cpp|// SPDX-License-Identifier: MIT\nint g();
src/c.h|/* SPDX-License-Identifier: MIT */\n#pragma once
src/d.l|/* SPDX-License-Identifier: MIT */\n%%
CMakeLists.txt|# SPDX-License-Identifier: MIT\nproject(x)
src/e.cmake|# SPDX-License-Identifier: MIT\nset(x 1)
src/f.sh|#!/bin/sh\n# SPDX-License-Identifier: MIT\necho e
src/g.py|#!/usr/bin/env python3\n# SPDX-License-Identifier: MIT\n"""doc"""
src/h|#!/bin/sh\n# SPDX-License-Identifier: MIT\nexit 0
src/i.txt|plain text
build/j.cpp|int generated;'

out=$(sh "$source/scripts/check_spdx.sh" "$tree" 2>&1) && fail "check_spdx.sh passes a tree without the lines"
[ "$(echo "$out" | grep -c '^no ')" -eq 9 ] || fail "check_spdx.sh should name the 9 source files: $out"
sh "$source/scripts/add_spdx.sh" "$tree" >/dev/null || fail "add_spdx.sh failed"
sh "$source/scripts/add_spdx.sh" "$tree" | grep . && fail "add_spdx.sh added a line twice"
while IFS='|' read -r file lines; do
    [ "$(cat "$tree/$file")" = "$(printf '%b' "$lines")" ] || fail "$file is now: $(cat "$tree/$file")"
done <<<"$expected"
[ -x "$tree/src/f.sh" ] || fail "src/f.sh is no longer executable"
out=$(sh "$source/scripts/check_spdx.sh" "$tree" 2>&1) || fail "check_spdx.sh after add_spdx.sh: $out"
[ "$failures" -eq 0 ] && echo "PASS: add_spdx.sh writes the line in each syntax and check_spdx.sh checks it"
[ "$failures" -eq 0 ]
