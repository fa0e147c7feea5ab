#!/usr/bin/env bash
# check-exports.sh AAX_BUNDLE VST3_BINARY STANDALONE LV2_BUNDLE_DIR
set -euo pipefail
expected="ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent ACFRegisterPlugin ACFShutdown ACFStartup"
got="$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')"
if [ "$got" != "$expected" ]; then
    echo "the AAX bundle exports: $got" >&2
    echo "expected exactly:       $expected" >&2
    exit 1
fi
for other in "$2" "$3" "$4"/*.so; do
    if nm -D --defined-only "$other" | grep -q ' ACF'; then
        echo "$other exports an AAX entry point" >&2
        exit 1
    fi
done
echo "the AAX bundle exports exactly the seven entry points; the other formats none"
