#pragma once
// Secrets in texts: a URL may carry a user name and password
// ("svn://alice:secret@host/repo"), or a password in its query
// ("?pw=secret"). Every text the program shows, logs or writes passes
// through gMaskUrlUserInfo, which hides them by the URL grammar rather than
// by a guess at what a password may hold.

#include "foundation/CStringU.h"

#include <string>
#include <string_view>

/// @brief The text with the user information of every URL hidden: from
/// after "scheme://" to the last "@" of the authority (which ends at the
/// first "/", "?", "#", blank or line end) becomes "***". A password may
/// hold "/", "#", "?", "@" or a blank typed as they are: when the authority
/// holds a ":" before its "@" (or has none), everything up to the last "@"
/// that a host follows before the line ends (or the next URL starts) is
/// hidden; a URL with no such "@" but a port that is no number hides its
/// whole authority. Otherwise text after a blank is never part of a URL.
/// The query of a URL ("?pw=secret", or "%3Fpw=secret" as svn writes it)
/// becomes "***" up to its fragment, a blank, or the quote or bracket that
/// closes a URL standing in one.
std::string gMaskUrlUserInfo(std::string_view text);
CStringU gMaskUrlUserInfo(const CStringU& text);

/// @brief Where gMaskUrlUserInfo finds the secrets of the first URL of
/// @p url, by the same grammar: the user information from after "//" up to
/// the "@" that ends it (a password holding "/", "?" or "#" typed as it is
/// included), and the query after its "?" or "%3F". npos where there is none.
struct TUrlSecrets {
    std::size_t userInfoBegin = std::string_view::npos;
    std::size_t userInfoEnd = std::string_view::npos; ///< at its "@"
    std::size_t queryBegin = std::string_view::npos;
    std::size_t queryEnd = std::string_view::npos;
    /// The user information a client reads ("svn://alice:2024/x@host": host
    /// "alice", port 2024) is not the farthest one ("alice:2024/x"), and one
    /// of them holds a password: the URL cannot be read one way only.
    bool ambiguous = false;
};
TUrlSecrets gFindUrlSecrets(std::string_view url);
