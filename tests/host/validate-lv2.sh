#!/usr/bin/env bash
# Checks an LV2 bundle's Turtle files with Debian's validator (lv2_validate, package lv2-dev, which
# runs sord_validate from sordi) against the LV2 vocabularies Debian installs. The validator splits
# paths at spaces, so it reads a copy of the bundle at a plain path.
set -euo pipefail
bundle="$1"
if ! command -v lv2_validate > /dev/null || ! command -v sord_validate > /dev/null; then
    echo "lv2_validate or sord_validate is missing: install lv2-dev and sordi (tools/install-deps.sh)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$bundle" "$work/bundle.lv2"
cd "$work/bundle.lv2"

status=0
output="$(lv2_validate ./*.ttl 2>&1)" || status=$?
if [ "$status" -ne 0 ] || grep -q -E "^(error|warning)" <<< "$output"; then
    echo "$output"
    exit 1
fi
grep "^Found" <<< "$output"
