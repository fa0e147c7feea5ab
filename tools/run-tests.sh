#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the release build first, then the engine,
# GUI and AAX tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash tools/install-deps.sh
# Includes point down the rooms of src/ (tools/check-includes.py): a second, before any build.
/usr/bin/python3 tools/check-includes.py
jobs="$(nproc)"
# Many tests wait (for a thread, a tool, a virtual screen) as much as they compute: twice as many
# test processes as cores keep the cores busy.
test_jobs="${GRW_TEST_JOBS:-$((2 * jobs))}"

started=$SECONDS
# Wall time, then the processor time so far (user, system) of this script and of everything it
# ran. `times` runs in this shell itself: in a subshell or a pipe it would count nothing.
phase() { echo "== $1: $((SECONDS - started)) s since the start; processor time so far:"; times; }

# Tests run with a temporary folder of their own: whatever they leave in it is a fault.
run_tests() {
    local build_dir="$1"; shift
    local tmp status=0
    tmp="$(mktemp -d)"
    (cd "$build_dir" && TMPDIR="$tmp" ctest --output-on-failure -j "$test_jobs" "$@") || status=$?
    if [ -n "$(ls -A "$tmp")" ]; then
        echo "The tests left files in their temporary folder:" >&2
        (cd "$tmp" && find . -maxdepth 2 | sort) >&2
        status=1
    fi
    rm -rf "$tmp"
    return $status
}

# Our large targets compile as unity sources with the framework's headers precompiled, the
# build's defaults (cmake/GrwDependencies.cmake): CI starts with an empty compiler cache, and
# batches parse our own headers once instead of once per file, the framework's once per target.
# GRW_UNITY_BUILD=OFF builds one object per file, without precompiled headers.
export GRW_UNITY_BUILD="${GRW_UNITY_BUILD:-ON}"
unity="$GRW_UNITY_BUILD"
# The real Guitar Pro files some tests read lie beside the project (../shared/fixtures) or where
# GRW_FIXTURES_DIR says; without them those tests are left out, and the end says so.
fixtures=()
[ -z "${GRW_FIXTURES_DIR:-}" ] || fixtures=(-DGRW_FIXTURES_DIR="$GRW_FIXTURES_DIR")
bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release -DGRW_UNITY_BUILD="$unity" -DGRW_PRECOMPILED_HEADERS="$unity" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${fixtures[@]}"
phase "release build"
# In a batch a file may lean on what the files before it include or declare, or on the
# precompiled headers, and still build; the build that compiles each file alone would fail. The
# files of the batches that changed (since the branch left main, or on main in the last commit or
# merge), and those including a header that did, are compiled once more on their own (syntax only)
# with their batch's command; every file of them would take most of an hour on two cores
# (tools/compile-alone.py --all does that).
/usr/bin/python3 tools/compile-alone.py build --jobs "${GRW_JOBS:-$jobs}"
phase "each file alone"
run_tests build
phase "release tests"

# Both passes replay every input the fuzz targets ever found a fault with (ctest's FuzzFindings).
# Fuzzing itself needs a clang build of its own (tools/fuzz.sh); GRW_FUZZ_SECONDS=N runs each
# target N seconds here too.
if [ "${GRW_FUZZ_SECONDS:-0}" != "0" ]; then
    bash tools/fuzz.sh all "$GRW_FUZZ_SECONDS"
    phase "fuzz"
fi

# The sanitizer pass covers the engine, GUI and AAX tests and the plug-in message thread's; the
# plug-in host test (which compiles the framework's hosting code once more) and the tests of the
# command-line tools run in the release pass only, to keep CI short on two cores
# (tests/CMakeLists.txt, tests/gui/CMakeLists.txt).
# It links the release build's framework library and embedded resources and plays its sample
# libraries: none of them is ours to check (the generators that make them are built and tested
# in the release pass), and all would cost more to build again with the sanitizers than our own code.
if [ "${GRW_SKIP_SANITIZERS:-0}" != "1" ]; then
    GRW_TARGETS="grw_tests grw_gui_tests grw_aax_tests grw_aax_bundle_tests grw-aax-test-host grw_message_thread_test" bash tools/build.sh build-asan \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRW_SANITIZE=ON -DGRW_BUILD_BENCH=OFF -DGRW_UNITY_BUILD="$unity" \
        -DGRW_PRECOMPILED_HEADERS="$unity" \
        -DGRW_PREBUILT_JUCE_DIR="$here/build" -DGRW_PREBUILT_LIBRARIES_DIR="$here/build" \
        -DGRW_PREBUILT_RESOURCES_DIR="$here/build" "${fixtures[@]}"
    phase "sanitizer build"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_tests build-asan -E "grw_host_test|HostedPlugin|PluginBinaries|Lv2Bundle|Lv2Properties|Lv2ManifestHelper|AAXBundleExports|StandaloneShowsMissingOutput|StandaloneQuitsOnSignal"
    phase "sanitizer tests"
fi

# Once, at the end: the tests a clone without the Guitar Pro collection leaves out (tests/CMakeLists.txt).
if [ -s build/left-out-tests.txt ]; then
    cat build/left-out-tests.txt
fi
