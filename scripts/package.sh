#!/usr/bin/env bash
# Builds the Debian package meshwright_<version>_<arch>.deb with CPack.
#   scripts/package.sh              configure build-deb/ for /usr, build, package
#   scripts/package.sh --check      then unpack the package into a temporary root and
#                                   run the programs from there (nothing touches /usr)
#   scripts/package.sh --lintian    then run lintian on it (fails on errors)
#   BUILD_DIR=build scripts/package.sh   package another build folder (it is
#                                   reconfigured for the prefix /usr)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0 lint=0
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    --lintian) lint=1 ;;
    *) echo "usage: $0 [--check] [--lintian]" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
build=${BUILD_DIR:-build-deb}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
else
  # Debian's usual hardening: stack protector, checked buffer functions, read-only
  # relocations bound at start.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DMESHWRIGHT_BUILD_TESTS=OFF -DMESHWRIGHT_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security" \
    "-DCMAKE_CXX_FLAGS=-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security" \
    "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" \
    >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/meshwright_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/meshwright_*.deb)
deb=${debs[0]}
echo "Built $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends

if [ $check -eq 1 ]; then
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  bin="$root/usr/bin"
  sample="$build/bin/samples/sample_damaged.stl"
  echo "== Unpacked into $root; the engine the programs load:"
  for program in meshwright tarq; do
    loaded=$(env -u LD_LIBRARY_PATH LD_TRACE_LOADED_OBJECTS=1 "$bin/$program" | grep libkalvo)
    echo "  $program: $loaded"
    case $loaded in
      *"=> $root/"*) ;;
      *) echo "error: $program does not load the engine of its own tree" >&2; exit 1 ;;
    esac
  done
  echo "== meshwright from the package on the bundled sample"
  "$bin/meshwright" --version
  "$bin/meshwright" repair --quiet -o "$root/sample_fixed.stl" "$sample"
  "$bin/meshwright" info "$root/sample_fixed.stl"
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin/tarq" --version
  share="$root/usr/share"
  desktop-file-validate "$share"/applications/*.desktop
  appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
  echo "Package check passed."
fi
if [ $lint -eq 1 ]; then
  lintian --fail-on error --info "$deb"
  echo "lintian: no errors."
fi
