#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (the Secret
# Service) and an Xvfb display, so that view and keyring tests run for real.
set -euo pipefail

if [ "${VURO_IN_TEST_ENV:-}" != "1" ]; then
  export VURO_IN_TEST_ENV=1
  exec dbus-run-session -- bash "$0" "$@"
fi

scratch=$(mktemp -d /tmp/vuro-test-env.XXXXXX)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own. Xvfb picks the free number itself and writes it once it accepts
# connections: two scripts started at once that chose the number here could both pick the same
# one, share the first one's server, and lose the display in the middle of a test when that
# script ends and stops it.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(tr -dc '0-9' <"$scratch/display")
if [ -z "$display" ]; then
  echo "test-env: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":${display}"

# The keyring lives in a private home so the tests never touch the user's own keyring.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME/keyrings"
# The daemon is started the way a desktop login starts it: --login reads the password and
# creates (or unlocks) the "login" collection, --start then brings up the Secret Service on the
# bus. Nothing may ask the bus for the service before that, or D-Bus would activate a second,
# locked daemon that can only prompt.
printf 'vuro-test' | gnome-keyring-daemon --daemonize --login >/dev/null 2>&1 || true
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
keyring_pid="${GNOME_KEYRING_PID:-}"
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
# Prove that a secret can be stored without a prompt before any test relies on it.
if ! printf 'probe' | timeout 10 secret-tool store --label='vuro test probe' vuro-test-probe 1 >/dev/null 2>&1; then
  echo "test-env: the Secret Service cannot store a secret" >&2
else
  secret-tool clear vuro-test-probe 1 >/dev/null 2>&1 || true
fi

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export LIBGL_ALWAYS_SOFTWARE=1
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-}"
"$@"
