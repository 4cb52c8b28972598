#!/usr/bin/env bash
# The keyring test fixture: runs a command inside a private D-Bus session with
# its own gnome-keyring-daemon, whose unlocked "login" keyring lives in a
# private folder, and stops the daemon at the end.
#   keyring_fixture.sh FOLDER COMMAND [ARGUMENTS...]
# FOLDER (created, mode 0700) holds the keyring files and the runtime folder;
# HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR point into it for the command. The
# command's exit status is the fixture's. Needs dbus-run-session (dbus-daemon)
# and gnome-keyring.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 FOLDER COMMAND [ARGUMENTS...]" >&2; exit 64; }
  folder=$1
  shift
  mkdir -p "$folder"
  chmod 700 "$folder"
  folder=$(cd "$folder" && pwd)
  exec dbus-run-session -- "$0" --inside "$folder" "$@" 2> >(grep -v -e 'fd limit' -e 'Activat' >&2)
fi
shift
folder=$1
shift
export HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/run"
export XDG_CONFIG_HOME="$folder/config" XDG_CACHE_HOME="$folder/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# The login keyring is made (or unlocked) with a test password read from stdin.
printf 'fixture' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null || true' EXIT
# Wait until the daemon owns the Secret Service name on this bus.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.05
done
status=0
"$@" || status=$?
exit "$status"
