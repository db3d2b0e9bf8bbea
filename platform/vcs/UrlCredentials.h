#pragma once
// A password written into a repository URL ("svn://alice:secret@host/r")
// must never reach an svn command line (every local user reads it there)
// nor a working copy (svn keeps the URL it checked out). The URL is split
// by the grammar the masking of messages uses: the user name stays in it,
// the password goes to svn on its standard input. A query may hold a
// password too and means nothing to svn: such a URL is refused, and so is
// one whose user information svn would read otherwise than the user meant
// ("svn://alice:2024/summer@host": svn connects to "alice", port 2024).

#include <QString>

namespace qvcs::svn {

struct TUrlCredentials {
    QString url;      ///< the URL without the password (the user name kept)
    QString userName; ///< the user name of the URL; empty when none
    QString password; ///< the password of the URL; empty when none
    bool hasPassword = false;
    bool hasQuery = false; ///< "?..." or "%3F..." after the host
    /// The user information cannot be read one way only: a password typed
    /// with "/", "#", "?" or a blank after what svn takes for a host and
    /// port, or a path holding "@" after a port. url is then the URL as
    /// given: a typed one must not reach svn.
    bool ambiguous = false;
};

/// @brief Splits the password off a URL ("scheme://user:password@host...",
/// the password as typed, "/", "?" and "#" included); a text that is no
/// such URL comes back as it is.
TUrlCredentials gSplitUrlCredentials(const QString& url);

/// @brief Splits the password off a URL as svn itself reads it (the
/// authority up to the first "/", "?" or "#", the user information up to
/// its last "@"): for the URLs svn hands back (svn info of a working copy
/// checked out with a password in its URL), which svn made by that
/// reading, whatever the names after the host hold ("@" too). A text that
/// is not one URL from its first character comes back as it is.
TUrlCredentials gSplitReportedUrlCredentials(const QString& url);

/// @brief Why a repository URL given by the user is not taken, before any
/// svn run; empty when it is taken.
QString gRepositoryUrlRefusal(const QString& url);

/// @brief Why a URL whose user information cannot be read one way only is
/// not given to svn: what to write instead.
QString gAmbiguousUrlRefusal();

} // namespace qvcs::svn
