#!/usr/bin/env bash
# check-registration-log.sh TEST_HOST BUNDLE LIBRARY_DIR EXPECTED_LOG
# Registers the bundle with the test host (no description host, then a stem table at support
# level 4) and diffs what it printed against the expected log.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: check-registration-log.sh TEST_HOST BUNDLE LIBRARY_DIR EXPECTED_LOG" >&2
    echo "Registers BUNDLE with TEST_HOST under a product home that plays LIBRARY_DIR and diffs the log against EXPECTED_LOG." >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
actual="$(mktemp)"
trap 'rm -f "$actual"' EXIT
{
    echo "# with a description host and no stem-format feature"
    "$here/with-home.sh" "$3" "$1" register "$2"
    echo "# an older host: no description host"
    "$here/with-home.sh" "$3" "$1" register "$2" --no-description-host | tail -6
    echo "# a stem-format table at support level 4"
    "$here/with-home.sh" "$3" "$1" register "$2" --stem-level 4 --stem 0x00000001=0 --stem 0x00120009=2 | tail -6
} > "$actual"
diff -u "$4" "$actual"
