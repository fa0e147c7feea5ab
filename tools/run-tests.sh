#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the release build first, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash tools/install-deps.sh
jobs="$(nproc)"

bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release
(cd build && ctest --output-on-failure -j "$jobs")

if [ "${GRW_SKIP_SANITIZERS:-0}" != "1" ]; then
    bash tools/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRW_SANITIZE=ON -DGRW_BUILD_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd build-asan && ctest --output-on-failure -j "$jobs")
fi
