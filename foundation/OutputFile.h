#pragma once
// Files written on the user's request (pane dumps, list files): where such a
// file may land and how it is written.
//
// The name the user gives may be anything: a FIFO, a device, a file of
// somebody else, a link planted in a shared folder. A file is only ever
// replaced whole (a temporary file beside it, then a rename), and only when
// that keeps what the user has: a regular file of the user's own, writable,
// with no other hard link, replaced with its permission bits kept. Symbolic
// links are written through to the file they name, but never a link in a
// folder others than its owner may write (group or others) unless the link
// is the user's own, wherever the walk of the path meets it: there the
// folder's owner is one writer among several. Never a link to a missing
// file either. Anything else is refused with the reason, and nothing is
// written.

#include "foundation/CStringU.h"

#include <string>
#include <sys/types.h>

/// @brief The file a write replaces or creates, as resolved by gResolveOutputTarget.
struct TOutputTarget {
    std::string path;    ///< the file itself, in a folder named without symbolic links
    bool exists = false; ///< a file is replaced (else one is created)
    mode_t mode = 0;     ///< the permission bits the written file gets
    gid_t group = 0;     ///< a replaced file's group, which it keeps where it can
};

/// @brief Resolves the file that writing @p path would change, following
/// symbolic links the safe way, and checks that it may be written whole.
/// @return false with the reason in @p reason ("the file is read-only"); a
///         reason that is the system's gives its errno through @p code
///         (else 0 is stored there).
bool gResolveOutputTarget(const CStringU& path, TOutputTarget& target, CStringU& reason, int* code = nullptr);

/// @brief A hidden, unused name in @p folder, short whatever the name of
/// the file it stands in for: the temporary a whole write starts with.
/// @return the descriptor, open for reading and writing (-1 with errno
/// set), and the name in @p name.
int gCreateTemporaryIn(const std::string& folder, std::string& name);

/// @brief Writes @p bytes whole to a resolved target: a temporary file in
/// its folder with the target's permission bits, flushed, renamed over it.
/// @return false with the failing step and the system's reason in @p error;
///         the target is then as it was.
bool gWriteOutputTarget(const TOutputTarget& target, const std::string& bytes, CStringU& error);
