#!/bin/bash
# SPDX-License-Identifier: MIT
# check_manual_page.sh <mandoc> <velmora-cli.1> <release date> <bug reports>: the manual
# page passes mandoc -T lint without a message, no line of it is wider than 80 columns
# (in the source, and as mandoc lays it out for an 80-column terminal), it is dated with
# its release, and it has the sections a reader looks for.
set -u
mandoc=$1
page=$2
date=$3
bugs=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lint=$("$mandoc" -T lint -W all "$page" 2>&1)
[ -z "$lint" ] || fail "mandoc -T lint: $lint"
wide=$(perl -ne 'print "$.: $_" if length($_) > 81' "$page")
[ -z "$wide" ] || fail "source lines wider than 80 columns:
$wide"
wide=$("$mandoc" -T utf8 -O width=80 "$page" | perl -CS -pe 's/.\x08//g' | perl -CS -ne 'print "$.: $_" if length($_) > 81')
[ -z "$wide" ] || fail "laid-out lines wider than 80 columns:
$wide"
grep -q "^\.TH VELMORA\\\\-CLI 1 \"$date\" " "$page" || fail "the date is not the release's, $date: $(grep '^\.TH' "$page")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO" BUGS; do
    grep -qx "\.SH $section" "$page" || fail "no $section section"
done
text=$("$mandoc" -T utf8 -O width=80 "$page" | perl -CS -pe 's/.\x08//g')
for expected in "espeak-ng(1)" "iconv(1)" "$bugs" "velmora-cli --sample" "muestra.txt" "MIT License"; do
    echo "$text" | grep -qF -- "$expected" || fail "the page does not say $expected"
done
[ "$failures" -eq 0 ] && echo "PASS: $page is lint-clean, at most 80 columns wide and dated $date"
[ "$failures" -eq 0 ]
