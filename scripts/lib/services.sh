# Helpers shared by scripts/test and scripts/run: the local services Dolmesk talks to.
# Every service binds to 127.0.0.1, lives in a fresh folder under $DOLMESK_RUN_DIR and is
# stopped by its process id in stop_services.

DOLMESK_PIDS=()

# A port nothing listens on, below the kernel's range of ephemeral ports (32768 and up), so that no
# connection or listen(0) of another process takes it before the service binds it.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 12000))
        if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start_pulseaudio() {
    export XDG_RUNTIME_DIR="$DOLMESK_RUN_DIR/xdg"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # In the foreground, so that it is stopped by its own process id.
    pulseaudio --daemonize=no --exit-idle-time=-1 >"$DOLMESK_RUN_DIR/pulseaudio.log" 2>&1 &
    DOLMESK_PIDS+=($!)
    for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl load-module module-null-sink sink_name=virtual_speaker \
        sink_properties=device.description=VirtualSpeaker >/dev/null 2>&1 || true
    pactl load-module module-null-source source_name=virtual_mic >/dev/null 2>&1 || true
}

start_keyring() {
    export HOME="$DOLMESK_RUN_DIR/home"
    mkdir -p "$HOME/.local/share/keyrings"
    printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
        >"$HOME/.local/share/keyrings/login.keyring"
    chmod 600 "$HOME/.local/share/keyrings/login.keyring"
    printf login >"$HOME/.local/share/keyrings/default"
    # In the foreground, so that it is a child of ours and is stopped by its own process id.
    local out="$DOLMESK_RUN_DIR/keyring.env"
    gnome-keyring-daemon --foreground --components=secrets >"$out" 2>/dev/null &
    DOLMESK_PIDS+=($!)
    for _ in $(seq 1 50); do grep -q '^GNOME_KEYRING_CONTROL=' "$out" && break; sleep 0.1; done
    eval "$(sed -n 's/^\([A-Z_]*=.*\)$/export \1/p' "$out")"
}

# Prosody serves both its ports or is started again on others: a port taken before it bound it
# would leave the run without that service (picture uploads refused).
start_prosody() {
    local attempt
    for attempt in 1 2 3; do
        start_prosody_once && return 0
        [ "$attempt" -lt 3 ] && echo "services: Prosody did not open its ports; starting it again" >&2
    done
    return 1
}

start_prosody_once() {
    local d="$DOLMESK_RUN_DIR/prosody"
    rm -rf "$d"
    mkdir -p "$d/data"
    # The client's built-in messaging host is the service's own: point it at this server, and at
    # the port of its file sharing (the chat's pictures).
    export DOLMESK_PROSODY_HOST=127.0.0.1
    export DOLMESK_PROSODY_PORT=$(free_port)
    export DOLMESK_PROSODY_HTTP_PORT=$(free_port)
    export DOLMESK_PROSODY_DOMAIN=localhost
    export DOLMESK_PROSODY_CONFIG="$d/prosody.cfg.lua"
    cat >"$DOLMESK_PROSODY_CONFIG" <<CFG
run_as_root = true
pidfile = "$d/prosody.pid"
data_path = "$d/data"
log = { { levels = { min = "info" }, to = "file", filename = "$d/prosody.log" } }
interfaces = { "127.0.0.1" }
c2s_ports = { $DOLMESK_PROSODY_PORT }
c2s_direct_tls_ports = { }
s2s_ports = { }
http_ports = { $DOLMESK_PROSODY_HTTP_PORT }
https_ports = { }
http_interfaces = { "127.0.0.1" }
-- Requests to 127.0.0.1 carry no virtual host name: they go to the file-sharing component, whose
-- upload and download addresses start with http_external_url.
http_default_host = "upload.localhost"
http_external_url = "http://127.0.0.1:$DOLMESK_PROSODY_HTTP_PORT/"
modules_disabled = { "s2s" }
c2s_require_encryption = false
allow_unencrypted_plain_auth = true
authentication = "internal_plain"
allow_registration = false
-- admin_shell: the sandbox makes each class's groups members-only through prosodyctl shell.
modules_enabled = { "roster"; "saslauth"; "disco"; "ping"; "mam"; "posix"; "admin_shell" }
archive_expires_after = "1w"
default_archive_policy = true
max_archive_query_results = 200
VirtualHost "localhost"
Component "conference.localhost" "muc"
  modules_enabled = { "muc_mam" }
  restrict_room_creation = false
  muc_room_locking = false
  muc_room_default_public = true
  muc_room_default_persistent = true
  -- Occupants' real addresses are visible (and archived): a group message's sender is the account
  -- behind the nickname, not the nickname.
  muc_room_default_public_jids = true
  max_history_messages = 100
Component "upload.localhost" "http_file_share"
  http_file_share_size_limit = 10485760
  http_file_share_access = { "localhost" }
CFG
    prosody --config "$DOLMESK_PROSODY_CONFIG" -F >"$d/stdout.log" 2>&1 &
    local pid=$!
    DOLMESK_PIDS+=($pid)
    for _ in $(seq 1 100); do
        if grep -q "Activated service 'c2s' on \[127.0.0.1\]:$DOLMESK_PROSODY_PORT" "$d/prosody.log" 2>/dev/null &&
            grep -q "Activated service 'http' on \[127.0.0.1\]:$DOLMESK_PROSODY_HTTP_PORT" "$d/prosody.log" &&
            [ -S "$d/data/prosody.sock" ] &&
            (exec 3<>/dev/tcp/127.0.0.1/$DOLMESK_PROSODY_PORT) 2>/dev/null; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        grep -q "Failed to open server port" "$d/prosody.log" 2>/dev/null && break
        sleep 0.1
    done
    echo "services: Prosody did not start; see $d" >&2
    cat "$d/prosody.log" "$d/stdout.log" >&2 || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}

