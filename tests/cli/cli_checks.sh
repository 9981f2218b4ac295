#!/bin/bash
# SPDX-License-Identifier: MIT
# cli_checks.sh <check> <velmora-cli> [runner]: one check of velmora-cli from the outside,
# run as a user would run it (through the runner, wine-run, for the Windows program). The
# small texts are written here with \x escapes, so every byte a check feeds is in view.
set -u
check=$1
cli=$2
runner=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run [args...]: the CLI's output in $work/out and $work/err, its exit status in $status.
# Standard input is empty unless run_with gives it.
run() {
    if [ -n "$runner" ]; then "$runner" "$cli" "$@" <"${stdin:-/dev/null}" >"$work/out" 2>"$work/err"
    else "$cli" "$@" <"${stdin:-/dev/null}" >"$work/out" 2>"$work/err"; fi
    status=$?
    last="velmora-cli $* <${stdin:-/dev/null}"
}
# run_with <file> [args...]: run with the file as standard input, piped.
run_with() {
    input=$1
    shift
    if [ -n "$runner" ]; then cat "$input" | "$runner" "$cli" "$@" >"$work/out" 2>"$work/err"
    else cat "$input" | "$cli" "$@" >"$work/out" 2>"$work/err"; fi
    status=$?
    last="cat $input | velmora-cli $*"
}

# run_into <target> [args...]: run with standard output sent to <target>: a file such as
# /dev/full, or "closed" for a closed standard output; stderr in $work/err.
run_into() {
    target=$1
    shift
    : >"$work/out"
    if [ "$target" = closed ]; then
        if [ -n "$runner" ]; then "$runner" "$cli" "$@" </dev/null >&- 2>"$work/err"
        else "$cli" "$@" </dev/null >&- 2>"$work/err"; fi
    else
        if [ -n "$runner" ]; then "$runner" "$cli" "$@" </dev/null >"$target" 2>"$work/err"
        else "$cli" "$@" </dev/null >"$target" 2>"$work/err"; fi
    fi
    status=$?
    last="velmora-cli $* >$target"
}

# text <name> <printf format>: writes a small input file and echoes its path.
text() { printf "$2" >"$work/$1"; echo "$work/$1"; }

fail() {
    echo "FAIL ($check): $*"
    echo "  command: $last"
    echo "  exit status: $status"
    echo "  --- stdout (first 40 lines) ---"; head -n 40 "$work/out" | sed 's/^/  /'
    echo "  --- stderr ---"; head -n 20 "$work/err" | sed 's/^/  /'
    failures=$((failures + 1))
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_no_out() { grep -qF -- "$1" "$work/out" && fail "stdout has: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }
expect_out_line() { grep -qxF -- "$1" "$work/out" || fail "stdout has no line: $1"; }
# expect_bytes <hex>: stdout is exactly these bytes.
expect_bytes() {
    got=$(od -An -tx1 -v "$work/out" | tr -d ' \n')
    [ "$got" = "$1" ] || fail "stdout bytes $got, expected $1"
}
# keep <name>: saves stdout for a later comparison.
keep() { cp "$work/out" "$work/$1"; }
expect_same_as() { cmp -s "$work/$1" "$work/out" || fail "stdout differs from the run kept as $1"; }

case "$check" in
help)
    run --help
    expect_status 0
    expect_out "Usage: velmora-cli [options] [FILE]"
    expect_out "<ESC>"
    ;;
bad_option)
    run --volumen 5
    expect_status 2
    expect_err "unknown option '--volumen'"
    expect_err "Try 'velmora-cli --help'."
    ;;
bad_values)
    run --read-mode Word
    expect_status 2
    expect_err "unknown read mode 'Word'"
    run --mask 0xFFFFFFFFF
    expect_status 2
    expect_err "tag mask"
    run --encoding latin1
    expect_status 2
    expect_err "unknown encoding"
    run --lookup
    expect_status 2
    expect_err "needs a value"
    ;;
missing_file)
    run "$work/no-such-file.txt"
    expect_status 1
    expect_err "cannot read $work/no-such-file.txt"
    ;;
