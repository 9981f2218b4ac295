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
say_as)
    # The say-as kinds the spoken forms read, whatever the words around them.
    cat >"$work/say.ssml" <<'SSML'
<speak version="1.1" xmlns="http://www.w3.org/2001/10/synthesis" xml:lang="es">Llegó el
<say-as interpret-as="date" format="mdy">2/3/2020</say-as>, a las <say-as interpret-as="time">9:30</say-as>,
el <say-as interpret-as="ordinal">3</say-as> de <say-as interpret-as="cardinal">12</say-as>; llame al
<say-as interpret-as="telephone">912345678</say-as> o pague <say-as interpret-as="currency">1,50 €</say-as>.</speak>
SSML
    run --input ssml "$work/say.ssml" --output ssml
    expect_status 0
    expect_out '<sub alias="tres de febrero de dos mil veinte">2/3/2020</sub>, a las <sub alias="nueve y media">9:30</sub>'
    expect_out 'el <sub alias="tercero">3</sub> de <sub alias="doce">12</sub>;'
    expect_out '<sub alias="nueve uno dos tres cuatro cinco seis siete ocho">912345678</sub>'
    expect_out '<sub alias="uno con cincuenta euros.">1,50 €.</sub>'
    [ -s "$work/err" ] && fail "warnings for say-as kinds that are read"
    ;;
ssml_memory)
    # SSML input is held whole, but in at most about 20 bytes for every byte of the document:
    # 16 MB of prose with marks and breaks run in an address space of 400 MB (35 bytes a byte
    # did not), and the last sentence comes out.
    line='<s>El Sr. P\xc3\xa9rez lleg\xc3\xb3 a las 9:30; <break time="10ms"/>seg\xc3\xban la p\xc3\xa1g. 12.</s>'
    { printf '<speak version="1.1" xml:lang="es">\n'; yes "$(printf "$line")" | head -n 200000; printf '<s>Fin.</s></speak>\n'; } \
        >"$work/big.ssml"
    (set -o pipefail; ulimit -v 400000; "$cli" --input ssml --json "$work/big.ssml" 2>"$work/err" | tail -n 2 >"$work/out")
    status=$?
    last="velmora-cli --input ssml --json (16 MB) under ulimit -v 400000"
    expect_status 0
    expect_out '"text":" Fin."'
    ;;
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
    # Without a root element, as espeak-ng reads it, with a warning.
    printf 'Hola <break time="1s"/> mundo <mark name="m"/>fin.\n' >"$work/fragment.ssml"
    run --input ssml "$work/fragment.ssml"
    expect_status 0
    expect_err "fragment.ssml:1:1: warning: no root element: read as the content of a <speak>"
    expect_out "pause    pause 1000                in 5+11       out 5+0  file 5+19"
    ;;
ssml_output)
    run --input ssml "$work/doc.ssml" --output ssml-lines
    expect_status 0
    [ "$(grep -c '^<speak ' "$work/out")" -eq "$(wc -l <"$work/out")" ] || fail "a line is not an SSML document"
    # The spoken forms are on: the amount is said in words, and the document still shows it.
    expect_out 'Hola <mark name="saludo"/>mundo, cuesta <sub alias="cinco euros">5 €</sub> <break time="500ms"/>nada más.'
    run --input ssml "$work/doc.ssml" --output ssml --no-spoken
    expect_out 'Hola <mark name="saludo"/>mundo, cuesta 5 € <break time="500ms"/>nada más.'
    # The speaker codes cut the chunks, before the voice and after it.
    expect_out '<voice gender="female" variant="1">Habla una mujer</voice>'
    expect_out '<voice gender="male" variant="1"> pitido.</voice>'
    expect_no_out "VELMORA"
    # One document for the whole text: a sentence per chunk, a paragraph where a blank line
    # ended one.
    printf 'Uno.\n\nDos <ESC>N3tres. Cuatro.\n' >"$work/parts.txt"
    run "$work/parts.txt" --output ssml
    expect_status 0
    [ "$(grep -c '<speak ' "$work/out")" -eq 1 ] || fail "not one document"
    expect_out '<p><voice gender="male" variant="1">Uno.</voice></p>'
    expect_out '<s><voice gender="male" variant="1">Dos <mark name="3"/>tres.</voice></s>'
    expect_out '</speak>'
    # The sample and a corpus of every code, with marks and settings before every
    # punctuation mark: one well-formed document, in which espeak-ng says the words of the
    # text and nothing else.
    for text in "$VELMORA_SOURCE/tools/samples/muestra.txt" "$VELMORA_SOURCE/tests/bridge/spoken-corpus.txt"; do
        run "$text" --output ssml
        expect_status 0
        "$VELMORA_PYTHON" "$VELMORA_SOURCE/tests/bridge/check_spoken.py" "$work/out" >"$work/spoken" 2>&1 ||
            fail "espeak-ng does not say $(basename "$text") as written: $(head -c 600 "$work/spoken")"
        run "$text" --output ssml --ssml-profile generic
        expect_status 0
        "$VELMORA_PYTHON" -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$work/out" ||
            fail "the generic document of $(basename "$text") is not well-formed"
    done
    # SSML in, SSML out, SSML in again: the same breaks, marks (and their names) and
    # settings reach the module, in either profile.
    for profile in espeak-ng generic; do
        run --input ssml "$VELMORA_SOURCE/tests/bridge/report.ssml" --json
        cp "$work/out" "$work/first.json"; grep '^velmora-cli: mark' "$work/err" >"$work/first.marks"
        run --input ssml "$VELMORA_SOURCE/tests/bridge/report.ssml" --output ssml --ssml-profile $profile
        cp "$work/out" "$work/again.ssml"
        run --input ssml "$work/again.ssml" --json
        grep '^velmora-cli: mark' "$work/err" | cmp -s - "$work/first.marks" || fail "the marks' names changed ($profile)"
        "$VELMORA_PYTHON" - "$work/first.json" "$work/out" <<'PY' || fail "the settings changed on the way ($profile)"
