#pragma once
// The versioned links an update or a checkout put on disk. A committer may
// commit a link where a folder of the design stood, or one that leads out
// of the working copy (to a user's home, say), and svn makes it as it
// stands. They are found among the paths svn reported as it worked, one
// lstat each, never by walking the copy.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ctime>
#include <vector>

namespace qvcs::svn {

/// @brief A link on disk that an update or checkout reported.
struct TArrivedLink {
    QString path;         ///< where it stands: absolute and clean
    QString target;       ///< what it says, as written
    bool outside = false; ///< it leads out of its working copy (links followed as far as they reach)
};

/// @brief The paths of the action lines ("A    path", "R    path",
/// " U   path", "   C path") of the output of svn update or checkout, made
/// absolute as gReportedPath does, each once.
QStringList gReportedActionPaths(const QByteArray& output);

/// @brief Notes each folder the output of svn update reports as added or
/// replaced, and born at @p since or later, as the user's own at its path:
/// the user's svn made it, and a cell the update made afresh where the team
/// may write is not taken for one a member exchanged.
void gNoteAddedFolders(const QByteArray& output, const struct timespec& since);

/// @brief The links among the paths (anything else, or a path gone, is
/// left out).
std::vector<TArrivedLink> gLinksAmong(const QStringList& paths);

} // namespace qvcs::svn
