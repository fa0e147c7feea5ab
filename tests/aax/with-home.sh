#!/usr/bin/env bash
# Runs a command under a product home and HOME of its own that play the given sample library:
#   with-home.sh LIBRARY_DIR COMMAND [ARGS...]
set -euo pipefail
library="$1"; shift
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/product/GRW/Configs"
# The amp's triode tables of the build folder, when the caller names them (computed only once).
if [ -n "${GRW_TEST_TABLE_DIR:-}" ]; then
    mkdir -p "$GRW_TEST_TABLE_DIR"
    ln -s "$GRW_TEST_TABLE_DIR" "$root/product/Table"
fi
printf '<plist version="1.0"><dict><key>InstDir</key><string>%s</string></dict></plist>' "$library" \
    > "$root/product/GRW/Configs/com.vornaksound.GRW.inst.plist"
HOME="$root" GRW_HOME="$root/product" XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= "$@"
