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

# A few seconds of each fuzz target, in a clang build of its own (tools/fuzz.sh); ctest above
# replayed every input they ever found a fault with.
if [ "${GRW_SKIP_FUZZ:-0}" != "1" ]; then
    bash tools/fuzz.sh all "${GRW_FUZZ_SECONDS:-5}"
fi

# The sanitizer pass covers the engine and GUI tests; the plug-in host test (which compiles the
# framework's hosting code once more) runs in the release pass only, to keep CI short on two cores.
if [ "${GRW_SKIP_SANITIZERS:-0}" != "1" ]; then
    GRW_TARGETS="grw_tests grw_gui_tests" bash tools/build.sh build-asan \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRW_SANITIZE=ON -DGRW_BUILD_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd build-asan && ctest --output-on-failure -j "$jobs" -E "grw_host_test|HostedPlugin|Lv2Bundle")
fi
