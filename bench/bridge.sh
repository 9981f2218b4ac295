#!/bin/bash
# SPDX-License-Identifier: MIT
# bench/bridge.sh [velmora-cli]: how the bridge's outputs grow with the text. Times
# velmora-cli on the bundled sample (every kind of code) repeated to 1 MB and to 5 MB: the
# messages (as written, and with the spoken forms that SSML out and the page apply by
# default), --output ssml and --html, best of three each, and prints the ratios. SSML out
# and the page are to take time linear in the text: 5 MB within 6 times 1 MB, and 1 MB
# within 3 times the messages of the same text with its spoken forms, so that the check
# weighs what the bridge adds, not the spoken forms' reader. Native builds only.
set -eu
cd "$(dirname "$0")/.."
cli=${1:-build/linux-release/bin/velmora-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for mb in 1 5; do
    while [ "$(stat -c %s "$work/t$mb.txt" 2>/dev/null || echo 0)" -lt $((mb * 1000000)) ]; do
        cat tools/samples/muestra.txt >>"$work/t$mb.txt"
    done
done

# The best of three runs, in seconds.
best() {
    local best="" start end took
    for _ in 1 2 3; do
        start=$(date +%s%N)
        "$cli" "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        took=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
}

declare -A ms
for mb in 1 5; do
    ms[messages$mb]=$(best "$work/t$mb.txt")
    ms[spoken$mb]=$(best "$work/t$mb.txt" --spoken)
    ms[ssml$mb]=$(best "$work/t$mb.txt" --output ssml)
    ms[html$mb]=$(best "$work/t$mb.txt" --html "$work/page.html")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
status=0
printf '%-10s %8s %8s %10s %12s %12s\n' output "1 MB ms" "5 MB ms" "5 MB/1 MB" "1 MB/messages" "1 MB/spoken"
for what in messages spoken ssml html; do
    grow=$(ratio "${ms[${what}5]}" "${ms[${what}1]}")
    plain=$(ratio "${ms[${what}1]}" "${ms[messages1]}")
    over=$(ratio "${ms[${what}1]}" "${ms[spoken1]}")
    printf '%-10s %8s %8s %10s %12s %12s\n' "$what" "${ms[${what}1]}" "${ms[${what}5]}" "$grow" "$plain" "$over"
    if [ "$what" = ssml ] || [ "$what" = html ]; then
        awk -v g="$grow" -v o="$over" 'BEGIN { exit !(g <= 6 && o <= 3) }' || { echo "  $what: not linear"; status=1; }
    fi
done
exit $status
