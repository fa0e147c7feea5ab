#!/usr/bin/env bash
# check-standalone-quits.sh SIGNAL STANDALONE LIBRARY_DIR SCREENSHOT
# Starts the Standalone, waits until its window is up, sends it SIGNAL (TERM or INT) and checks that
# it quits as its window's close button makes it quit: exit status 0, and its settings file
# written with the instrument's state.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/standalone-session.sh"
signal="$1"

start_standalone "$2" "$3"
wait_for_notice "$4"

settings="$root/.config/Vornak Metal Grimward.settings"
if [ -f "$settings" ] && grep -q filterState "$settings"; then
    echo "the settings held the instrument's state before the signal" >&2
    exit 1
fi

kill -s "$signal" "$pid"
status=0
wait "$pid" || status=$?
pid=""
echo "exit status after SIG$signal: $status"
if [ "$status" -ne 0 ]; then
    cat "$root/standalone.log" >&2
    exit 1
fi
[ -f "$settings" ] || { echo "no settings file at $settings" >&2; exit 1; }
grep -q 'name="filterState"' "$settings" || { echo "the settings file holds no instrument state:" >&2; cat "$settings" >&2; exit 1; }
echo "settings written: $(wc -c < "$settings") bytes"
