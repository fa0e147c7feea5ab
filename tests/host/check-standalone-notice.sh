#!/usr/bin/env bash
# check-standalone-notice.sh STANDALONE LIBRARY_DIR SCREENSHOT
# Starts the Standalone where no audio output can be opened and checks that its window says so:
# the notice bar shows. The window's picture is left in SCREENSHOT.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/standalone-session.sh"

start_standalone "$1" "$2"
wait_for_notice "$3"
