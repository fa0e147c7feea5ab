#!/usr/bin/env bash
# Fuzzes the tablature import, the XML check and the AAX parameter chunk with libFuzzer:
#   tools/fuzz.sh [TARGET] SECONDS
#   TARGET   guitarpro, container, gpif, xml, chunk or all (the default)
#   SECONDS  how long each target runs
# Builds the fuzz targets with clang in build-fuzz (GRW_FUZZ_BUILD), seeds each corpus with the
# Guitar Pro collection beside the project (GRW_FIXTURES_DIR), or without it with the project's
# own sample songs (the GPX files' score documents for gpif and xml), and the kept findings, and
# runs the targets one after the other. An input that crashes, hangs or runs out of memory
# is left in build-fuzz/findings/TARGET and the script fails; once the fault is mended, keep the
# input in tools/fuzz/findings/TARGET, where ctest replays it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=(guitarpro container gpif xml chunk)

usage() { sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
if [ $# -eq 1 ]; then target=all; seconds="$1"
elif [ $# -eq 2 ]; then target="$1"; seconds="$2"
else echo "fuzz.sh: expected [TARGET] SECONDS (see --help)" >&2; exit 2; fi
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: SECONDS '$seconds' is not a whole number of 1 or more" >&2; exit 2
fi
if [ "$target" = all ]; then run=("${targets[@]}")
elif [[ " ${targets[*]} " == *" $target "* ]]; then run=("$target")
else echo "fuzz.sh: TARGET '$target' is not one of: ${targets[*]} all" >&2; exit 2; fi

build="${GRW_FUZZ_BUILD:-$here/build-fuzz}"
CC=clang-14 CXX=clang++-14 cmake -S "$here/tools/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --parallel "${GRW_JOBS:-$(nproc)}"

fixtures="${GRW_FIXTURES_DIR:-$here/../shared/fixtures}/guitarpro"
[ -d "$fixtures" ] || fixtures="$here/../../shared/fixtures/guitarpro"
if [ ! -d "$fixtures" ]; then
    fixtures="$build/sample-songs"
    rm -rf "$fixtures"
    "$build/grw-fuzz-seeds" "$fixtures"
    echo "fuzz.sh: no Guitar Pro collection beside the project (GRW_FIXTURES_DIR names one): starting from the project's own songs"
fi

seed() {
    local t="$1" corpus="$build/corpus/$1"
    mkdir -p "$corpus" "$build/findings/$t"
    case "$t" in
        guitarpro) cp "$fixtures"/*.gp[345] "$corpus"/ ;;
        container) cp "$fixtures"/*.gpx "$corpus"/ ;;
        gpif|xml)
            for f in "$fixtures"/*.gpx; do
                "$build/grw-fuzz-unpack" "$f" "$corpus/$(basename "$f" .gpx).gpif"
            done ;;
        chunk)
            # A chunk of two doubles, "Gain" 0.5 and "17" 1.0, and one of an int and a text.
            printf '\x01\x01\x01\x01d_Gain\x00\x00\x3f\xe0\x00\x00\x00\x00\x00\x00d_17\x00\x00\x00\x00\x3f\xf0\x00\x00\x00\x00\x00\x00' > "$corpus/seed-doubles"
            printf '\x01\x01\x01\x01l_0\x00\x00\x00\x00\x05r_1\x00abc\x00s_x\x00\x00\x12\x34\x00\x00' > "$corpus/seed-mixed" ;;
    esac
    find "$here/tools/fuzz/findings/$t" -type f ! -name '.*' -exec cp {} "$corpus"/ \;
}

for t in "${run[@]}"; do
    seed "$t"
    echo "fuzz.sh: $t for ${seconds} s"
    "$build/fuzz-$t" "$build/corpus/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$build/findings/$t/" -print_final_stats=1 2> "$build/fuzz-$t.log" \
        || { tail -40 "$build/fuzz-$t.log" >&2; echo "fuzz.sh: $t found a fault; its input is in $build/findings/$t" >&2; exit 1; }
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz-$t.log" | sed "s/^/  /"
done