missing_library)
    run --library "$work/no-such-library" "$(text t.txt 'Hola.')"
    expect_status 3
    expect_err "cannot load the library"
    expect_err "no-such-library"
    ;;
invalid_character)
    # A CJK character at line 2, column 5 (columns count characters: the é is one).
    run --unmappable stop "$(text bad.txt 'Qu\xc3\xa9\nque \xe4\xb8\xad tal\n')"
    expect_status 1
    expect_err "bad.txt:2:5: U+4E2D"
    expect_err "has no Windows-1252 form"
    expect_no_out "[1]"
    ;;
unmappable_policies)
    # By default the nearest Windows-1252 form, from ICU's transforms, with a warning.
    u=$(text u.txt 'Va \xe2\x86\x92 \xc5\x81\xc3\xb3d\xc5\xba\n\xef\xac\x81n \xe4\xb8\xad.')
    run "$u"
    expect_status 0
    expect_out_line "    |Va -> Lódz fin  .|"
    expect_err "u.txt:1:4: warning: U+2192 '→' has no Windows-1252 form; written as '->'"
    expect_err "u.txt:2:1: warning: U+FB01"
    expect_err "u.txt:2:4: warning: U+4E2D '中' has no Windows-1252 form; written as ' '"
    run --unmappable replace "$u"
    expect_status 0
    expect_out_line "    |Va ? ?ód? ?n ?.|"
    expect_err "u.txt:1:4: warning: U+2192"
    run --unmappable stop "$u"
    expect_status 1
    expect_err "u.txt:1:4: U+2192"
    expect_no_out "[1]"
    ;;
stdin_without_file)
    # Piped text with no file name is read, as other filters do; the sample is not.
    run_with "$(text in.txt 'Hola. Adi\xc3\xb3s.\n')"
    expect_status 0
    expect_out "<stdin>"
    expect_out_line "    |Adiós.|"
    expect_no_out "muestra.txt"
    run_with "$(text in.txt 'Dos.')" -
    expect_out_line "    |Dos.|"
    ;;
no_message_cap)
    # 110000 letters in the spell read mode are more messages than the old cap of 100000.
    head -c 110000 /dev/zero | tr '\0' 'a' | sed 's/a/a /g' >"$work/long.txt"
    run --read-mode spell --json "$work/long.txt"
    expect_status 0
    [ "$(grep -c '"text":" *a"' "$work/out")" -eq 110000 ] || fail "$(grep -c '"text":" *a"' "$work/out") letters, expected 110000"
    tail -n 1 "$work/out" | grep -q '"result":-5}' || fail "the last line is not the end of the text"
    run --read-mode spell --max-messages 5 "$work/long.txt"
    expect_status 1
    expect_err "5 messages and the text has not ended"
    ;;
drop_warnings)
    # What the module drops or blanks is said, at its place in the file the user wrote.
    run "$(text d.txt "\xc3\xa9 $(head -c 300 /dev/zero | tr '\0' 'w') fin\nun \xc2\xa9 y 20 \xc2\xb0C")"
    expect_status 0
    expect_err "d.txt:1:3: warning: a word of 300 bytes; the module drops words longer than 256 bytes"
    expect_err "d.txt:2:4: warning: U+00A9 '©': code page 437 cannot show it"
    expect_err "d.txt:2:11: warning: U+00B0 '°': the module writes a blank for it"
    ;;
esc_any_case)
    run --print-input "$(text esc.txt '<esc>R5<Esc>\\Rate=5\\<<esc>')"
    expect_status 0
    expect_bytes "1b52351b5c526174653d355c3c6573633e"
    ;;
chunk_ends)
    run --json "$(text e.txt 'Uno. Dos\n\nTres <ESC>SF3cuatro <ESC>B3 cinco')"
    expect_status 0
    expect_out '"text":"Uno.",'
    expect_out '"end":"sentence","readMode":"sentence"}'
    expect_out '"end":"blank-line"'
    expect_out '"meaning":{"type":"summary","kind":"beep","level":3}'
    [ "$(grep -c '"end":"code"' "$work/out")" -ge 2 ] || fail "the speaker and the beep chunks do not end by code"
    expect_out '"meaning":{"type":"summary","kind":"text","speaker":"F3"}'
    tail -n 2 "$work/out" | head -n 1 | grep -qF '"end":"end-of-text"' || fail "the last chunk does not end the text"
    run "$(text e.txt 'Uno. Dos\n\nTres')"
    expect_out "[1] ok, 4 bytes, ends: sentence end"
    expect_out "[2] ok, 3 bytes, ends: blank line"
    ;;
