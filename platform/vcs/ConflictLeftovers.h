#pragma once
// What an unresolved update leaves in a folder that must never reach the
// repository as a designer's work: svn's own files beside a file in
// conflict ("a.mine", "a.r3", "a.prej", ...), and design files that still
// hold the conflict markers. A folder copied by hand or by a plain copy of
// the object, or a conflict settled in the file but never marked resolved,
// carries them into objects that Manage or a commit would add.

#include <QString>
#include <QStringList>

#include <functional>

namespace qvcs::svn {

/// @brief What unresolved conflicts left in the paths and below them
/// (svn's own folder left out, links not followed).
///
/// A name proves nothing by itself ("notes.r12" alone may be a designer's
/// notes).
/// A file named as svn names the files of a conflict of "a" ("a.mine",
/// "a.working", "a.r3", "a.merge-left.r2", "a.merge-right.r4", or with a
/// number before the suffix, "a.2.mine", when the plain name was taken) is
/// svn's when
/// - it is of a revision ("a.r3", "a.merge-right.r4") and lies beside "a"
///   (svn always leaves the file in conflict with them) or beside "a.mine",
///   "a.working" or "a.prej": "notes.r1" with "notes.r2" alone is a
///   designer's pair, "layout.oa.r3" beside "layout.oa" svn's leftover;
/// - it is "a.mine" or "a.working" and lies beside a file of a revision of
///   "a", or "a" holds svn's markers (see ConflictMarkers.h).
/// Every "*.prej" is svn's: the rejected properties of a conflict.
/// Every other file is read for svn's markers: mustReadCleanly names those
/// read more strictly (any single marker line), as the model reads them.
struct TConflictLeftovers {
    /// Files that hold conflict markers, as "'path' (line N)".
    QStringList markers;
    /// svn's files of a conflict, as paths.
    QStringList conflictFiles;
};
TConflictLeftovers gFindConflictLeftovers(const QStringList& paths,
                                          const std::function<bool(const QString& path)>& mustReadCleanly);

} // namespace qvcs::svn
