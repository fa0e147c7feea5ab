# Sourced by the Standalone's checks. start_standalone STANDALONE LIBRARY_DIR starts the Standalone
# under the caller's X server where no audio output can be opened (ALSA without any configuration,
# no JACK server), in a home of its own (`root`) that plays the given library, as `pid`; it is
# ended and its home removed when the check exits. wait_for_notice SCREENSHOT returns once its
# window shows the notice bar (in the framework's light yellow, #FAFAD2) that no output is open,
# leaving the window's picture in SCREENSHOT: the window is up and running.
root="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; fi
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' TERM INT

start_standalone() {
    local standalone="$1" library="$2"
    # A product home of its own; the new-version query stays local.
    local configs="$root/product/GRW/Configs"
    mkdir -p "$configs"
    if [ -n "${GRW_TEST_TABLE_DIR:-}" ]; then
        mkdir -p "$GRW_TEST_TABLE_DIR"
        ln -s "$GRW_TEST_TABLE_DIR" "$root/product/Table"
    fi
    printf '<plist version="1.0"><dict><key>InstDir</key><string>%s</string></dict></plist>' "$library" \
        > "$configs/com.vornaksound.GRW.inst.plist"
    printf '<plist version="1.0"><dict><key>UpdateHost</key><string>localhost</string><key>UpdateFallbackHost</key><string>localhost</string></dict></plist>' \
        > "$configs/com.vornaksound.GRW.info.plist"
    : > "$root/asound.conf"

    HOME="$root" GRW_HOME="$root/product" XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= \
        ALSA_CONFIG_PATH="$root/asound.conf" JACK_DEFAULT_SERVER="grw-no-server-$$" JACK_NO_START_SERVER=1 \
        "$standalone" > "$root/standalone.log" 2>&1 &
    pid=$!
}

# Until the notice shows: a window that never shows it ends the check at the test runner's limit.
wait_for_notice() {
    local shot="$1" notice=0
    mkdir -p "$(dirname "$shot")"
    while :; do
        sleep 0.5
        kill -0 "$pid" 2> /dev/null || { echo "the Standalone ended:" >&2; cat "$root/standalone.log" >&2; exit 1; }
        import -window root "$shot" 2> /dev/null || continue
        notice="$(convert "$shot" -format %c histogram:info:- | awk 'toupper($0) ~ /#FAFAD2/ { sub(":", "", $1); print $1 }')"
        [ "${notice:-0}" -gt 10000 ] && break
    done
    echo "notice pixels: ${notice:-0}"
}