json_schema)
    # Every line for the sample and the corpus texts is valid under docs/velmora-cli.schema.json.
    run --sample --json --mask 0xFFFF
    expect_status 0
    for t in "$VELMORA_CORPUS"/*.txt; do
        case "$t" in *.cp1252.txt) e=windows-1252 ;; *) e=utf-8 ;; esac
        "${runner:-env}" "$cli" --json --mask 0xFFFF --read-mode word --encoding $e "$t" >>"$work/out" 2>/dev/null
    done
    # With the spoken forms, each message also lists its rewritten words.
    "${runner:-env}" "$cli" --sample --json --spoken >>"$work/out" 2>/dev/null
    grep -q '"spoken":\[{"written":"Sr.","spoken":"señor"' "$work/out" || fail "no spoken words in --spoken --json"
    "$VELMORA_PYTHON" "$VELMORA_SOURCE/tests/cli/check_json_schema.py" "$VELMORA_SOURCE/docs/velmora-cli.schema.json" \
        "$work/out" >"$work/err" 2>&1 || fail "schema check failed: $(head -n 5 "$work/err")"
    ;;
version)
    for option in --version -V; do
        run $option
        expect_status 0
        expect_out_line "velmora-cli $VELMORA_VERSION (SPDX-License-Identifier: MIT)"
        expect_out "VELMORA (Spa ESP) V2.01.05"
    done
    ;;
manual_and_completion)
    # Every option --help lists is in the manual page and the completion, which the build
    # wrote from the same table; the completion completes option names and read modes.
    run --help
    grep -o -- '--[a-z][a-z0-9-]*' "$work/out" | sort -u >"$work/options"
    [ "$(wc -l <"$work/options")" -ge 15 ] || fail "--help lists only $(wc -l <"$work/options") options"
    while read -r option; do
        grep -qF -- "\\fB$(echo "$option" | sed 's/-/\\-/g')\\fR" "$VELMORA_MAN" || fail "the manual page lacks $option"
        grep -qF -- "$option" "$VELMORA_COMPLETION" || fail "the completion lacks $option"
    done <"$work/options"
    words=$(bash -c '. "$1"; COMP_WORDS=(velmora-cli --read-mode ""); COMP_CWORD=2; _velmora_cli; echo "${COMPREPLY[*]}"' _ "$VELMORA_COMPLETION")
    [ "$words" = "spell word sentence terminator" ] || fail "completion after --read-mode: '$words'"
    words=$(bash -c '. "$1"; COMP_WORDS=(velmora-cli --unm); COMP_CWORD=1; _velmora_cli; echo "${COMPREPLY[*]}"' _ "$VELMORA_COMPLETION")
    [ "$words" = "--unmappable" ] || fail "completion of --unm: '$words'"
    ;;
invalid_utf8)
    run "$(text latin.txt 'Ol\xe9\n')"
    expect_status 1
    expect_err "latin.txt:1:3: invalid UTF-8 byte 0xE9"
    expect_err "--encoding windows-1252"
    ;;
windows_1252_input)
    run --encoding windows-1252 "$(text latin.txt 'Ol\xe9 se\xf1or\n')"
    expect_status 0
    expect_out "|Olé señor"
    ;;
esc_notation)
    # <ESC> becomes 0x1B; <<ESC> is the literal text; nothing else changes.
    run --print-input "$(text esc.txt 'a<ESC>R5b <<ESC> \\e <ESC>\\Rate=5\\')"
    expect_status 0
    expect_bytes "611b523562203c4553433e205c65201b5c526174653d355c"
    run --print-input --no-esc-notation "$(text esc.txt 'a<ESC>R5')"
    expect_bytes "613c4553433e5235"
    ;;
print_input_converts_utf8)
    run --print-input "$(text u.txt 'd\xc3\xadas \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d')"
    expect_status 0
    expect_bytes "64ed6173208020937894"
    ;;
sentence_split)
    run "$(text s.txt 'Hola. Adi\xc3\xb3s.\n')"
    expect_status 0
    expect_out_line "    |Hola.|"
    expect_out_line "    |Adiós.|"
    expect_out "end of text (-5)"
    ;;
abbreviations_keep_the_sentence)
    run "$(text s.txt 'El Sr. P\xc3\xa9rez y la Dra. Ruiz, en la p\xc3\xa1g. 3. Fin.\n')"
    expect_status 0
    expect_out_line "    |El Sr. Pérez y la Dra. Ruiz, en la pág. 3.|"
    expect_out_line "    |Fin.|"
    ;;
esc_code_becomes_a_tag)
    run "$(text r.txt 'Hola <ESC>R7mundo.\n')"
    expect_status 0
    expect_out_line "    |Hola mundo.|"
    expect_out "prosody  rate 7"
    expect_no_out "R7"
    ;;
tags_become_tags)
    run "$(text t.txt 'Uno<ESC>\\Rate=5\\ dos<ESC>N42 tres<ESC>H500 cuatro<ESC>\\Spk=F3\\ cinco.\n')"
    expect_status 0
    expect_out "rate 5"
    expect_out "bookmark 42"
    expect_out "pause 500"
    expect_out "text speaker F3"
    ;;
control_sequences_in_the_chunk)
    run "$(text c.txt 'Una <ESC>\"cita<ESC>\", <ESC>/+C:\\x<ESC>/+ y <ESC>\\Spell=on\\ab<ESC>\\Spell=off\\.\n')"
    expect_status 0
    expect_out "⟨quote⟩"
    expect_out "⟨verbatim⟩ C:\\x"
    expect_out "⟨spell⟩"
    ;;
read_mode_word)
    run --read-mode word "$(text w.txt 'Hola mundo')"
    expect_status 0
    expect_out_line "    |Hola|"
    expect_out_line "    | mundo|"
    ;;
mask_lets_word_runs_through)
    run "$(text w.txt 'Hola mundo.')"
    expect_no_out "word-run"
    run --mask 0xFFFF "$(text w.txt 'Hola mundo.')"
    expect_status 0
    expect_out "word-run word run"
    ;;
lookup_replaces_words)
    run --lookup "$(text l.tsv 'casa\thogar\n# comentario\n')" "$(text l.txt 'Mi casa, (casa).\n')"
    expect_status 0
    expect_out_line "    |Mi hogar, (hogar).|"
    ;;
spoken_forms)
    # Off for the messages unless asked for; then each rewritten word is listed with its
    # file span, and the module reads the spoken text.
    t=$(text s.txt 'El Sr. Pe\xc3\xb1a pag\xc3\xb3 1,50 \xe2\x82\xac el 3/2/1990.\n')
    run "$t"
    expect_status 0
    expect_out_line "    |El Sr. Peña pagó 1,50 EUR el 3/2/1990.|"
    run "$t" --spoken
    expect_out_line "    |El señor Peña pagó uno con cincuenta euros el tres de febrero de mil novecientos noventa.|"
    expect_out "    spoken   Sr. → señor  file 3+3"
    expect_out "    spoken   1,50 € → uno con cincuenta euros  file 19+8"
    run "$t" --spoken --json
    expect_out '"spoken":[{"written":"Sr.","spoken":"señor","inStart":3,"inLength":5,"fileStart":3,"fileLength":3},'
    run "$t" --spoken --print-input
    expect_bytes "$(printf 'El se\xf1or Pe\xf1a pag\xf3 uno con cincuenta euros el tres de febrero de mil novecientos noventa.\n' | od -An -tx1 -v | tr -d ' \n')"
    run "$t" --spoken --no-spoken
    expect_out_line "    |El Sr. Peña pagó 1,50 EUR el 3/2/1990.|"
    # The installed look-up data, in both encodings, answers the module's look-ups.
    run "$t" --lookup "$VELMORA_SPOKEN_DATA_DIR/spoken-forms.txt"
    expect_out_line "    |El señor Peña pagó 1,50 EUR el 3/2/1990.|"
    run "$(text s1252.txt 'la p\xe1g. 3, etc.')" --encoding cp1252 --lookup "$VELMORA_SPOKEN_DATA_DIR/spoken-forms.cp1252.txt"
    expect_out_line "    |la página 3, etcétera|"
    ;;
lookup_file_errors)
    run --lookup "$(text l.tsv 'casa\thogar\nperro gato\n')" "$(text l.txt 'Mi casa.')"
    expect_status 1
    expect_err "l.tsv:2:1: no TAB between the word and its replacement"
    ;;
json_lines)
    run --json "$(text j.txt 'Hola. Adi\xc3\xb3s.')"
    expect_status 0
    expect_out '{"n":1,"result":0,"length":5,"text":"Hola.","hex":"486f6c612e","attributes":[[0,1]],"tags":[{"type":1,"name":"summary",'
    expect_out '"text":"Adiós."'
    tail -n 1 "$work/out" | grep -qx '{"n":[0-9]*,"result":-5}' || fail "the last line is not the end of the text"
    expect_no_out "end:"
    ;;
sample_runs)
    run --sample
    expect_status 0
    expect_out "muestra.txt"
    expect_out_line "    |Buenos días.|"
    expect_out "El Sr. García y la Dra. Ruiz llegaron a las 9:30; según la pág. 12 del acta,"
    expect_out "rate 7"
    expect_out "text speaker F3"
    expect_out "pause 500"
    expect_out "bookmark 42"
    expect_out "rate 5"
    expect_out "style whisper"
    expect_out "⟨spell⟩"
    expect_out "⟨verbatim⟩"
    expect_out "⟨quote⟩"
    expect_out "end of text (-5)"
    ;;
no_leaks)
    run --sample --verbose --mask 0xFFFF
    expect_status 0
    expect_err "leaks: 0 blocks, 0 tags"
    expect_err "VELMORA (Spa ESP)"
    grep -q "fault:" "$work/err" && fail "the host saw a fault"
    ;;
paused_input_changes_nothing)
    # Pauses and reads of a few bytes split tokens across reads; the messages stay the same.
    run --sample --json --mask 0xFFFF
    keep whole
    run --sample --json --mask 0xFFFF --pause --read-size 3
    expect_status 0
    expect_same_as whole
    ;;
host_buffers_change_nothing)
    run --sample --json
    keep supplied
    run --sample --json --host-buffers
    expect_status 0
    expect_same_as supplied
    ;;
unicode_in)
    # Decomposed letters are composed first (NFC); what has no form is a blank, so an emoji
    # does not end the sentence as "?" would.
    run "$(text n.txt 'Cafe\xcc\x81 con nin\xcc\x83o \xf0\x9f\x98\x80 y m\xc3\xa1s. Fin.')"
    expect_status 0
    expect_out_line "    |Café con niño   y más.|"
    expect_err "n.txt:1:17: warning: U+1F600"
    expect_no_out "?"
    ;;
write_errors)
    # Output that does not reach its place fails the run, whatever the output form.
    t=$(text w.txt 'Hola. Adi\xc3\xb3s.\n')
    for target in /dev/full closed; do
        for form in "$t" "--json $t" "--print-input $t" "--help" "--version" "--sample" "--json $t $t"; do
            # shellcheck disable=SC2086
            run_into "$target" $form
            expect_status 1
            expect_err "write error"
        done
    done
    ;;
control_bytes)
    # NUL, other control bytes, TAB and a CR without LF vanish in the module and join the
    # words around them: each is warned about at its line and column.
    run "$(text c.txt 'Hola\x00mundo\nuno\x01dos y\ttres\rcuatro\r\nfin\x7f.')"
    expect_status 0
    expect_out_line "    |Holamundo unodos ytrescuatro fin.|"
    expect_err "c.txt:1:5: warning: the control byte 0x00: the module leaves it out"
    expect_err "c.txt:2:4: warning: the control byte 0x01"
    expect_err "c.txt:2:10: warning: the control byte 0x09"
    expect_err "c.txt:2:15: warning: the control byte 0x0D"
    expect_err "c.txt:3:4: warning: the control byte 0x7F"
    [ "$(grep -c 'control byte' "$work/err")" -eq 5 ] || fail "the CR before LF is warned about, or a byte is not"
    # Windows-1252 letters the module drops all the same.
    run --encoding windows-1252 "$(text z.txt 'Ca\x8ea y \x9e.')"
    expect_err "z.txt:1:3: warning: U+017D"
    expect_err "z.txt:1:8: warning: U+017E"
    # In alternate text a TAB is a blank, and the euro sign and Ÿ are what the module drops.
    run --encoding windows-1252 "$(text a.txt 'Uno<ESC>/a\tb \x80 c\x9fd<ESC>/ y.')"
    expect_out_line "    |Uno ⟨alt⟩ a⟨TAB⟩b  cd ⟨alt⟩  y.|"
    expect_err "a.txt:1:14: warning: U+20AC '€': the module leaves it out"
    expect_err "a.txt:1:17: warning: U+0178 'Ÿ': the module leaves it out"
    grep -q "0x09" "$work/err" && fail "a TAB in alternate text is warned about"
    ;;
version_without_library)
    run --version --library "$work/no-such-library"
    expect_status 0
    expect_out_line "velmora-cli $VELMORA_VERSION (SPDX-License-Identifier: MIT)"
    expect_err "the module cannot be loaded"
    expect_err "no-such-library"
    ;;
several_files)
    a=$(text a.txt 'Uno.')
    b=$(text b.txt 'Dos. Tres.')
    run "$a" "$b"
    expect_status 0
    expect_out "| $a, 4 bytes"
    expect_out "| $b, 10 bytes"
    [ "$(grep -c '^end: ' "$work/out")" -eq 2 ] || fail "not one end line per file"
    grep -A 2 "| $b" "$work/out" | grep -qxF "    |Dos.|" || fail "the second file's chunks do not follow its header"
    run --json "$a" "$b"
    expect_status 0
    expect_out_line "{\"file\":\"$a\",\"bytes\":4}"
    expect_out_line "{\"file\":\"$b\",\"bytes\":10}"
    [ "$(grep -c '"result":-5}' "$work/out")" -eq 2 ] || fail "not one end of text per file"
    # A file that cannot be read fails the run, and the others are still run.
    run "$work/missing.txt" "$b"
    expect_status 1
    expect_err "cannot read $work/missing.txt"
    expect_out_line "    |Tres.|"
    ;;
short_option_bundles)
    t=$(text w.txt 'Hola mundo.')
    run -jv -rword "$t"
    expect_status 0
    expect_out '"text":"Hola"'
    expect_out '"readMode":"word"'
    expect_err "leaks: 0 blocks, 0 tags"
    ;;
sample_with_file)
    run --sample "$(text t.txt 'Hola.')"
    expect_status 2
    expect_err "--sample reads the bundled sample; it takes no text file"
    ;;
json_warnings_and_strict)
    t=$(text w.txt 'Uno\x01dos \xe2\x86\x92 tres.')
    run --json "$t"
    expect_status 0
    expect_out_line "{\"warning\":\"the control byte 0x01: the module leaves it out, and the text on either side joins\",\"file\":\"$t\",\"line\":1,\"column\":4}"
    expect_out_line "{\"warning\":\"U+2192 '→' has no Windows-1252 form; written as '->'\",\"file\":\"$t\",\"line\":1,\"column\":9}"
    head -n 1 "$work/out" | grep -qF '{"warning":' || fail "the warnings do not come first"
    "$VELMORA_PYTHON" "$VELMORA_SOURCE/tests/cli/check_json_schema.py" "$VELMORA_SOURCE/docs/velmora-cli.schema.json" \
        "$work/out" >"$work/schema" 2>&1 || fail "schema check failed: $(head -n 5 "$work/schema")"
    run --strict "$t"
    expect_status 1
    expect_err "--strict: 2 warnings"
    expect_out "end: "
    run --strict "$(text ok.txt 'Uno dos.')"
    expect_status 0
    ;;
run_script_shows_the_sample)
    # scripts/run.sh in a tree of its own, where setup, cmake and velmora-cli are stand-ins
    # that say how they were called: without arguments it asks for the sample, whatever
    # standard input is.
    tree=$work/tree
    mkdir -p "$tree/scripts" "$tree/build/linux-release/bin" "$work/path"
    cp "$VELMORA_SOURCE/scripts/run.sh" "$tree/scripts/"
    printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup.sh"
    printf '#!/bin/sh\nexit 0\n' >"$work/path/cmake"
    printf '#!/bin/sh\necho "velmora-cli called with: $*"\n' >"$tree/build/linux-release/bin/velmora-cli"
    chmod +x "$tree/scripts/setup.sh" "$work/path/cmake" "$tree/build/linux-release/bin/velmora-cli"
    for input in /dev/null "$(text in.txt 'Hola.')"; do
        PATH="$work/path:$PATH" sh "$tree/scripts/run.sh" <"$input" >"$work/out" 2>"$work/err"
        status=$?
        last="scripts/run.sh <$input"
        expect_status 0
        expect_out_line "velmora-cli called with: --sample"
    done
    PATH="$work/path:$PATH" sh "$tree/scripts/run.sh" texto.txt -j </dev/null >"$work/out" 2>"$work/err"
    expect_out_line "velmora-cli called with: texto.txt -j"
    ;;
lookup_warnings)
    # The look-up file's own warnings count and are JSON lines too, after the text's.
    l=$(text l.tsv 'casa\thogar \xf0\x9f\x98\x80\n')
    t=$(text t.txt 'Mi casa \xe2\x86\x92 ya.\n')
    run --json --strict --lookup "$l" "$t"
    expect_status 1
    expect_err "--strict: 2 warnings"
    grep -q '"file":".*t.txt","line":1,"column":9}' "$work/out" || fail "no JSON line for the text's warning"
    grep -q '"file":".*l.tsv","line":1,"column":12}' "$work/out" || fail "no JSON line for the look-up file's warning"
    [ "$(grep '"warning"' "$work/out" | head -n 1 | grep -c 't.txt')" = 1 ] || fail "the text's warning is not first"
    ;;
bounded_memory)
    # Text input is read a piece at a time: 100 MB of text, named or piped, and 200 MB of NUL
    # bytes piped (each one warned about) run in an address space of 300 MB, where holding
    # the text whole, as --print-input does, cannot.
    limit=300000
    line=$(printf 'El Sr. P\xc3\xa9rez lleg\xc3\xb3 a las 9:30; seg\xc3\xban la p\xc3\xa1g. 12, \xc2\xbfvendr\xc3\xa1? <ESC>R5S\xc3\xad.')
    yes "$line" | head -n 1250000 >"$work/big.txt"   # 80 bytes a line
    (ulimit -v $limit; "$cli" --print-input "$work/big.txt" >/dev/null 2>&1) && fail "the limit lets the whole text be held"
    for form in file pipe; do
        if [ $form = file ]; then (set -o pipefail; ulimit -v $limit; "$cli" "$work/big.txt" --json 2>"$work/err" | tail -n 2 >"$work/out")
        else (set -o pipefail; ulimit -v $limit; cat "$work/big.txt" | "$cli" --json 2>"$work/err" | tail -n 2 >"$work/out"); fi
        status=$?
        last="velmora-cli --json (100 MB, $form) under ulimit -v $limit"
        expect_status 0
        tail -n 1 "$work/out" | grep -qx '{"n":[0-9]*,"result":-5}' || fail "the text did not reach its end"
        head -n 1 "$work/out" | grep -qF '"text":"Sí."' || fail "the last chunk is not the text's last sentence"
    done
    (ulimit -v $limit; head -c 200000000 /dev/zero | "$cli" 2>"$work/err" >"$work/out")
    status=$?
    last="head -c 200000000 /dev/zero | velmora-cli under ulimit -v $limit"
    expect_status 0
    expect_out "<stdin>, 200000000 bytes"
    expect_err "<stdin>:1:20: warning: the control byte 0x00"
    expect_err "... and 199999980 more"
    ;;
*)
    echo "cli_checks.sh: no check named '$check'"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] && echo "PASS ($check)"
[ "$failures" -eq 0 ]
