#!/usr/bin/env bash
# Writes the configuration of a loopback-only Janus into DIR: the VideoRoom plugin (string ids) and
# the WebSocket transport on 127.0.0.1:PORT, nothing else; no STUN/TURN; candidates on 127.0.0.1
# only; every request must carry a token signed with SECRET (only the sandbox holds it).
# Usage: janus-config.sh DIR PORT SECRET
set -euo pipefail
dir=$1 port=$2 secret=$3
lib=/usr/lib/x86_64-linux-gnu/janus
[[ -d "$lib" ]] || lib=$(dirname "$(find /usr/lib -path '*janus/plugins' -type d -print -quit)")
mkdir -p "$dir"
disabled_plugins=$(cd "$lib/plugins" && ls libjanus_*.so | grep -v '^libjanus_videoroom.so$' | paste -sd, -)
disabled_transports=$(cd "$lib/transports" && ls libjanus_*.so | grep -v '^libjanus_websockets.so$' | paste -sd, -)
disabled_events=$(cd "$lib/events" && ls libjanus_*.so | paste -sd, -)
cat >"$dir/janus.jcfg" <<CFG
general: {
	configs_folder = "$dir"
	plugins_folder = "$lib/plugins"
	transports_folder = "$lib/transports"
	events_folder = "$lib/events"
	loggers_folder = "$lib/loggers"
	debug_level = 4
	debug_timestamps = true
	server_name = "dolmesk-rtc"
	interface = "127.0.0.1"
	session_timeout = 60
	hide_dependencies = true
	token_auth = true
	token_auth_secret = "$secret"
}
certificates: {
}
media: {
	rtp_port_range = "40000-59999"
	# Sent packets are kept half a second (a round trip and 100 ms, at least 200 ms, by default):
	# Janus answers a NACK for a packet at most once in 200 ms, so only this way can a receiver
	# have a lost retransmission sent again.
	min_nack_queue = 500
}
nat: {
	nice_debug = false
	ice_enforce_list = "127.0.0.1"
	ignore_mdns = true
}
plugins: {
	disable = "$disabled_plugins"
}
transports: {
	disable = "$disabled_transports"
}
loggers: {
	disable = "libjanus_jsonlog.so"
}
events: {
	broadcast = false
	disable = "$disabled_events"
}
CFG
cat >"$dir/janus.transport.websockets.jcfg" <<CFG
general: {
	json = "plain"
	ws = true
	ws_port = $port
	ws_ip = "127.0.0.1"
	wss = false
}
admin: {
	admin_ws = false
	admin_wss = false
}
CFG
cat >"$dir/janus.plugin.videoroom.jcfg" <<CFG
general: {
	string_ids = true
	lock_rtp_forward = true
}
CFG
