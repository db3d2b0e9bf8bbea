#pragma once
// What svn said about the paths of a design: which are versioned (or
// scheduled), in which working copy (as svn names its root) and of which
// repository. A committer reaches only what svn could change: the versioned
// folders of a working copy of the same repository. Answers are kept until
// the next open or the next svn run that changes a working copy, so that a
// path is asked about once; a library the user makes in between is judged
// with what the open learned.
//
// The definitions this program wrote for the user into a versioned
// definitions file since its last update are the user's (OwnDefinitions.h):
// svn's committed text (BASE, read locally) tells them from the committed
// ones, and the user's own record from those a merge or a patch brought.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::core::detail {

/// @brief A path svn knows (versioned, or scheduled for addition).
struct TVersionedPath {
    std::string workingCopy; ///< the root of its working copy, as svn names it
    std::string repository;  ///< the identity of its repository (its root URL)
    /// its working copy lies in another one, brought by an svn:externals
    /// definition there (a committer's choice), not checked out by the user
    bool external = false;
};

/// @brief One svn run over @p paths: each that svn knows goes into @p known.
/// @return false when svn gave no answer to rely on.
using TVersionedLookup =
    std::function<bool(const std::vector<std::string>& paths, std::map<std::string, TVersionedPath>& known)>;
/// @brief The committed text of the versioned file @p path; none when svn
/// cannot tell it.
using TCommittedTextLookup = std::function<std::optional<std::string>(const std::string& path)>;

/// @brief Installs the version-control layer's lookups; without them every
/// step in a working copy counts as versioned and nothing as within the
/// repository's reach.
void gSetRepositoryLookups(TVersionedLookup versioned, TCommittedTextLookup committed);

/// @brief What svn said of @p path: nothing yet, none of its own, or known.
enum class ESvnAnswer { Unasked, Unversioned, Versioned };
ESvnAnswer AnswerFor(const std::string& path, TVersionedPath* known = nullptr);

/// @brief Takes what is known of @p path as svn's answer: unversioned
/// (a path outside every working copy, told without asking).
void NoteUnversioned(const std::string& path);

/// @brief Asks svn, in one run, about those of @p paths it was not asked
/// about yet. @return whether an answer came.
bool AskAbout(const std::vector<std::string>& paths);

/// @brief Forgets every answer: at an open, and when svn changed a working copy.
void gForgetRepositoryAnswers();

/// @brief Whether a definition of the path written @p pathText in the
/// versioned definitions file @p file is the user's: this program wrote it
/// for the user, and no committed DEFINE or SOFTDEFINE of that file names
/// the same path, so neither a committer's line (committed, merged or
/// patched in) nor one the user only renamed. One svn run per file, kept as
/// answers are; where svn cannot tell, it is not the user's.
bool IsDefinitionAddedSinceUpdate(const std::string& file, const std::string& pathText);

/// @brief The paths the DEFINE and SOFTDEFINE lines of the definitions
/// text @p text name, as written.
std::set<std::string> DefinitionPathsIn(const std::string& text);

} // namespace qor::core::detail
