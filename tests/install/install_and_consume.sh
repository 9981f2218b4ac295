#!/bin/bash
# SPDX-License-Identifier: MIT
# install_and_consume.sh <build dir> <source dir> <version> [<toolchain file> <wine-run>]
#
# Installs the build tree into a fresh prefix, checks that everything a user and another
# project need is there, then builds tests/install/consumer against the prefix by
# find_package(Velmora), by pkg-config, against the static library and (natively) by the
# README's one compiler line, and runs each as a user would: natively with an empty
# environment, so only the program's own rpath or the system can find the library; under
# Wine with the installed DLL beside the program.
set -u
build=$1
source=$2
version=$3
toolchain=${4:-}
runner=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

if [ -n "$toolchain" ]; then
    files="bin/VELMORA.DLL lib/libVELMORA.dll.a bin/velmora-cli.exe"
else
    files="lib/libvelmora.so lib/libvelmora.so.${version%%.*} lib/libvelmora.so.$version bin/velmora-cli"
fi
doc=share/doc/velmora
for file in include/velmora.h $files lib/libvelmora.a lib/cmake/Velmora/VelmoraConfig.cmake \
            lib/cmake/Velmora/VelmoraConfigVersion.cmake lib/pkgconfig/velmora.pc \
            share/man/man1/velmora-cli.1 share/bash-completion/completions/velmora-cli \
            $doc/README.md $doc/docs/integration.md $doc/docs/control-codes.md $doc/docs/ssml.md \
            $doc/docs/velmora-cli.schema.json $doc/CHANGELOG.md $doc/LICENSE $doc/python/README.md \
            share/velmora/samples/muestra.txt; do
    [ -e "$prefix/$file" ] || fail "the prefix has no $file"
done
# The packages' copies of the licence stay out of a plain installation.
[ -e "$prefix/share/doc/libvelmora2" ] && fail "a plain installation got the packages' share/doc/libvelmora2"
# Every relative link of the installed documents leads to an installed file.
for page in $(cd "$prefix" && find $doc -name '*.md'); do
    for link in $(grep -o '\]([^)#]*[)#]' "$prefix/$page" | sed 's/^](//; s/[)#]$//' | grep -v '^[a-z]*:' | sort -u); do
        [ -n "$link" ] && { [ -e "$(dirname "$prefix/$page")/$link" ] || fail "$page links to $link, not installed"; }
    done
done
if [ -z "$toolchain" ]; then
    soname=$(objdump -p "$prefix/lib/libvelmora.so.$version" | awk '$1 == "SONAME" {print $2}')
    [ "$soname" = "libvelmora.so.${version%%.*}" ] || fail "SONAME '$soname', expected libvelmora.so.${version%%.*}"
    # The installed program finds the installed library and sample by itself, from where
    # it lies, with nothing in its environment.
    env -i PATH=/usr/bin:/bin "$prefix/bin/velmora-cli" --sample --verbose >"$work/cli.out" 2>&1 ||
        fail "the installed velmora-cli: $(head -n 3 "$work/cli.out")"
    grep -q "^velmora-cli: library $prefix/" "$work/cli.out" ||
        fail "the installed velmora-cli loads another library: $(grep '^velmora-cli: library' "$work/cli.out")"
fi

