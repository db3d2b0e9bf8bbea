#pragma once
// What an unresolved update leaves in a folder that must never reach the
// repository as a designer's work: svn's own files beside a file in
// conflict ("a.mine", "a.r3", ...), and design files that still hold the
// conflict markers. A folder copied by hand, or a conflict settled in the
// file but never marked resolved, carries them into objects that Manage or
// a commit would add.

#include <QString>
#include <QStringList>

#include <functional>

namespace qvcs::svn {

/// @brief Whether the file at @p path is one that svn made for a conflict
/// of the file beside it: "a.mine", "a.working", "a.r3", "a.merge-left.r2",
/// "a.merge-right.r4" or "a.prej" (or with a number before the suffix,
/// "a.2.mine", when the plain name was taken) while "a" is still in
/// conflict. A name proves nothing ("notes.r12" may be a designer's notes):
/// what Manage or a commit would add holds no file svn reports in conflict
/// (a commit stops at one before), so "a" is in conflict when it holds the
/// markers svn writes into a file it leaves in conflict, as a copy of one
/// does.
bool gIsConflictFile(const QString& path);

/// @brief What unresolved conflicts left in the paths and below them
/// (svn's own folder left out, links not followed).
struct TConflictLeftovers {
    /// Files that mustReadCleanly names and that hold conflict markers,
    /// as "'path' (line N)".
    QStringList markers;
    /// svn's files of a conflict (gIsConflictFile), as paths.
    QStringList conflictFiles;
};
TConflictLeftovers gFindConflictLeftovers(const QStringList& paths,
                                          const std::function<bool(const QString& path)>& mustReadCleanly);

} // namespace qvcs::svn
