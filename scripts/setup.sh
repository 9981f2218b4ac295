#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need on Debian 12, each package only when it is
# missing. `setup.sh native` stops after the native build tools, with the bridge's XML
# parser, its speech engine and the browser its page is checked in; the default adds the
# Windows cross compiler, Wine (with the i386 architecture) and the fuzzing and benchmark
# tools.
set -eu

native="flex cmake ninja-build g++ googletest libicu-dev pkgconf python3-jsonschema python3-pip dpkg-dev mandoc libexpat1-dev libespeak-ng-dev espeak-ng chromium"
full="$native g++-mingw-w64-i686-posix wine wine32 unzip clang libclang-rt-14-dev zlib1g-dev manpages-es valgrind time"
case "${1:-full}" in
  native) wanted=$native ;;
  *) wanted=$full ;;
esac

missing=""
for package in $wanted; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
case "$missing" in
  *wine32*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
