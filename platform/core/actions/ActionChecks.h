#pragma once
// What the instances actions check of the objects they change: permissions,
// reservations, the views they reach and the names they take. Internal.

#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/actions/ActionPlan.h"
#include "platform/vcsobj/TVcsObject.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qor::core::actions {

/// @brief The libraries whose views an action's instance updates reach.
struct TRewriteReach {
    std::set<CStringU> libraries; ///< with all false: these
    bool all = false;             ///< every library of the design
    bool none = true;             ///< no library beyond the copies themselves
};

namespace checks {

/// The folder of a model path, and of an object.
std::filesystem::path NativePath(const CStringU& path);
std::filesystem::path PathOf(const TContainerDmObject& object);

/// "\"text\"" for messages.
CStringU Quote(const CStringU& text);

/// Write permission from the permission bits against the user and all of
/// their groups, not from trying: the superuser would succeed everywhere. The
/// one rule of the whole model.
bool IsWritableByUser(const std::filesystem::path& path);

/// The name of the user running the program.
std::string CurrentUser();

/// Whether another user's reservation mark stands in @p folder (a mark that
/// cannot be read counts as another's).
bool IsReservedByOther(const std::filesystem::path& folder);

/// Whether the object's folder is read-only for the user.
bool IsReadOnly(const TContainerDmObject& object);

/// A folder tree can be removed as a whole only when every folder in it lets
/// us remove what it holds: the first folder (below the object, named like
/// "lib/cell/view") that does not, or an empty text (always for a link,
/// which is removed alone).
CStringU ReadOnlyInside(const TContainerDmObject& object);

/// An object can be renamed or removed when neither it nor its folder's
/// parent is read-only.
bool IsChangeable(const TContainerDmObject& object);

/// Whether the object's own name is a symbolic link: removing it removes the
/// link alone, never what it leads to.
bool IsLinkItself(const TContainerDmObject& object);

/// An object can be removed when its folder's parent lets us and, unless it
/// is a link itself (which goes alone), it is not read-only.
bool IsRemovable(const TContainerDmObject& object);

/// Why the library definitions file cannot take this change (read-only,
/// changed on disk since it was read); empty when it can.
CStringU DefinitionChangeProblem(const TLibraryDefinitionChange& change);

/// Every view inside @p container (itself when it is a view).
void CollectViews(const TContainerPtr& container, std::vector<TContainerPtr>& views);

/// Every library or cell at or inside @p container whose folder could not be
/// listed when the design was read (see TContainerDmObject::IsUnlisted).
void CollectUnlisted(const TContainerPtr& container, std::vector<TContainerPtr>& unlisted);

/// Whether @p inner is @p outer or lies inside it.
bool IsWithin(const TObjectName& inner, const TObjectName& outer);

/// Whether @p inner lies strictly inside one of @p outer (its cell or its
/// library is named there): a few look-ups, whatever the number named.
bool IsInsideAny(const TObjectName& inner, const std::set<TObjectName>& outer);

/// Whether @p inner is one of @p outer or lies inside one.
inline bool IsWithinAny(const TObjectName& inner, const std::set<TObjectName>& outer)
{
    return outer.count(inner) != 0 || IsInsideAny(inner, outer);
}

/// The views of the libraries named (all libraries when none are named).
std::vector<TContainerPtr> ViewsOfLibraries(const std::set<CStringU>& libraries);

/// The name of a version-control object as the actions name objects.
TObjectName NameOfVcsObject(const qvcs::TVcsObject& object);

} // namespace checks
} // namespace qor::core::actions
