#!/usr/bin/env bash
# check-lv2-helper-quiet.sh HELPER LV2_LIBRARY
# Runs the build's LV2 manifest helper as the build does right after linking, on a copy of the
# plug-in's library, for an account that has nothing of the product yet (a HOME of its own, no
# GRW_HOME): the helper writes the same Turtle files as the bundle's, and the plug-in it loads only
# to describe says nothing on either stream and makes no folder of the user's.
set -euo pipefail
helper="$1"; library="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/lib"
cp "$library" "$work/lib/"
copy="$work/lib/$(basename "$library")"

status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" "$helper" "$copy" > "$work/out" 2> "$work/err" || status=$?

failed=0
if [ "$status" -ne 0 ]; then echo "the helper exited with $status" >&2; failed=1; fi
for stream in out err; do
    if [ -s "$work/$stream" ]; then
        echo "the helper's std$stream is not empty:" >&2; cat "$work/$stream" >&2; failed=1
    fi
done
if [ -e "$work/home/.local/share/Vornak Sound" ] || [ -e "$work/home/.cache/Vornak Sound" ]; then
    echo "the plug-in made folders in the account's home:" >&2; find "$work/home" -path "*Vornak Sound*" >&2; failed=1
fi
for ttl in manifest dsp ui; do
    if ! cmp -s "$work/lib/$ttl.ttl" "$(dirname "$library")/$ttl.ttl"; then
        echo "$ttl.ttl differs from the bundle's" >&2; failed=1
    fi
done
exit "$failed"
