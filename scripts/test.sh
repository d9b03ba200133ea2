#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite twice: once as built for users
# (benchmarks compiled, not run; then packaged as a .deb whose contents are checked), once under
# AddressSanitizer and UndefinedBehaviorSanitizer with clang, which also runs every fuzz target
# briefly. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIREBAY_BENCH=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs")
scripts/check_package.sh build/test

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DQUIREBAY_SANITIZE=ON -DQUIREBAY_FUZZ=ON
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/sanitize && ctest --output-on-failure -j "$jobs"
