#!/bin/bash
# SPDX-License-Identifier: MIT
# bridge_cli_checks.sh <check> <velmora-cli>: one check of velmora-cli's SSML, speech and
# report options from the outside, as a user runs them.
set -u
check=$1
cli=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run() {
    "$cli" "$@" >"$work/out" 2>"$work/err"
    status=$?
    last="velmora-cli $*"
}

fail() {
    echo "FAIL ($check): $*"
    echo "  command: $last"
    echo "  exit status: $status"
    echo "  --- stdout (first 40 lines) ---"; head -n 40 "$work/out" | cut -c 1-300 | sed 's/^/  /'
    echo "  --- stderr ---"; head -n 20 "$work/err" | sed 's/^/  /'
    failures=$((failures + 1))
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_no_out() { grep -qF -- "$1" "$work/out" && fail "stdout has: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }

cat >"$work/doc.ssml" <<'SSML'
<?xml version="1.0" encoding="UTF-8"?>
<speak version="1.1" xmlns="http://www.w3.org/2001/10/synthesis" xml:lang="es">
  <s>Hola <mark name="saludo"/>mundo, cuesta 5 &#8364; <break time="500ms"/> nada más.</s>
  <s><voice gender="female">Habla una mujer</voice> <audio src="x.wav">pitido</audio>.</s>
</speak>
SSML

case "$check" in
ssml_input)
    run --input ssml "$work/doc.ssml"
    expect_status 0
    expect_out "bookmark 1"
    expect_out "pause    pause 500"
    # The pause's span in the file is the <break> element and the blank after it, which
    # went into the blank before it.
    expect_out "pause    pause 500                 in 31+10      out 25+0  file 174+22"
    expect_out "bookmark bookmark 1                in 5+8        out 5+0  file 129+21"
    expect_out "text speaker F1"
    expect_err "mark 1 = saludo"
    expect_err "doc.ssml:4:53: warning: audio cannot be played"
    ;;
ssml_malformed)
    printf '<speak>\nHola <break time="1s"> mundo</speak>\n' >"$work/bad.ssml"
    run --input ssml "$work/bad.ssml"
    expect_status 1
    # expat puts a mismatched end tag at its name
    expect_err "bad.ssml:2:31: malformed SSML: mismatched tag; nothing is spoken"
    expect_no_out "[1]"
    run --input ssml "$work/bad.ssml" --speak "$work/bad.wav"
    expect_status 1
    [ -e "$work/bad.wav" ] && fail "a malformed document was spoken"
    ;;
ssml_output)
    run --input ssml "$work/doc.ssml" --output ssml
    expect_status 0
    [ "$(grep -c '^<speak ' "$work/out")" -eq "$(wc -l <"$work/out")" ] || fail "a line is not an SSML document"
    expect_out 'Hola <mark name="saludo"/>mundo, cuesta 5 € <break time="500ms"/>nada más.'
    # The speaker codes cut the chunks, before the voice and after it.
    expect_out '<voice gender="female" variant="1">Habla una mujer</voice>'
    expect_out '<voice gender="male" variant="1"> pitido.</voice>'
    expect_no_out "VELMORA"
    ;;
speak)
    run --input ssml "$work/doc.ssml" --speak "$work/out.wav"
    expect_status 0
    expect_out "speech: bookmark 1 (saludo) at 0."
    expect_out "speech: $work/out.wav, "
    [ "$(head -c 4 "$work/out.wav" 2>/dev/null)" = "RIFF" ] || fail "out.wav is no WAV file"
    run --input ssml "$work/doc.ssml" --speak "$work/out.wav" --json
    expect_status 0
    expect_out '{"bookmark":1,"name":"saludo","seconds":0.'
    # The bookmark lines belong to the same documented format as the messages.
    "$VELMORA_PYTHON" "$VELMORA_SOURCE/tests/cli/check_json_schema.py" "$VELMORA_SOURCE/docs/velmora-cli.schema.json" \
        "$work/out" >"$work/schema" 2>&1 || fail "schema check failed: $(head -n 5 "$work/schema")"
    ;;
bad_values)
    run --input xml "$work/doc.ssml"
    expect_status 2
    expect_err "--input takes text or ssml, not 'xml'"
    run --output
    expect_status 2
    expect_err "option --output needs a value"
    run --help
    expect_status 0
    expect_out "--input FORMAT"
    expect_out "--speak FILE"
    ;;
*)
    echo "unknown check $check"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ]
