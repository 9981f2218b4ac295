#!/bin/bash
# SPDX-License-Identifier: MIT
# packages.sh <build dir> <source dir> <version> [<toolchain file> <wine-run>]
#
# Makes the packages with CPack and checks them as a packager and a user would. Natively:
# the three .deb packages of the Debian split, each file in one of them, their dependencies,
# stripped binaries; then all three unpacked with dpkg -x into a scratch root, a consumer
# built against it by its CMake package and by pkg-config, and velmora-cli run from it.
# For Windows: the zip holds the DLL, its import library, the header, velmora-cli.exe and
# the licence, and the program runs under Wine from the unpacked zip.
set -u
build=$1
source=$2
version=$3
toolchain=${4:-}
runner=${5:-}
major=${version%%.*}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi

if [ -n "$toolchain" ]; then
    zip=$work/packages/velmora-$version-win32.zip
    [ -f "$zip" ] || { ls "$work/packages"; echo "FAIL: no velmora-$version-win32.zip"; exit 1; }
    mkdir "$work/unzipped"
    (cd "$work/unzipped" && unzip -q "$zip") || fail "unzip"
    top=$work/unzipped/velmora-$version-win32
    for file in bin/VELMORA.DLL lib/libVELMORA.dll.a include/velmora.h bin/velmora-cli.exe lib/libvelmora.a \
                share/doc/velmora/LICENSE share/doc/velmora/docs/integration.md; do
        [ -e "$top/$file" ] || fail "the zip has no $file"
    done
    out=$("$runner" "$top/bin/velmora-cli.exe" --version | tr -d '\r')
    echo "$out" | grep -qx "velmora-cli $version (SPDX-License-Identifier: MIT)" ||
        fail "velmora-cli.exe from the zip: '$out'"
    [ "$failures" -eq 0 ] && echo "PASS: the Windows zip holds the DLL, its import library, the header and the program"
    [ "$failures" -eq 0 ]
    exit
fi

arch=$(dpkg --print-architecture)
runtime=libvelmora$major
# deb <package>: its file.
deb() { echo "$work/packages/$1_${version}_$arch.deb"; }
for package in $runtime libvelmora-dev velmora-cli; do
    [ -f "$(deb $package)" ] || { ls "$work/packages"; echo "FAIL: no $(basename "$(deb $package)")"; exit 1; }
    [ "$(dpkg-deb -f "$(deb $package)" Package)" = "$package" ] || fail "$package: wrong Package field"
    [ "$(dpkg-deb -f "$(deb $package)" Version)" = "$version" ] || fail "$package: Version is not $version"
    dpkg-deb -c "$(deb $package)" | awk '{print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$' >"$work/$package.files"
done

# contains <package> <path>... / lacks <package> <pattern>
contains() {
    local package=$1
    shift
    for path in "$@"; do grep -qx "$path" "$work/$package.files" || fail "$package has no $path"; done
}
lacks() { grep -E "$2" "$work/$1.files" && fail "$1 holds files matching $2"; }
contains $runtime usr/lib/libvelmora.so.$major usr/lib/libvelmora.so.$version usr/share/doc/velmora/LICENSE
lacks $runtime 'include/|\.a$|\.so$|bin/|cmake|pkgconfig'
contains libvelmora-dev usr/include/velmora.h usr/lib/libvelmora.so usr/lib/libvelmora.a \
    usr/lib/cmake/Velmora/VelmoraConfig.cmake usr/lib/pkgconfig/velmora.pc usr/share/doc/velmora/docs/integration.md
lacks libvelmora-dev 'libvelmora\.so\.|bin/'
contains velmora-cli usr/bin/velmora-cli usr/share/man/man1/velmora-cli.1 \
    usr/share/bash-completion/completions/velmora-cli usr/share/doc/velmora/docs/ssml.md
lacks velmora-cli 'lib/libvelmora|include/'
for package in $runtime libvelmora-dev velmora-cli; do contains $package usr/share/doc/$package/copyright; done
# A file in two packages would stop dpkg from installing them together.
for package in $runtime libvelmora-dev velmora-cli; do
    # Directories are shared; files are not.
    dpkg-deb -c "$(deb $package)" | awk '$1 !~ /^d/ {print $6}'