# The window manager of the test display (openbox, with its stock configuration), so that the tests
# that open real windows meet what a desktop does to them: stacking, focus, transient dialogs. It is
# ready when it has named itself through _NET_SUPPORTING_WM_CHECK on the root window.
start_openbox() {
    local d="$DOLMESK_RUN_DIR/openbox"
    mkdir -p "$d"
    openbox --sm-disable >"$d/openbox.log" 2>&1 &
    local pid=$!
    DOLMESK_PIDS+=($pid)
    for _ in $(seq 1 100); do
        window_manager_running && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "services: openbox did not take the display $DISPLAY; see $d/openbox.log" >&2
    cat "$d/openbox.log" >&2 || true
    return 1
}

# A window manager manages $DISPLAY: the root window names a check window that names itself.
window_manager_running() {
    local check self
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [[ -n "$check" ]] || return 1
    self=$(xprop -id "$check" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [[ "$self" == "$check" ]]
}

start_dunst() {
    # The desktop notification service of the D-Bus session (lesson reminders). It needs the
    # display of the session; a test that finds no service reports it instead of passing.
    local d="$DOLMESK_RUN_DIR/dunst"
    mkdir -p "$d"
    printf '[global]\n    monitor = 0\n    follow = none\n    sticky_history = no\n' >"$d/dunstrc"
    dunst -config "$d/dunstrc" >"$d/dunst.log" 2>&1 &
    DOLMESK_PIDS+=($!)
    for _ in $(seq 1 50); do
        dunstctl is-paused >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "services: dunst did not start; see $d/dunst.log" >&2
    return 0
}

start_janus() {
    # The audio/video room server: Janus on a loopback port, its token secret made here and known
    # only to the sandbox (which serves the client's room connections in front of it). Janus gathers
    # candidates on 127.0.0.1 only (the preload of the build folder $1 makes that possible), and the
    # client is told to keep to 127.0.0.1 as well.
    local build=$1 d="$DOLMESK_RUN_DIR/janus" port
    port=$(free_port)
    mkdir -p "$d"
    export DOLMESK_JANUS_SECRET
    DOLMESK_JANUS_SECRET=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
    "$(dirname "${BASH_SOURCE[0]}")/janus-config.sh" "$d" "$port" "$DOLMESK_JANUS_SECRET"
    # An impaired network ($DOLMESK_IMPAIR, $DOLMESK_IMPAIR_UP, $DOLMESK_IMPAIR_DOWN; see
    # sandbox/janus/NetImpairSettings.h) is made by a second preload on Janus' UDP sockets.
    local preload="$build/sandbox/libdolmesk-lo-shim.so"
    if [ -n "${DOLMESK_IMPAIR:-}${DOLMESK_IMPAIR_UP:-}${DOLMESK_IMPAIR_DOWN:-}" ]; then
        preload="$preload:$build/sandbox/libdolmesk-netimpair.so"
    fi
    LD_PRELOAD="$preload" \
        janus -F "$d" -C "$d/janus.jcfg" -o -N -L "$d/janus.log" </dev/null >"$d/stdout.log" 2>&1 &
    DOLMESK_PIDS+=($!)
    export DOLMESK_JANUS_URL="ws://127.0.0.1:$port"
    export DOLMESK_RTC_LOOPBACK_ONLY=1
    local pid=$!
    for _ in $(seq 1 100); do
        (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "services: Janus did not start; see $d" >&2
    tail -n 20 "$d/janus.log" "$d/stdout.log" >&2 || true
    return 1
}

stop_services() {
    local pid
    for pid in "${DOLMESK_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${DOLMESK_PIDS[@]}"; do
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
}
