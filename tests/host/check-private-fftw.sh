#!/usr/bin/env bash
# check-private-fftw.sh BINARY...
# FFTW's planner is process-wide state that is not thread safe: a plug-in that shared the system's
# FFTW with the host and the other plug-ins could have its planner corrupted by their planning. Each
# binary must carry its own copy, neither needing the shared library nor importing or offering one
# of its symbols.
set -euo pipefail
status=0
for binary in "$@"; do
    if readelf -d "$binary" | grep -q 'NEEDED.*libfftw'; then
        echo "$binary needs the shared FFTW library" >&2
        status=1
    fi
    if symbols="$(nm -D "$binary" | grep -E ' (fftw|X\(|fftwf_)' )" && [ -n "$symbols" ]; then
        echo "$binary imports or exports FFTW symbols:" >&2
        echo "$symbols" | head -5 >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "each binary keeps its own FFTW to itself: $#"
exit "$status"
