#!/usr/bin/env bash
# Sets everything up, builds Quirebay and starts it on the sample reader (extra arguments pass on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIREBAY_TESTS=OFF
cmake --build build/release --target quirebay
exec build/release/src/app/quirebay --demo "$@"
