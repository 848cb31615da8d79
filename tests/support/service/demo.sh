#!/usr/bin/env bash
# `make demo`: the local service with its seed data, then vuro against it with a private profile
# (its own XDG folders and session bus under the build folder, so the user's own sign-in and
# keyring are never touched). Sign-in codes are approved through the control API, so pressing
# "Sign in" shows the signed-in workspace; later runs restore that session.
# usage: demo.sh <build folder>
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
service_dir="$root/tests/support/service"
profile="$build/demo-profile"
mkdir -p "$profile"/{config,data,cache,runtime}
chmod 700 "$profile/runtime"

out="$profile/service.out"
: >"$out"
node "$service_dir/main.js" --log "$build/demo-service.log" --token-file "$profile/service-tokens.json" >"$out" &
service_pid=$!
approver_pid=""
cleanup() {
  [ -n "$approver_pid" ] && kill "$approver_pid" 2>/dev/null || true
  kill "$service_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  grep -q '^VURO_API_URL=' "$out" && break
  kill -0 "$service_pid" 2>/dev/null || { echo "demo: the local service did not start" >&2; exit 1; }
  sleep 0.1
done
url="$(sed -n 's/^VURO_API_URL=//p' "$out" | head -n 1)"
[ -n "$url" ] || { echo "demo: the local service did not say where it listens" >&2; exit 1; }
echo "demo: the local service runs at $url (requests are logged to $build/demo-service.log)"
node "$service_dir/approve.js" "$url" &
approver_pid=$!
echo "demo: press \"Sign in\" in the window; the code is approved at once"

# A session bus of its own that starts no services: with no keyring on it, the token goes to
# the profile's token file (and a keyring daemon cannot be started there only to ask for a
# password).
cat >"$profile/session-bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
status=0
dbus-run-session --config-file="$profile/session-bus.conf" -- env \
  VURO_API_URL="$url" SENTRY_DSN="" \
  XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" \
  XDG_RUNTIME_DIR="$profile/runtime" \
  "$build/vuro" || status=$?
echo "demo: vuro ended (status $status); the local service stops"
