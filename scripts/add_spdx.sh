#!/bin/sh
# add_spdx.sh [--check] [<tree>]: gives every source file of the tree (C and C++ sources
# and headers, the flex rules, CMake, shell and Python, and the templates the build fills
# from them) the line "SPDX-License-Identifier: MIT" in its first lines, written in the
# file's own comment syntax, after a "#!" line where there is one. With --check it changes
# nothing, names every file that lacks the line and fails if any does (scripts/check_spdx.sh
# and a ctest run it so). The files are git's when the tree is a checkout, else all but
# build/.
set -eu
check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
tree=${1:-$(dirname "$0")/..}
cd "$tree"

tag="SPDX-License-Identifier: MIT"
# How many opening lines may come before the line: a "#!" line, an encoding line.
within=5

# comment_for <file>: the line to add, or nothing for a file that is not a source file.
comment_for() {
    case "${1##*/}" in
        *.c | *.h | *.l) echo "/* $tag */" ;;
        *.cpp | *.cc | *.hpp | *.rc.in) echo "// $tag" ;;
        CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.sh.in | *.py | *.pc.in | *.toml)
            echo "# $tag" ;;
        *.*) ;;
        *)
            # A program without an extension: a shell or Python script by its "#!" line.
            case "$(head -n 1 "$1" 2>/dev/null)" in
                '#!'*sh* | '#!'*python*) echo "# $tag" ;;
            esac ;;
    esac
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list() { git ls-files; }
else
    list() { find . -path ./build -prune -o -type f -print | sed 's|^\./||'; }
fi

lacking=$(mktemp)
trap 'rm -f "$lacking"' EXIT
list | while IFS= read -r file; do
    [ -f "$file" ] || continue
    line=$(comment_for "$file")
    [ -n "$line" ] || continue
    head -n "$within" "$file" | grep -q "$tag" && continue
    if [ "$check" -eq 1 ]; then
        echo "no \"$tag\" in the first $within lines of $file"
        echo "$file" >>"$lacking"
        continue
    fi
    # After a "#!" line, else first; the file keeps its mode.
    if head -n 1 "$file" | grep -q '^#!'; then
        { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { echo "$line"; cat "$file"; } >"$file.spdx"
    fi
    cat "$file.spdx" >"$file"
    rm -f "$file.spdx"
    echo "added to $file"
done
missing=$(wc -l <"$lacking")
if [ "$check" -eq 1 ]; then
    [ "$missing" -eq 0 ] && echo "every source file carries \"$tag\""
    [ "$missing" -eq 0 ]
fi