import json, sys
def settings(path):
    tags = []
    for line in open(path):
        message = json.loads(line)
        tags += [(t["type"], t["value"]) for t in message.get("tags", []) if t["type"] in (8, 16, 32, 128)]
    return tags
first, again = settings(sys.argv[1]), settings(sys.argv[2])
if not first or first != again:
    sys.exit("%s\n%s" % (first, again))
PY
    done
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
    # "-" is standard output: the WAV alone there, what is said about it on standard error.
    cd "$work" && run --input ssml "$work/doc.ssml" --speak - && cd - >/dev/null
    expect_status 0
    [ "$(head -c 4 "$work/out")" = "RIFF" ] || fail "standard output is no WAV file"
    [ -e "$work/-" ] && fail "a file named - was written"
    expect_err "speech: bookmark 1 (saludo) at 0."
    cmp -s <(tail -c +45 "$work/out") <(tail -c +45 "$work/out.wav") || fail "the WAV on standard output differs"
    run --input ssml "$work/doc.ssml" --speak - --output ssml
    expect_status 2
    # The pronunciation preview, in the readable view, in JSON (the documented format) and
    # on the page.
    # The page says the text with its spoken forms, and so do the phonemes: espeak-ng gives
    # s'on las nw'eBe i m'eDja for "Son las nueve y media".
    printf 'Son las 9:30. Adi\xc3\xb3s.\n' >"$work/said.txt"
    run "$work/said.txt" --phonemes espeak-ng --html "$work/said.html"
    expect_status 0
    # Right after the chunk's message.
    [ "$(grep -B1 -F '[2] ok' "$work/out" | head -n 1)" = "    phonemes s'on las nw'eBe i m'eDja" ] ||
        fail "the phonemes are not under their chunk"
    grep -qF "<div class=\"phonemes\" lang=\"es-fonipa\" translate=\"no\">s'on las" "$work/said.html" ||
        fail "the page lacks the phonemes"
    run "$work/said.txt" --phonemes ipa --json
    expect_status 0
    expect_out '{"chunk":2,"phonemes":"aðjˈos"}'
    "$VELMORA_PYTHON" "$VELMORA_SOURCE/tests/cli/check_json_schema.py" "$VELMORA_SOURCE/docs/velmora-cli.schema.json" \
        "$work/out" >"$work/schema" 2>&1 || fail "schema check failed: $(head -n 5 "$work/schema")"
    # Ten pauses of 10000 s would pass the 4 GB a WAV file holds: refused, nothing written.
    printf 'Uno.%.0s <ESC>H10000000 ' 1 2 3 4 5 6 7 8 9 10 >"$work/long.txt"
    run "$work/long.txt" --speak "$work/long.wav"
    expect_status 1
    expect_err "that a WAV file can hold"
    [ -e "$work/long.wav" ] && fail "a WAV over 4 GB was written"
    ;;
write_errors)
    # SSML out and the bookmark lines of speech that cannot be written fail the run, as do a
    # page and a sound file that cannot.
    : >"$work/out"
    for form in "--output ssml" "--speak $work/x.wav --json"; do
        # shellcheck disable=SC2086
        "$cli" --input ssml "$work/doc.ssml" $form >/dev/full 2>"$work/err"
        status=$?
        last="velmora-cli --input ssml doc.ssml $form >/dev/full"
        expect_status 1
        expect_err "write error on standard output"
    done
    run --input ssml "$work/doc.ssml" --html /dev/full
    expect_status 1
    expect_err "cannot write /dev/full"
    ;;
json_warnings)
    # The document's warnings are JSON lines too; the page lists them.
    run --input ssml "$work/doc.ssml" --json --html "$work/page.html"
    expect_status 0
    expect_out '{"warning":"audio cannot be played by the module; its text is read instead","file":"'
    grep -qF '<summary>1 warning</summary><ul><li>' "$work/page.html" || fail "the page does not list the warning"
    ;;
bad_values)
    run --input xml "$work/doc.ssml"
    expect_status 2
    expect_err "--input takes text or ssml, not 'xml'"
    run --output
    expect_status 2
    expect_err "option --output needs a value"
    run --ssml-profile festival
    expect_status 2
    expect_err "--ssml-profile takes espeak-ng or generic, not 'festival'"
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
