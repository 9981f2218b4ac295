#!/bin/bash
# install_and_consume.sh <build dir> <source dir> <version> [<toolchain file> <wine-run>]
#
# Installs the build tree into a fresh prefix, checks that everything a user and another
# project need is there, then builds tests/install/consumer against the prefix twice, by
# find_package(Velmora) and by pkg-config, and runs it (under Wine with a toolchain file).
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
for file in include/velmora.h $files lib/cmake/Velmora/VelmoraConfig.cmake \
            lib/cmake/Velmora/VelmoraConfigVersion.cmake lib/pkgconfig/velmora.pc \
            share/man/man1/velmora-cli.1 share/bash-completion/completions/velmora-cli \
            share/doc/velmora/integration.md share/doc/velmora/control-codes.md \
            share/doc/velmora/velmora-cli.schema.json share/doc/velmora/CHANGELOG.md share/doc/velmora/LICENSE \
            share/velmora/samples/muestra.txt; do
    [ -e "$prefix/$file" ] || fail "the prefix has no $file"
done
if [ -z "$toolchain" ]; then
    soname=$(objdump -p "$prefix/lib/libvelmora.so.$version" | awk '$1 == "SONAME" {print $2}')
    [ "$soname" = "libvelmora.so.${version%%.*}" ] || fail "SONAME '$soname', expected libvelmora.so.${version%%.*}"
    # The installed program finds the installed library and sample by itself.
    "$prefix/bin/velmora-cli" --sample >"$work/cli.out" 2>&1 || fail "the installed velmora-cli: $(head -n 3 "$work/cli.out")"
fi

# run <exe>: the consumer, natively or under Wine with the installed DLL beside it.
run() {
    if [ -n "$toolchain" ]; then
        cp "$prefix/bin/VELMORA.DLL" "$(dirname "$1")/"
        "$runner" "$1"
    else
        "$1"
    fi
}

expected="version $version"
ways="package pkg-config"
# Natively also as part of another project's tree (add_subdirectory, as FetchContent does).
[ -z "$toolchain" ] && ways="$ways add_subdirectory"
for way in $ways; do
    args=(-G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release)
    [ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    [ "$way" = pkg-config ] && args+=(-DUSE_PKG_CONFIG=ON)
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
done

# The pkg-config file itself, as a Makefile would use it.
flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs velmora)
include=$(echo "$flags" | tr ' ' '\n' | sed -n 's/^-I//p')
[ "$(realpath "$include")" = "$(realpath "$prefix/include")" ] || fail "pkg-config --cflags: '$flags'"
[ "$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --modversion velmora)" = "$version" ] ||
    fail "pkg-config --modversion is not $version"

[ "$failures" -eq 0 ] && echo "PASS: installed into a prefix; a consumer builds by $ways"
[ "$failures" -eq 0 ]
