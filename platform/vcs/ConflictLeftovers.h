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
/// A name proves nothing by itself ("notes.r12" may be a designer's notes).
/// A file named as svn names the files of a conflict of "a" ("a.mine",
/// "a.working", "a.r3", "a.merge-left.r2", "a.merge-right.r4", or with a
/// number before the suffix, "a.2.mine", when the plain name was taken) is
/// svn's when
/// - "a" holds the markers svn writes into a file it leaves in conflict, or
/// - it comes with the set svn leaves: two or more of these files of "a",
///   one of them of a revision ("a.r2" with "a.r3", "a.mine" with "a.r1",
///   "a.working" with "a.merge-right.r4"), which a binary conflict or one
///   merged by hand without marking it resolved leaves without markers.
/// Every "*.prej" is svn's: the rejected properties of a conflict.
struct TConflictLeftovers {
    /// Files that mustReadCleanly names and that hold conflict markers,
    /// as "'path' (line N)".
    QStringList markers;
    /// svn's files of a conflict, as paths.
    QStringList conflictFiles;
};
TConflictLeftovers gFindConflictLeftovers(const QStringList& paths,
                                          const std::function<bool(const QString& path)>& mustReadCleanly);

} // namespace qvcs::svn
