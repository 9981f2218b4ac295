#!/bin/sh
# SPDX-License-Identifier: MIT
# check_exports.sh <objdump> <library>: the library exports exactly the eight entry
# points; a DLL by the fixed ordinals, importing only system DLLs.
set -eu
objdump=$1
library=$2
fail() { echo "export_table: $*" >&2; exit 1; }

case "$library" in
*.DLL|*.dll)
  table=$("$objdump" -p "$library")
  for entry in "1 stdClose" "2 stdCommand" "3 stdGetMessage" "4 stdOpen" "5 stdSetResources" "6 stdVers" \
               "97 DllRegisterServer" "98 DllUnregisterServer"; do
    ordinal=${entry%% *}
    name=${entry#* }
    # The name table lists each name with its ordinal less the base of 1.
    index=$((ordinal - 1))
    echo "$table" | grep -Eq "^[[:space:]]*\[ *$index\] $name\$" || fail "$name is not exported as ordinal $ordinal"
    echo "$table" | grep -Eq "^[[:space:]]*\[ *$index\] \+base\[ *$ordinal\] " || fail "ordinal $ordinal is empty"
  done
  count=$(echo "$table" | grep -Ec '^[[:space:]]*\[ *[0-9]+\] \+base\[')
  [ "$count" -eq 8 ] || fail "expected 8 exports, found $count"
  echo "$table" | grep -q '@' && fail "decorated names exported"
  imports=$(echo "$table" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')
  for dll in $imports; do
    case "$dll" in
      KERNEL32.DLL|MSVCRT.DLL|ADVAPI32.DLL|USER32.DLL|API-MS-WIN-*) ;;
      *) fail "imports $dll, which a host machine may not have" ;;
    esac
  done
  echo "exports and imports of $library are as they should be"
  ;;
*)
  # objdump -T: address, binding, kind, section, size, version, name; the version node
  # itself is an absolute symbol of its own name.
  table=$("$objdump" -T "$library")
  defined=$(echo "$table" | awk '$2 == "g" && $4 != "*UND*" && $4 != "*ABS*" && $NF !~ /^(_init|_fini)$/')
  names=$(echo "$defined" | awk '{print $NF}' | sort | tr '\n' ' ')
  expected="DllRegisterServer DllUnregisterServer stdClose stdCommand stdGetMessage stdOpen stdSetResources stdVers "
  [ "$names" = "$expected" ] || fail "exports are '$names', expected '$expected'"
  versions=$(echo "$defined" | awk '{print $(NF-1)}' | sort -u | tr '\n' ' ')
  [ "$versions" = "VELMORA_2 " ] || fail "the entry points carry the versions '$versions', expected VELMORA_2 alone"
  echo "$table" | awk '$4 == "*ABS*" {print $NF}' | grep -qx VELMORA_2 || fail "no version node VELMORA_2"
  echo "exports of $library are the entry points alone, each at version VELMORA_2"
  ;;
esac