done | sort | uniq -d >"$work/twice"
[ -s "$work/twice" ] && fail "files in two packages: $(tr '\n' ' ' <"$work/twice")"

# Dependencies: the library's from dpkg-shlibdeps, the others on the same release of it.
depends() { dpkg-deb -f "$(deb "$1")" Depends; }
depends $runtime | grep -q 'libc6 (>=' || fail "$runtime Depends: '$(depends $runtime)', no libc6"
depends $runtime | grep -q 'libstdc++6 (>=' || fail "$runtime Depends: '$(depends $runtime)', no libstdc++6"
depends $runtime | grep -q velmora && fail "$runtime depends on itself: '$(depends $runtime)'"
for package in libvelmora-dev velmora-cli; do
    depends $package | grep -q "$runtime (= $version)" || fail "$package Depends: '$(depends $package)'"
done
dpkg-deb -I "$(deb $runtime)" shlibs 2>/dev/null | grep -q "^libvelmora $major $runtime" ||
    fail "$runtime has no shlibs file naming libvelmora $major"

# Unpacked into a scratch root: stripped, and usable.
root=$work/root
for package in $runtime libvelmora-dev velmora-cli; do dpkg -x "$(deb $package)" "$root"; done
for binary in usr/lib/libvelmora.so.$version usr/bin/velmora-cli; do
    objdump -h "$root/$binary" | grep -q '\.debug_info' && fail "$binary is not stripped"
done
objdump -T "$root/usr/lib/libvelmora.so.$version" | grep -q 'VELMORA_2 *stdOpen$' || fail "stdOpen without its version"
out=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/velmora-cli" --sample --verbose 2>&1)
echo "$out" | grep -q "^velmora-cli: library $root/usr/" || fail "velmora-cli from the packages: $(echo "$out" | head -n 3)"
expected="version $version"
for way in package pkg-config static; do
    args=(-G Ninja -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_BUILD_TYPE=Release)
    [ "$way" = pkg-config ] && args+=(-DUSE_PKG_CONFIG=ON)
    [ "$way" = static ] && args+=(-DVELMORA_STATIC=ON)
    if ! PKG_CONFIG_LIBDIR="$root/usr/lib/pkgconfig" cmake -S "$source/tests/install/consumer" -B "$work/$way" \
            "${args[@]}" >"$work/$way.log" 2>&1 || ! cmake --build "$work/$way" >>"$work/$way.log" 2>&1; then
        tail -n 20 "$work/$way.log"
        fail "the consumer does not build against the packages by $way"
        continue
    fi
    # As the packages would be installed in /usr: found without help only when linked in.
    if [ "$way" = static ]; then
        out=$(env -i PATH=/usr/bin:/bin "$work/$way/consumer")
    else
        out=$(env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH="$root/usr/lib" "$work/$way/consumer")
    fi
    echo "$out" | grep -qx "$expected" || fail "the consumer built by $way against the packages says '$out'"
done

# The Python package finds the packages' library by the loader's search, as it would in /usr.
if [ -x /usr/bin/python3 ]; then
    if PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 /usr/bin/python3 -m pip install -q --no-build-isolation \
            --no-cache-dir --target "$work/site" "$source/python" >"$work/pip.log" 2>&1; then
        out=$(cd "$work" && env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH="$root/usr/lib" PYTHONPATH="$work/site" \
              /usr/bin/python3 -c 'import velmora; m = velmora.Module(); print(m._lib._name, m.sentences("Hola. Adiós."))' 2>&1)
        [ "$out" = "libvelmora.so.$major ['Hola.', 'Adiós.']" ] || fail "the Python package with the packages' library: $out"
    else
        fail "pip install ./python: $(tail -n 5 "$work/pip.log")"
    fi
fi

[ "$failures" -eq 0 ] && echo "PASS: $runtime, libvelmora-dev and velmora-cli split, depend and build a consumer"
[ "$failures" -eq 0 ]
