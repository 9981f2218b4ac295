#!/bin/sh
# SPDX-License-Identifier: MIT
# regsvr32 and reg of the build tree's Wine prefix against a VELMORA.DLL: what registration
# writes, what unregistration removes and what it keeps.
#
# Usage: regsvr32_test.sh <wine-run> <VELMORA.DLL>
# Exits 0 when every case passed, 1 when one failed, 77 (skipped) when the DLL is not built.
#
# reg ends its lines with CR LF, and HKCR is a view of HKLM\Software\Classes in the prefix.
# The wineserver stays up between the commands, so Wine starts once for the whole script.

WINE_RUN=$1
DLL=$2
if [ ! -f "$DLL" ]; then
    echo "skipped: $DLL has not been built"
    exit 77
fi
DLL_WIN="Z:$(printf '%s' "$DLL" | tr / '\\')"

LANGUAGE_KEY='HKLM\SOFTWARE\Corvane\TTS\V6.0\TPP\SPA_E'
CLASS_ID='{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}'
CLASS_KEY='HKCR\CLSID\'$CLASS_ID
MISC_KEY=$CLASS_KEY'\MiscInfo'
MACHINE_MISC_KEY='HKLM\Software\Classes\CLSID\'$CLASS_ID'\MiscInfo'

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
case_failed=0

fail() {
    echo "    FAILED: $*"
    case_failed=1
}

run_case() {
    case_failed=0
    "$1"
    if [ "$case_failed" = 0 ]; then
        echo "ok     $1"
    else
        echo "FAILED $1"
        failures=$((failures + 1))
    fi
}

reg() { "$WINE_RUN" reg "$@" 2>&1 | tr -d '\r'; }

regsvr32_result() {
    "$WINE_RUN" regsvr32 /s "$@" "$DLL_WIN" >/dev/null 2>&1
    echo $?
}

expect_register() {
    result=$(regsvr32_result)
    [ "$result" = 0 ] || fail "regsvr32 answered $result"
}

expect_unregister() {
    result=$(regsvr32_result /u)
    [ "$result" = 0 ] || fail "regsvr32 /u answered $result"
}

# Only the default value: listing a big key of the HKCR view takes Wine many seconds.
key_exists() { "$WINE_RUN" reg query "$1" /ve >/dev/null 2>&1; }

expect_key() { key_exists "$1" || fail "$1 is missing"; }

expect_no_key() { ! key_exists "$1" || fail "$1 is still there"; }

# A string value, exactly: reg prints name, type and data separated by four blanks.
expect_string() {
    reg query "$1" /v "$2" | grep -Fxq "    $2    REG_SZ    $3" ||
        fail "$1 $2 is not the string \"$3\": $(reg query "$1" /v "$2" | grep -F "$2")"
}

expect_no_value() {
    ! "$WINE_RUN" reg query "$1" /v "$2" >/dev/null 2>&1 || fail "$1 $2 is still there"
}

remove_module_keys() {
    reg delete 'HKLM\SOFTWARE\Corvane' /f >/dev/null
    reg delete "$CLASS_KEY" /f >/dev/null
    key_exists 'HKLM\SOFTWARE\Corvane' && fail "could not remove HKLM\\SOFTWARE\\Corvane"
    key_exists "$CLASS_KEY" && fail "could not remove $CLASS_KEY"
}

# Everything unregistration could reach: the keys below SOFTWARE and CLSID, and the trees
# of the module's two keys. (Exporting all of HKLM\SOFTWARE would take seconds each time.)
snapshot() {
    {
        reg query 'HKLM\SOFTWARE'
        reg query 'HKLM\Software\Classes\CLSID'
        reg query 'HKLM\SOFTWARE\Corvane' /s
        reg query 'HKLM\Software\Classes\CLSID\'"$CLASS_ID" /s
    } >"$SCRATCH/$1"
}

expect_unchanged_since() {
    snapshot after
    cmp -s "$SCRATCH/$1" "$SCRATCH/after" || fail "the registry changed: $(diff "$SCRATCH/$1" "$SCRATCH/after" | head -5)"
}

# ---- Cases ------------------------------------------------------------------------------

registration_writes_seven_strings() {
    remove_module_keys
    expect_register
    windows_directory=$("$WINE_RUN" cmd /c echo %windir% | tr -d '\r')
    expect_string "$LANGUAGE_KEY" CTX_TEXT "$CLASS_ID"
    expect_string "$LANGUAGE_KEY" Language Spanish
    expect_string "$MISC_KEY" Name "$windows_directory"'\Corvane\Tpp\VELMORA.DLL'
    expect_string "$MISC_KEY" Description 'Normal Text Processing'
    expect_string "$MISC_KEY" Version V6.00
    expect_string "$MISC_KEY" Command Text
    expect_string "$MISC_KEY" Manufacturer Corvane
    expect_string "$MACHINE_MISC_KEY" Manufacturer Corvane
}

registering_again_changes_nothing() {
    remove_module_keys
    expect_register
    snapshot before
    expect_register
    expect_unchanged_since before
}

unregistration_removes_keys_below_software_and_clsid() {
    remove_module_keys
    expect_register
    expect_unregister
    expect_no_key "$MISC_KEY"
    expect_no_key "$CLASS_KEY"
    expect_no_key "$LANGUAGE_KEY"
    expect_no_key 'HKLM\SOFTWARE\Corvane\TTS\V6.0\TPP'
    expect_no_key 'HKLM\SOFTWARE\Corvane\TTS\V6.0'
    expect_no_key 'HKLM\SOFTWARE\Corvane\TTS'
    expect_no_key 'HKLM\SOFTWARE\Corvane'
    expect_key 'HKLM\SOFTWARE'
    expect_key 'HKCR\CLSID'
}

foreign_value_keeps_language_key_and_ancestors() {
    remove_module_keys
    expect_register
    reg add "$LANGUAGE_KEY" /v Other /t REG_SZ /d theirs /f >/dev/null
    expect_unregister
    expect_no_value "$LANGUAGE_KEY" CTX_TEXT
    expect_no_value "$LANGUAGE_KEY" Language
    expect_string "$LANGUAGE_KEY" Other theirs
    expect_key 'HKLM\SOFTWARE\Corvane\TTS\V6.0\TPP'
    expect_key 'HKLM\SOFTWARE\Corvane\TTS\V6.0'
    expect_key 'HKLM\SOFTWARE\Corvane\TTS'
    expect_key 'HKLM\SOFTWARE\Corvane'
    expect_no_key "$CLASS_KEY"
    expect_key 'HKCR\CLSID'
}

unregistration_without_registration_changes_nothing() {
    remove_module_keys
    snapshot before
    expect_unregister
    expect_unchanged_since before
}

unregistration_beside_foreign_value_alone_changes_nothing() {
    remove_module_keys
    reg add "$LANGUAGE_KEY" /v Other /t REG_SZ /d theirs /f >/dev/null
    snapshot before
    expect_unregister
    expect_unchanged_since before
}

run_case registration_writes_seven_strings
run_case registering_again_changes_nothing
run_case unregistration_removes_keys_below_software_and_clsid
run_case foreign_value_keeps_language_key_and_ancestors
run_case unregistration_without_registration_changes_nothing
run_case unregistration_beside_foreign_value_alone_changes_nothing
remove_module_keys

echo "$failures case(s) failed"
[ "$failures" = 0 ]
