#pragma once
// Copying the files of an object between its working copy folder and a
// folder of the program's own, for the operations that must have new
// content in hand before they touch the user's (going back to a version).
// svn's own folder (".svn") and the program's marks are never copied,
// overwritten or removed.

#include <QString>
#include <QStringList>

namespace qvcs::svn {

/// @brief The folders and files below root, relative to it, folders first
/// and ending with "/"; root itself, svn's folder and the program's marks
/// left out. A file gives itself as "".
QStringList gListTree(const QString& root);

/// @brief Makes target hold what source holds: a file is written whole
/// (never half), a folder gets source's folders and files. With
/// removeOthers, files and folders of target that source lacks go.
/// @return false with error set when something could not be written or
/// removed (what was done before stays).
bool gMirrorFiles(const QString& source, const QString& target, bool removeOthers, QString& error);

/// @brief The relative paths (as gListTree gives them) of source whose
/// counterpart in target is missing or holds something else.
QStringList gFilesNotMatching(const QString& source, const QString& target);

} // namespace qvcs::svn
