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
if [ -e "$room" ]; then
    # Tests leave read-only folders behind when they are killed half-way.
    chmod -R u+rwx "$room" 2>/dev/null || true
    rm -rf "$room"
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
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR TEST_TMPDIR
exec "$@"
