#include "platform/core/actions/ActionChecks.h"

#include "foundation/Paths.h"
#include "platform/core/FileIo.h"
#include "platform/core/actions/TLibraryFolders.h"
#include "platform/core/files/LineWords.h"
#include "platform/core/files/MarkFile.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

namespace fs = std::filesystem;

namespace qor::core::actions::checks {

fs::path NativePath(const CStringU& path) { return fs::path(path.GetNativePath()); }

fs::path PathOf(const TContainerDmObject& object) { return NativePath(object.GetPath()); }

CStringU Quote(const CStringU& text) { return CStringU("\"") + text + "\""; }

// Write permission from the permission bits against the user and all of
// their groups, not from trying: the superuser would succeed everywhere. The
// one rule of the whole model.
bool IsWritableByUser(const fs::path& path)
{
    if (!detail::Exists(path.string()))
        return true; // a missing file is created by its folder's rules
    return detail::IsWritableByBits(path.string());
}

std::string CurrentUser() { return detail::CurrentUser(); }

bool IsReservedByOther(const fs::path& folder)
{
    const auto holder = files::marks::ReadHolder((folder / files::marks::kReserved).string());
    // A mark that cannot be read (a FIFO, a link) is nobody's to override.
    if (!holder.problem.empty())
        return true;
    const auto words = files::Words(holder.user);
    return !words.empty() && words.front() != CurrentUser();
}

bool IsReadOnly(const TContainerDmObject& object) { return !IsWritableByUser(PathOf(object)); }

// A folder tree can be removed as a whole only when every folder in it lets
// us remove what it holds: the first folder (below the object, named like
// "lib/cell/view") that does not, or an empty text.
CStringU ReadOnlyInside(const TContainerDmObject& object)
{
    const fs::path root = PathOf(object);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec))
            continue;
        if (!IsWritableByUser(it->path()))
            return gNameOf(object).Format() + "/" + gFromNativePath(it->path().lexically_relative(root).string());
    }
    return CStringU();
}

// An object can be renamed or removed when neither it nor its folder's
// parent is read-only.
bool IsChangeable(const TContainerDmObject& object)
{
    return !IsReadOnly(object) && IsWritableByUser(PathOf(object).parent_path());
}

// Why the library definitions file cannot take this change (read-only,
// changed on disk since it was read); empty when it can.
CStringU DefinitionChangeProblem(const TLibraryDefinitionChange& change)
{
    try {
        TCore::GetInstance().PlanLibraryDefinitions({change});
    } catch (const std::exception& e) {
        return CStringU(e.what());
    }
    return CStringU();
}

// Every view inside @p container (itself when it is a view).
void CollectViews(const TContainerPtr& container, std::vector<TContainerPtr>& views)
{
    if (container->GetKind() == TContainerKind::View) {
        views.push_back(container);
        return;
    }
    for (const TDmObjectPtr& child : container->GetObjects())
        if (auto sub = std::dynamic_pointer_cast<TContainerDmObject>(child))
            CollectViews(sub, views);
}

// Whether @p inner is @p outer or lies inside it.
bool IsWithin(const TObjectName& inner, const TObjectName& outer)
{
    if (inner.library != outer.library || inner.kind < outer.kind)
        return false;
    if (outer.kind == TContainerKind::Library)
        return true;
    if (inner.cell != outer.cell)
        return false;
    return outer.kind == TContainerKind::Cell || inner.view == outer.view;
}

// The views of the libraries named (all libraries when none are named).
std::vector<TContainerPtr> ViewsOfLibraries(const std::set<CStringU>& libraries)
{
    std::vector<TContainerPtr> views;
    for (const TContainerPtr& library : TCore::GetInstance().GetLibraries(true))
        if (libraries.empty() || libraries.count(library->GetName()))
            CollectViews(library, views);
    return views;
}

TObjectName NameOfVcsObject(const qvcs::TVcsObject& object)
{
    TObjectName name;
    if (auto lib = dynamic_cast<const qvcs::TVcsLib*>(&object)) {
        name = {TContainerKind::Library, lib->GetName(), {}, {}};
    } else if (auto cell = dynamic_cast<const qvcs::TVcsCell*>(&object)) {
        name = {TContainerKind::Cell, cell->GetLibName(), cell->GetName(), {}};
    } else if (auto view = dynamic_cast<const qvcs::TVcsCellView*>(&object)) {
        name = {TContainerKind::View, view->GetLibName(), view->GetCellName(), view->GetViewName()};
    }
    return name;
}

} // namespace qor::core::actions::checks
