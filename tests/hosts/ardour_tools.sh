# shellcheck shell=bash
# Finds the installed Ardour's tools by looking, whatever its version: sourced by the scripts that
# drive Ardour (and by host_scanner.sh, which also skips on a missing Qtractor through host_missing).

# ardour_tool REGEX: the newest installed file whose path matches, first from the package's own
# file list, then in the usual install folders (Ardour's own installer puts it under /opt).
ardour_tool() {
    local found=""
    if command -v dpkg-query >/dev/null 2>&1; then
        found=$(dpkg-query -L ardour 2>/dev/null | grep -E -- "$1" | sort -V | tail -n 1 || true)
    fi
    if [ -z "$found" ]; then
        found=$(find /usr/bin /usr/local/bin /usr/lib /usr/local/lib /opt -maxdepth 3 \
            -path '*rdour*' 2>/dev/null | grep -E -- "$1" | sort -V | tail -n 1 || true)
    fi
    [ -n "$found" ] && [ -x "$found" ] && echo "$found"
    return 0
}

# The headless Lua session interpreter (ardour7-lua in Ardour 7).
ardour_lua() { ardour_tool '/bin/ardour[0-9]*-lua$'; }

# The VST 2 scanner Ardour runs on each plug-in file before it lists it.
ardour_vst_scanner() { ardour_tool '/ardour-vst-scanner$'; }

# The VST3 scanner, the same for each bundle (its libraries live beside it).
ardour_vst3_scanner() { ardour_tool '/ardour-vst3-scanner$'; }

# host_missing MESSAGE: exit 77 (skipped), or 1 under CI, where a missing host is a failure.
host_missing() {
    echo "$1"
    if [ -n "${CI:-}" ]; then exit 1; fi
    exit 77
}

# ardour_missing WHAT: host_missing, saying how to install Ardour.
ardour_missing() { host_missing "Ardour not installed ($1): apt-get install --no-install-recommends ardour"; }

# ardour_private_home DIR: Ardour's configuration and caches go into DIR, nothing of the user's
# is read or touched, and nothing looks for a display.
ardour_private_home() {
    mkdir -p "$1/.config" "$1/.cache" "$1/.local/share"
    export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_CACHE_HOME="$1/.cache" XDG_DATA_HOME="$1/.local/share"
    unset DISPLAY WAYLAND_DISPLAY
}
