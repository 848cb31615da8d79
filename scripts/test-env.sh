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

# A display of our own: the first free number from 90 up.
display=90
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":${display}" -screen 0 1920x1200x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":${display}"
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display}" ] && break
  sleep 0.1
done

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
