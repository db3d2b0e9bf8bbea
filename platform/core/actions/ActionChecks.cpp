#include "platform/core/actions/ActionChecks.h"

#include "foundation/FolderNames.h"
#include "foundation/FolderStack.h"
#include "foundation/Paths.h"
#include "platform/core/FileIo.h"
#include "platform/core/UserWrite.h"
#include "platform/core/actions/TLibraryFolders.h"
#include "platform/core/files/LineWords.h"
#include "platform/core/files/MarkFile.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core::actions::checks {

namespace {

// The names in the folder open as @p fd that may be folders, in reverse
// order of reading (they are taken from the back).
bool FolderNamesAt(int fd, std::vector<std::string>& names)
{
    const bool read = gFolderNamesAt(fd, names, true);
    std::reverse(names.begin(), names.end());
    return read;
}

} // namespace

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
// "lib/cell/view") that does not, or an empty text. Walked by descriptors,
// one level of names at a time (see FolderStack.h): a tree planted as deep
// as the file system allows costs memory that grows with its depth only.
CStringU ReadOnlyInside(const TContainerDmObject& object)
{
    if (IsLinkItself(object))
        return CStringU();
    const int rootFd = ::open(PathOf(object).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return CStringU();
    TFolderStack stack(rootFd);
    ::close(rootFd);
    std::vector<std::vector<std::string>> levels(1);
    if (stack.Top() < 0 || !FolderNamesAt(stack.Top(), levels.back()))
        return CStringU();
    while (!levels.empty()) {
        if (levels.back().empty()) {
            levels.pop_back();
            if (!levels.empty() && !stack.Pop())
                break; // moved away meanwhile: the removal will say what stayed
            continue;
        }
        const std::string name = std::move(levels.back().back());
        levels.back().pop_back();
        struct stat st;
        if (::fstatat(stack.Top(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (!detail::IsWritableByUserAt(stack.Top(), name, st))
            return gNameOf(object).Format() + "/" + gFromNativePath(stack.Path(name));
        const int fd = ::openat(stack.Top(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // cannot be read: the removal says what stayed
        std::vector<std::string> inner;
        FolderNamesAt(fd, inner);
        stack.Push(name, fd);
        levels.push_back(std::move(inner));
    }
    return CStringU();
}

// An object can be renamed or removed when neither it nor its folder's
// parent is read-only.
bool IsChangeable(const TContainerDmObject& object)
{
    return !IsReadOnly(object) && IsWritableByUser(PathOf(object).parent_path());
}

bool IsLinkItself(const TContainerDmObject& object)
{
    struct stat st;
    return ::lstat(PathOf(object).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsRemovable(const TContainerDmObject& object)
{
    return (IsLinkItself(object) || !IsReadOnly(object)) && IsWritableByUser(PathOf(object).parent_path());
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

void CollectUnlisted(const TContainerPtr& container, std::vector<TContainerPtr>& unlisted)
{
    if (container->GetKind() == TContainerKind::View)
        return;
    if (container->IsUnlisted()) {
        unlisted.push_back(container);
        return;
    }
    for (const TDmObjectPtr& child : container->GetObjects())
        if (auto sub = std::dynamic_pointer_cast<TContainerDmObject>(child))
            CollectUnlisted(sub, unlisted);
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

bool IsInsideAny(const TObjectName& inner, const std::set<TObjectName>& outer)
{
    if (outer.empty() || inner.kind == TContainerKind::Library)
        return false;
    return outer.count({TContainerKind::Library, inner.library, {}, {}}) != 0 ||
           (inner.kind == TContainerKind::View &&
            outer.count({TContainerKind::Cell, inner.library, inner.cell, {}}) != 0);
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