# run <exe>: the consumer as a user runs it: natively with an empty environment, under Wine
# with the installed DLL copied beside it (and none beside a program linked statically).
run() {
    if [ -n "$toolchain" ]; then
        case "$1" in */static/*) ;; *) cp "$prefix/bin/VELMORA.DLL" "$(dirname "$1")/" ;; esac
        "$runner" "$1"
    else
        env -i PATH=/usr/bin:/bin "$1"
    fi
}

expected="version $version"
ways="package pkg-config static"
# Natively also as part of another project's tree (add_subdirectory, as FetchContent does).
[ -z "$toolchain" ] && ways="$ways add_subdirectory"
for way in $ways; do
    args=(-G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release)
    [ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    [ "$way" = pkg-config ] && args+=(-DUSE_PKG_CONFIG=ON)
    [ "$way" = static ] && args+=(-DVELMORA_STATIC=ON)
    [ "$way" = add_subdirectory ] && args+=(-DVELMORA_SOURCE="$source")
    # pkg-config finds the prefix's file only through PKG_CONFIG_PATH (CMAKE_PREFIX_PATH also
    # feeds it, but the cross build must not see the machine's own .pc files).
    if ! PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" cmake -S "$source/tests/install/consumer" -B "$work/$way" \
            "${args[@]}" >"$work/$way.log" 2>&1 ||
       ! cmake --build "$work/$way" -j 6 >>"$work/$way.log" 2>&1; then
        fail "the consumer does not build by $way"
        tail -n 20 "$work/$way.log"
        continue
    fi
    exe=$work/$way/consumer
    [ -n "$toolchain" ] && exe=$exe.exe
    out=$(run "$exe" | tr -d '\r')
    echo "$out" | grep -qx "$expected" || fail "by $way the consumer says '$out', expected '$expected'"
    echo "$out" | grep -qx "chunk |Adios.|" || fail "by $way the consumer did not get the second chunk: '$out'"
    echo "$out" | grep -qx "banner VELMORA (Spa ESP) V2.01.05" || fail "by $way the banner is '$out'"
    if [ "$way" = static ]; then
        objdump -p "$exe" | grep -Eiq 'NEEDED +libvelmora|DLL Name: VELMORA' && fail "the static consumer needs the shared library"
    fi
done

if [ -n "$toolchain" ] && [ -f "$work/package/consumer.exe" ]; then
    # Where the README says the DLL must be: without it beside the program (or on PATH) the
    # program does not start.
    mkdir "$work/alone" && cp "$work/package/consumer.exe" "$work/alone/"
    "$runner" "$work/alone/consumer.exe" >"$work/alone.out" 2>&1 && fail "the consumer started without VELMORA.DLL"
    grep -qx "$expected" "$work/alone.out" && fail "the consumer ran without VELMORA.DLL"
fi

if [ -z "$toolchain" ]; then
    # The README's line for a Makefile: pkg-config, and an rpath to the prefix's library
    # directory, without which the program does not start from a prefix outside the
    # system's directories.
    pc() { PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config "$@"; }
    app=$source/tests/install/consumer/consumer.c
    # shellcheck disable=SC2046
    if cc -o "$work/by-hand" "$app" $(pc --cflags --libs velmora) -Wl,-rpath,"$(pc --variable=libdir velmora)" \
           2>"$work/cc.log"; then
        run "$work/by-hand" | grep -qx "$expected" || fail "the consumer built by the README's line: $(run "$work/by-hand" 2>&1)"
    else
        fail "the README's compiler line: $(head -n 5 "$work/cc.log")"
    fi
    # Without the rpath it starts only when LD_LIBRARY_PATH names the directory.
    # shellcheck disable=SC2046
    cc -o "$work/no-rpath" "$app" $(pc --cflags --libs velmora) 2>>"$work/cc.log" || fail "cc without an rpath"
    run "$work/no-rpath" >"$work/no-rpath.out" 2>&1 && fail "a program without an rpath found the library by itself"
    grep -q 'libvelmora.so.2: cannot open shared object file' "$work/no-rpath.out" ||
        fail "without an rpath: '$(cat "$work/no-rpath.out")', not the loader's message the README quotes"
    env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH="$prefix/lib" "$work/no-rpath" | grep -qx "$expected" ||
        fail "LD_LIBRARY_PATH=$prefix/lib does not let it start"
    # The static library alone, by hand, with the C++ run time that pkg-config --static adds.
    # shellcheck disable=SC2046
    cc -o "$work/static-by-hand" "$app" $(pc --cflags velmora) "$prefix/lib/libvelmora.a" \
        $(pc --libs-only-l --static velmora | sed 's/-lvelmora//') 2>>"$work/cc.log" &&
        run "$work/static-by-hand" | grep -qx "$expected" || fail "the static library linked by hand: $(tail -n 5 "$work/cc.log")"
    ways="$ways, the README's line"
fi

# The pkg-config file itself, as a Makefile would use it.
flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs velmora)
include=$(echo "$flags" | tr ' ' '\n' | sed -n 's/^-I//p')
[ "$(realpath "$include")" = "$(realpath "$prefix/include")" ] || fail "pkg-config --cflags: '$flags'"
[ "$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --modversion velmora)" = "$version" ] ||
    fail "pkg-config --modversion is not $version"

[ "$failures" -eq 0 ] && echo "PASS: installed into a prefix; a consumer builds by $ways"
[ "$failures" -eq 0 ]
