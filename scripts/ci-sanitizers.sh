#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built with clang together with the fuzz targets (each seed of theirs is a test
# too), then every fuzz target for a short while on its corpus.
#   scripts/ci-sanitizers.sh [SECONDS_PER_FUZZ_TARGET]
# SANITIZE_BUILD_DIR names the build folder (build-fuzz); MESHWRIGHT_WERROR=ON
# makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${SANITIZE_BUILD_DIR:-build-fuzz}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 with line tables: quick to build, quick enough to run, and stack traces
# that name the line. lld links the large instrumented programs much faster.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DMESHWRIGHT_FUZZ=ON -DMESHWRIGHT_BUILD_BENCH=OFF -DMESHWRIGHT_WERROR="${MESHWRIGHT_WERROR:-OFF}" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
# The package's own checks install files, which says nothing new under sanitizers.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE packaging -E '^tarq_mainwindow[.]'
# (On some kernels LeakSanitizer reads a garbage range for the thread-local storage of the image plugins the
# main window's tests load, and its tracer dies at exit: those tests run without scanning thread-local storage,
# which can only report a leak that is not one, never hide one.)
LSAN_OPTIONS="$LSAN_OPTIONS:use_tls=0" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE packaging \
  -R '^tarq_mainwindow[.]'
scripts/fuzz.sh "${1:-20}" "$build"
