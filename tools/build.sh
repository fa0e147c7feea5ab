#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh BUILD_DIR [extra CMake arguments...]
# GRW_TARGETS, when set, names the targets to build (default: all); GRW_JOBS the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"; shift

export CCACHE_BASEDIR="$here"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$here" -B "$build_dir" -G Ninja "$@"
targets=()
for t in ${GRW_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" --parallel "${GRW_JOBS:-$(nproc)}" "${targets[@]}"
