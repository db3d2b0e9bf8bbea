#pragma once
// A password written into a repository URL ("svn://alice:secret@host/r")
// must never reach an svn command line (every local user reads it there)
// nor a working copy (svn keeps the URL it checked out). The URL is split:
// the user name stays in it, the password goes to svn on its standard input.

#include <QString>

namespace qvcs::svn {

struct TUrlCredentials {
    QString url;      ///< the URL without the password (the user name kept)
    QString userName; ///< the user name of the URL; empty when none
    QString password; ///< the password of the URL; empty when none
    bool hasPassword = false;
};

/// @brief Splits the password off a URL ("scheme://user:password@host...");
/// a text that is no such URL comes back as it is.
TUrlCredentials gSplitUrlCredentials(const QString& url);

} // namespace qvcs::svn
