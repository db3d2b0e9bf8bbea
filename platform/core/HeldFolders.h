#pragma once
// Library folders held by identity from the open. In a design folder the
// whole team may write, any member may rename a library folder away and put
// a link to the user's home in its place, and a committer may do the same
// through a versioned link. So the open records which folder each library
// path reached (a link standing then is accepted and followed), and a change
// reaches every folder below a library through the library folder's
// descriptor, found to be still that folder, never following a link below
// it.

#include "foundation/CStringU.h"
#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/steering/SteeredWays.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qor::core {

class TBaseObject;
class TContainerDmObject;

namespace detail {

/// @brief What a folder of the design is opened for: a change goes only
/// where every steerer of the way could have written, a read (the source of
/// a copy) only where every one could have read.
enum class EHeldFor { Change, Read };

/// @brief What a library's path reached when the design was opened.
struct TFolderIdentity {
    TFileId id;               ///< the folder reached, links followed; none when not recorded
    bool throughLink = false; ///< the path itself was a symbolic link
    unsigned linkOwner = 0;   ///< that link's owner
    /// A versioned link that an update brought into the library since the
    /// open, by its path below the library ("." for the library's own
    /// path): no change goes into the library until the design is opened
    /// again. Empty when none came.
    std::string arrivedLink;
    /// who steers the way to the folder, judged at the open (see SteeredWays.h)
    TWayVerdict way;
};

/// @brief Reads what the folder @p path is now.
/// @return false when @p path is not a folder (or cannot be reached).
bool ReadFolderIdentity(const std::string& path, TFolderIdentity& identity);

/// @brief Records that the link @p path, met below a library while it was
/// read, is accepted: it is followed as long as it reaches the folder it
/// reaches now, for what the steerers of its way allow: those of every step
/// of its path, and @p library (the steerers of the definitions that name
/// its library).
/// @return that verdict.
TWayVerdict AcceptLinkedFolder(const std::string& path, const std::vector<TSteerer>& library = {});

/// @brief Forgets every link accepted so far: a design opened anew accepts
/// the links that stand then, and no others.
void ForgetAcceptedLinks();

/// @brief The identity recorded for @p library (none for a missing one).
const TFolderIdentity& HeldIdentity(const TContainerDmObject& library);

/// @brief Holds @p library as @p identity again: after a reload that took
/// a folder now standing in place of the one held, changes stay refused
/// until the user opens the design.
void HoldAgain(TContainerDmObject& library, const TFolderIdentity& identity);

/// @brief Holds @p library, whose folder this program has just made (or
/// copied) and placed, as that folder (@p made): whatever another user put at
/// its name between the placing and the reading takes no change.
void HoldAsMade(TContainerDmObject& library, const TFileId& made);

/// @brief Holds @p library refused for changes until the design is opened
/// again, as a versioned link arrived at @p below (its path below the
/// library folder, "." for that folder itself). The first such link is the
/// one a refusal names.
void HoldForArrivedLink(TContainerDmObject& library, const std::string& below);

/// @brief Opens the folder @p folder of the open design for a change. Inside
/// a library, the library's folder is opened (a link accepted at the open
/// followed) and compared with the identity recorded then, and each folder
/// below it is opened from its parent without following links. A folder
/// outside every library is opened as OpenUnheldFolder opens it.
/// @return the folder's descriptor; @p id receives the folder's identity.
/// Failure: TModelError when a library's folder was replaced since the open,
/// a folder below it is now a link, or the way to a folder outside every
/// library is steered by another user; std::filesystem::filesystem_error
/// when the folder cannot be opened.
/// TModelError too when a steerer of the way could not have written the
/// folder (read it, for @p purpose Read).
TFd OpenHeldFolder(const std::filesystem::path& folder, TFileId* id = nullptr, EHeldFor purpose = EHeldFor::Change);

/// @brief Checks that the name @p path of the open design is reached as at
/// the open: a library folder itself is still the folder recorded, anything
/// else has a parent that OpenHeldFolder accepts.
/// Failure: as OpenHeldFolder.
void CheckHeldPath(const std::filesystem::path& path, EHeldFor purpose = EHeldFor::Change);

/// @brief CheckHeldPath for a change of the folder or file @p path below a
/// library, which was @p id when the change looked at it: refused as
/// replaced when a folder other than @p id stands there now (an exchange of
/// the user's own folders in a folder others may write, in the moment
/// between). A library folder itself, or a name outside every library, is
/// checked as CheckHeldPath checks it.
void CheckHeldEntry(const std::filesystem::path& path, const TFileId& id);

/// @brief Why @p object takes no change (for @p purpose Read: is not read
/// by a copy) by the steerers of its way: the sentence naming them; "" when
/// it does.
CStringU SteeredRefusal(const TBaseObject& object, EHeldFor purpose = EHeldFor::Change);

/// @brief Whether SteeredRefusal would refuse a change of @p object (without
/// saying why: the tables ask it of every row).
bool IsSteeredAway(const TBaseObject& object);

/// @brief Whether a link made at @p link (absolute) with the text @p target
/// would lead outside the open design: its definitions file's folder and
/// its libraries' folders.
bool LeadsOutsideDesign(const std::filesystem::path& link, const std::string& target);

/// @brief Checks, of @p names, those that are library folders of the open
/// design themselves: each must still be the folder recorded at the open.
/// Failure: TModelError as OpenHeldFolder.
void CheckHeldLibraryFolders(const std::vector<std::filesystem::path>& names);

/// @brief Refuses, when @p folder is the folder of a library of the open
/// design, anything at its name but the folder held for it (@p id: what the
/// name reaches now). Failure: TModelError as ThrowLibraryReplaced.
void RequireHeldLibraryFolder(const std::string& folder, const TFileId& id);

/// @brief Refuses taking the entry @p path of the open design away from its
/// name (a removal, the source of a move) where the way to its folder is let
/// in by a repository's reach alone and svn does not know the entry: svn
/// never takes unversioned work away, so neither does a way a committer
/// chose. Asks svn once about an entry it was not asked about.
/// Failure: TModelError naming the way.
void RequireVersionedWhereRepositoryReaches(const std::filesystem::path& path);

/// @brief Whether a copy out of @p path (of the open design) is made
/// private: the way to it takes a read only as the user's own (see
/// TWayVerdict::readPrivately).
bool CopiedPrivately(const std::filesystem::path& path);

/// @brief The innermost library of the open design whose folder holds
/// @p path, with the path below that folder in @p below ("" for the folder
/// itself); null when no library holds it.
std::shared_ptr<TContainerDmObject> LibraryHolding(const std::string& path, std::string& below);

/// @brief The refusal of a change into the replaced library @p name.
[[noreturn]] void ThrowLibraryReplaced(const CStringU& name);

} // namespace detail
} // namespace qor::core
