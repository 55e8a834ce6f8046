#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds and runs two consumers
# against the installed tree only: one through find_package(zelph), one
# through pkg-config. Also installs the Python package offline from the
# checkout and imports it against the installed library.
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: tools/check_install.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix with space"

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libzelph.so' | head -1)")

echo "find_package(zelph):"
cmake -S "$root/tests/install" -B "$tmp/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-consumer" >/dev/null
"$tmp/cmake-consumer/consumer"

echo "pkg-config --cflags --libs zelph:"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# pkg-config prints spaces in paths escaped for the shell; eval undoes that.
eval "flags=($(pkg-config --cflags --libs zelph))"
cc -std=c11 "$root/tests/install/consumer.c" "${flags[@]}" -Wl,-rpath,"$libdir" -o "$tmp/pc-consumer"
"$tmp/pc-consumer"

echo "installed zelph host:"
"$prefix/bin/zelph" -e 'PUTREGASCIIZ "18446744073709551616" 0; DEC2HUGE 0 1; HUGE2HEX 1 1; GETREG 1'

echo "pip install --no-build-isolation bindings/python:"
# The build backend is setuptools with wheel, as Debian ships them
# (python3-setuptools, python3-wheel); take the Python that has both.
py=python3
if ! python3 -c 'import setuptools, wheel' 2>/dev/null && [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; fi
status=0
"$py" -m pip install --quiet --no-build-isolation --no-deps --no-index --target "$tmp/site" \
  "$root/bindings/python" >"$tmp/pip.log" 2>&1 || status=$?
rm -rf "$root/bindings/python/zelph.egg-info" "$root/bindings/python/build"
if [ "$status" != 0 ]; then cat "$tmp/pip.log"; exit "$status"; fi
PYTHONPATH="$tmp/site" ZELPH_LIBRARY="$libdir/libzelph.so" "$py" -c '
import zelph
z = zelph.load()
z.put_int(0, 2**64)
z.huge2dec(0, 1)
print("zelph from", zelph.__file__, "->", z.get(1).decode())
assert z.get(1) == b"18446744073709551616"'
echo "install check passed"
