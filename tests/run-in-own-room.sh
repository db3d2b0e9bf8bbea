#!/bin/sh
# Runs a test program in a room of its own: a fresh HOME, XDG folders and
# TMPDIR below the folder given first, so that whatever the program, svn or Qt
# write for the user (~/.subversion, QtProject.conf, journals, temporaries)
# stays in the build tree and no setting of the user's reaches the test.
#   run-in-own-room.sh ROOM PROGRAM [ARGUMENT...]
set -eu
room=$1
shift
case $room in
/*) ;;
*)
    echo "run-in-own-room: the room must be an absolute path, not '$room'" >&2
    exit 2
    ;;
esac
# A socket's path holds at most 107 bytes; tests make sockets a few folders
# below TMPDIR.
if [ ${#room} -gt 64 ]; then
    echo "run-in-own-room: '$room' is long; sockets the tests make below it may not fit (a shorter build path helps)" >&2
fi
remove() {
    # Tests leave read-only folders behind when they are killed half-way.
    chmod -R u+rwx "$1" 2>/dev/null || true
    rm -rf "$1"
}
# The temporary folder of a run killed before it could remove it.
if [ -f "$room/shared-tmp" ]; then
    left=$(cat "$room/shared-tmp")
    case $left in
    /tmp/cellarium-room-*) [ -d "$left" ] && [ ! -L "$left" ] && remove "$left" ;;
    esac
fi
if [ -e "$room" ]; then
    remove "$room"
fi
mkdir -p "$room"
chmod 0711 "$room"
mkdir "$room/home" "$room/config" "$room/data" "$room/state" "$room/cache"
# Reachable, not readable, by the other user of the two-account tests.
mkdir -m 0711 "$room/tmp"
mkdir -m 0700 "$room/run"
HOME=$room/home
XDG_CONFIG_HOME=$room/config
XDG_DATA_HOME=$room/data
XDG_STATE_HOME=$room/state
XDG_CACHE_HOME=$room/cache
XDG_RUNTIME_DIR=$room/run
TMPDIR=$room/tmp
# GoogleTest's own temporary files (captured output, death tests) go there too.
TEST_TMPDIR=$room/tmp
# Root runs the two-account tests, whose second user must pass through every
# folder above TMPDIR. A build in a private folder (a 0700 home, a fresh
# mktemp -d) keeps it out of the room: then the room's temporary folder is one
# made for this run in /tmp, which every account may pass through, and it is
# removed when the program ends.
shared=
if [ "$(id -u)" = 0 ] &&
    ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$TMPDIR" 2>/dev/null; then
    shared=$(mktemp -d /tmp/cellarium-room-XXXXXX)
    chmod 0711 "$shared"
    echo "$shared" >"$room/shared-tmp"
    TMPDIR=$shared
    TEST_TMPDIR=$shared
fi
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR TEST_TMPDIR
if [ -z "$shared" ]; then
    exec "$@"
fi
set +e
"$@" &
child=$!
# A run stopped from outside stops the program, then still cleans up.
trap 'kill -TERM "$child" 2>/dev/null' HUP INT TERM
wait "$child"
status=$?
while kill -0 "$child" 2>/dev/null; do
    wait "$child"
    status=$?
done
remove "$shared"
rm -f "$room/shared-tmp"
exit "$status"
