#!/bin/bash
# SPDX-License-Identifier: MIT
# release_script.sh <source dir>: scripts/release.sh on a copy of the files it reads passes,
# fails for each way the versions can disagree, and with --tag makes the tag in a fresh
# repository only when the Unreleased section is empty and the tree clean.
set -u
source=$1
# The repositories below are the test's own; their commits and tags need a name.
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid GIT_COMMITTER_NAME=test \
    GIT_COMMITTER_EMAIL=test@example.invalid
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
files="CMakeLists.txt include/velmora.h CHANGELOG.md python/velmora/__init__.py scripts/release.sh"
version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")

# fresh <dir>: a copy of the files.
fresh() {
    local each
    rm -rf "$1"
    for each in $files; do mkdir -p "$1/$(dirname "$each")" && cp "$source/$each" "$1/$each"; done
}
fresh "$work/same"
sh "$work/same/scripts/release.sh" >/dev/null 2>&1 || fail "the copy of the tree does not pass: $(sh "$work/same/scripts/release.sh" 2>&1)"

# file | sed expression | what is wrong
while IFS='|' read -r file edit why; do
    fresh "$work/case"
    sed -i "$edit" "$work/case/$file"
    cmp -s "$work/case/$file" "$source/$file" && { fail "the case '$why' changes nothing"; continue; }
    sh "$work/case/scripts/release.sh" >/dev/null 2>&1 && fail "passes with $why"
done <<CASES
CMakeLists.txt|s/^project(velmora VERSION [0-9.]*/project(velmora VERSION 9.9.9/|another version in CMakeLists.txt
include/velmora.h|s/^#define VM_VERSION_PATCH .*/#define VM_VERSION_PATCH 99/|another patch number in the header
include/velmora.h|s/^#define VM_VERSION_STRING .*/#define VM_VERSION_STRING "9.9.9"/|another version string in the header
python/velmora/__init__.py|s/^__version__ = .*/__version__ = "0.0.1"/|another Python version
CHANGELOG.md|s/^## \[$version\]/## [9.9.9]/|another newest release in the changelog
CHANGELOG.md|s/^## \[$version\] - .*/## [$version]/|an undated release
CHANGELOG.md|s/^## \[$version\] - .*/## [$version] - 2027-13-45/|a date that is none
CHANGELOG.md|s/^## \[Unreleased\]/## Next/|no Unreleased section
CHANGELOG.md|0,/^### Added/s//### New/|a section kind of its own
CASES

# --tag in a repository of its own.
fresh "$work/repo"
(
    cd "$work/repo" && git init -q && git add -A &&
        git commit -qm release
) || fail "git init"
sed -i 's/^## \[Unreleased\]$/## [Unreleased]\n\n### Added\n\n- something new/' "$work/repo/CHANGELOG.md"
(cd "$work/repo" && git commit -qam "unreleased entry")
(cd "$work/repo" && sh scripts/release.sh --tag >/dev/null 2>&1) && fail "--tag tags with entries under Unreleased"
(cd "$work/repo" && git reset -q --hard HEAD~1)
echo "uncommitted" >>"$work/repo/CHANGELOG.md"
(cd "$work/repo" && sh scripts/release.sh --tag >/dev/null 2>&1) && fail "--tag tags an uncommitted tree"
(cd "$work/repo" && git checkout -q CHANGELOG.md)
(cd "$work/repo" && sh scripts/release.sh --tag >/dev/null 2>&1) ||
    fail "--tag fails on a clean tree: $(cd "$work/repo" && sh scripts/release.sh --tag 2>&1)"
[ "$(cd "$work/repo" && git rev-parse "v$version^{commit}" 2>/dev/null)" = "$(cd "$work/repo" && git rev-parse HEAD)" ] ||
    fail "no tag v$version on HEAD"
# A tag whose tree says another version is refused.
(cd "$work/repo" && git tag -d "v$version" >/dev/null && sed -i "s/^project(velmora VERSION [0-9.]*/project(velmora VERSION 0.0.1/" CMakeLists.txt &&
    git commit -qam old && git tag "v$version" && git reset -q --hard HEAD~1)
(cd "$work/repo" && sh scripts/release.sh >/dev/null 2>&1) && fail "passes with a tag v$version that holds another version"

[ "$failures" -eq 0 ] && echo "PASS: release.sh accepts the tree and refuses every disagreement"
[ "$failures" -eq 0 ]
