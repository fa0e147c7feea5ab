#!/usr/bin/env bash
# check-gui.sh TEST_HOST BUNDLE LIBRARY_DIR SCREENSHOT
# Opens the editor in the test host's X11 window (under the caller's X server), detaches and
# attaches it again, and checks what the host saw; the window's picture is left in SCREENSHOT.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$(dirname "$4")"
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
status=0
out="$("$here/with-home.sh" "$3" "$1" gui "$2" "$4" 2> "$errors")" || status=$?
echo "$out"
cat "$errors" >&2
[ "$status" = 0 ] || { echo "the test host failed ($status)" >&2; exit 1; }
expect() { grep -qxF "$1" <<< "$out" || { echo "missing: $1" >&2; exit 1; }; }
expect "Initialize(null) -20011"
expect "Initialize 0"
expect "detached: 0 child window(s)"
expect "attached again: 1 child window(s)"
# The host's window takes the size the editor asked for (height first).
size="$(sed -n 's/^GetViewSize vert \([0-9]*\) horz \([0-9]*\)$/\2 x \1/p' <<< "$out")"
[ -n "$size" ] && [ "$size" != "0 x 0" ] || { echo "no view size" >&2; exit 1; }
expect "attached: window $size, 1 child window(s)"
# Nothing the editor's window asked of the X server failed.
if grep -q "X error" "$errors" || grep -q "X errors" <<< "$out"; then
    echo "the editor's window made X errors" >&2
    exit 1
fi
[ -s "$4" ] || { echo "no screenshot" >&2; exit 1; }
