#!/bin/sh
# SPDX-License-Identifier: MIT
# release.sh [--tag]: checks that the version is the same everywhere it is stated, which
# ctest does on every run: project() in CMakeLists.txt, VM_VERSION_ in include/velmora.h,
# the newest dated release of CHANGELOG.md (in the usual form: "## [Unreleased]" first,
# then "## [x.y.z] - YYYY-MM-DD" newest first, changes under "### Added", "### Changed",
# "### Fixed" and the like), __version__ of the Python package, and, where the tag
# v<version> exists, the version at that tag.
#
# Making a release: move the Unreleased entries under a new "## [x.y.z] - <today>"
# heading, set the version in CMakeLists.txt, velmora.h and python/velmora/__init__.py,
# commit, run scripts/test.sh, then
#     scripts/release.sh --tag
# which checks all of the above, that the Unreleased section is empty and the tree has no
# uncommitted change, and makes the annotated tag v<version> on HEAD. Push it with
# `git push origin v<version>`.
set -eu
cd "$(dirname "$0")/.."
tag=0
[ "${1:-}" = "--tag" ] && tag=1
failures=0
fail() { echo "release.sh: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^project(velmora VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no project(velmora VERSION x.y.z ...) in CMakeLists.txt" >&2; exit 1; }
major=${version%%.*}
rest=${version#*.}
minor=${rest%%.*}
patch=${rest#*.}

header() { sed -n "s/^#define $1 *\\(.*\\)$/\\1/p" include/velmora.h; }
[ "$(header VM_VERSION_MAJOR)" = "$major" ] || fail "velmora.h: VM_VERSION_MAJOR $(header VM_VERSION_MAJOR), not $major"
[ "$(header VM_VERSION_MINOR)" = "$minor" ] || fail "velmora.h: VM_VERSION_MINOR $(header VM_VERSION_MINOR), not $minor"
[ "$(header VM_VERSION_PATCH)" = "$patch" ] || fail "velmora.h: VM_VERSION_PATCH $(header VM_VERSION_PATCH), not $patch"
[ "$(header VM_VERSION_STRING)" = "\"$version\"" ] || fail "velmora.h: VM_VERSION_STRING $(header VM_VERSION_STRING)"

python=$(sed -n 's/^__version__ = "\(.*\)"$/\1/p' python/velmora/__init__.py)
[ "$python" = "$version" ] || fail "python/velmora/__init__.py: __version__ '$python', not $version"

# CHANGELOG.md: its release headings, in order.
headings=$(grep -n '^## ' CHANGELOG.md || true)
first=$(echo "$headings" | sed -n 1p | cut -d: -f2-)
[ "$first" = "## [Unreleased]" ] || fail "CHANGELOG.md: the first section is '$first', not '## [Unreleased]'"
releases=$(echo "$headings" | sed -n '2,$p' | cut -d: -f2-)
echo "$releases" | grep -vqE '^## \[[0-9]+\.[0-9]+\.[0-9]+\] - [0-9]{4}-[0-9]{2}-[0-9]{2}$' &&
    fail "CHANGELOG.md: release headings not of the form '## [x.y.z] - YYYY-MM-DD': $(echo "$releases" |
        grep -vE '^## \[[0-9]+\.[0-9]+\.[0-9]+\] - [0-9]{4}-[0-9]{2}-[0-9]{2}$' | tr '\n' ' ')"
newest=$(echo "$releases" | sed -n '1s/^## \[\([0-9.]*\)\] - .*/\1/p')
date=$(echo "$releases" | sed -n '1s/^## \[.*\] - \(.*\)$/\1/p')
[ "$newest" = "$version" ] || fail "CHANGELOG.md: the newest release is '$newest', not $version"
[ -n "$date" ] && { date -d "$date" +%F 2>/dev/null | grep -qx "$date" || fail "CHANGELOG.md: '$date' is no date"; }
# Dates newest first, versions downwards.
echo "$releases" | sed 's/^## \[.*\] - //' | sort -c -r 2>/dev/null || fail "CHANGELOG.md: the releases are not newest first"
kinds=$(grep '^### ' CHANGELOG.md | sort -u | grep -vxE '### (Added|Changed|Deprecated|Removed|Fixed|Security)' || true)
[ -z "$kinds" ] || fail "CHANGELOG.md: sections other than Added, Changed, Deprecated, Removed, Fixed, Security: $kinds"
# unreleased: the lines between "## [Unreleased]" and the next release, blank lines aside.
unreleased=$(sed -n '/^## \[Unreleased\]/,/^## \[[0-9]/p' CHANGELOG.md | sed '1d;$d' | grep -v '^ *$' || true)

if git rev-parse --git-dir >/dev/null 2>&1; then
    if git rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
        tagged=$(git show "v$version:CMakeLists.txt" | sed -n 's/^project(velmora VERSION \([0-9][0-9.]*\) .*/\1/p')
        [ "$tagged" = "$version" ] || fail "the tag v$version holds version '$tagged'"
    fi
elif [ "$tag" -eq 1 ]; then
    fail "not a git checkout: no tag can be made"
fi

if [ "$tag" -eq 1 ] && [ "$failures" -eq 0 ]; then
    [ -z "$unreleased" ] || fail "CHANGELOG.md: the Unreleased section is not empty; move it under a release first"
    [ -z "$(git status --porcelain)" ] || fail "the tree has uncommitted changes"
    if git rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
        [ "$(git rev-parse "v$version^{commit}")" = "$(git rev-parse HEAD)" ] ||
            fail "the tag v$version exists on another commit ($(git rev-parse --short "v$version^{commit}"))"
    elif [ "$failures" -eq 0 ]; then
        git tag -a "v$version" -m "Velmora $version ($date)"
        echo "release.sh: tagged $(git rev-parse --short HEAD) as v$version"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "release.sh: version $version of $date agrees in CMakeLists.txt, velmora.h, CHANGELOG.md and the Python package"
