#include "platform/core/actions/TLibraryFolders.h"

#include "foundation/Paths.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCore.h"
#include "platform/core/steering/WorkingCopyFinder.h"

#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace qor::core::actions {

CStringU gResolveLibraryPath(const CStringU& pathText)
{
    // Read as the library definitions file will read the line.
    std::string expanded, error;
    fs::path path(detail::ExpandVariables(gToStandardUtf8(pathText), expanded, error) ? expanded
                                                                                      : pathText.GetNativePath());
    if (path.is_relative()) {
        TLibDefsPtr libDefs = TCore::GetInstance().GetLibDefs();
        if (libDefs)
            path = fs::path(libDefs->GetPath().GetNativePath()).parent_path() / path;
    }
    return gFromNativePath(path.lexically_normal().string());
}

CStringU gRenamedLibraryFolder(const TContainerDmObject& library, const CStringU& newName)
{
    fs::path folder(library.GetPath().GetNativePath());
    if (folder.filename() == fs::path(library.GetName().GetNativePath()))
        folder = folder.parent_path() / newName.GetNativePath();
    return gFromNativePath(folder.string());
}

CStringU gLibraryPathText(const TContainerPtr& library, const CStringU& newFolder)
{
    fs::path oldFolder(library->GetPath().GetNativePath());
    fs::path folder(newFolder.GetNativePath());
    TLibDefsPtr libDefs = TCore::GetInstance().GetLibDefs();
    if (!libDefs)
        return newFolder;
    for (const TLibDefsLine& line : libDefs->GetLines()) {
        if (line.member != library)
            continue;
        fs::path written(line.pathText.GetNativePath());
        if (folder == oldFolder)
            return line.pathText;
        if (written.is_relative() && written.filename() == oldFolder.filename())
            return gFromNativePath((written.parent_path() / folder.filename()).string());
        break;
    }
    return newFolder;
}

namespace {

// The root of the working copy holding @p folder; empty when there is none.
fs::path WorkingCopyRootOf(const fs::path& folder)
{
    return detail::TWorkingCopyFinder().RootOf(folder.lexically_normal().string());
}

// The folder's identity on disk (device and inode, links followed); false
// when it cannot be read.
bool IdentityOf(const fs::path& folder, std::pair<dev_t, ino_t>& id)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// The spelling of @p folder relative to @p defsFolder when, with links
// resolved, it lies inside the definitions file's folder or inside the
// working copy holding it: the deepest existing folder above it is compared
// by identity with the definitions file's folder and the folders above it up
// to the working copy's root. Empty when it lies in neither.
fs::path RelativeThroughLinks(const fs::path& folder, const fs::path& defsFolder)
{
    std::vector<std::pair<std::pair<dev_t, ino_t>, fs::path>> targets; // identity -> spelling from defsFolder
    const fs::path root = WorkingCopyRootOf(defsFolder);
    fs::path up;
    for (fs::path at = defsFolder;; at = at.parent_path()) {
        std::pair<dev_t, ino_t> id;
        if (IdentityOf(at, id))
            targets.push_back({id, up});
        if (root.empty() || at == root || at == at.root_path() || at.empty())
            break;
        up /= "..";
    }
    fs::path below;
    for (fs::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        std::pair<dev_t, ino_t> id;
        if (IdentityOf(at, id))
            for (const auto& [known, spelling] : targets)
                if (known == id)
                    return (spelling / below).lexically_normal();
        below = below.empty() ? at.filename() : at.filename() / below;
    }
    return {};
}

} // namespace

CStringU gNewLibraryPathText(const CStringU& pathText)
{
    const TLibDefsPtr libDefs = TCore::GetInstance().GetLibDefs();
    const std::string text = gToStandardUtf8(pathText);
    // A path of variables is the user's choice, kept as written.
    if (!libDefs || text.empty() || text[0] != '/' || text.find('$') != std::string::npos)
        return pathText;
    const fs::path folder = fs::path(pathText.GetNativePath()).lexically_normal();
    const fs::path defsFolder = fs::path(libDefs->GetPath().GetNativePath()).parent_path().lexically_normal();
    const auto inside = [&](const fs::path& outer) {
        const fs::path relative = folder.lexically_relative(outer);
        return !outer.empty() && !relative.empty() && *relative.begin() != "..";
    };
    fs::path relative;
    if (inside(defsFolder) || inside(WorkingCopyRootOf(defsFolder)))
        relative = folder.lexically_relative(defsFolder);
    else
        // Reached through a link (or the design opened through one): the
        // same folders by another spelling.
        relative = RelativeThroughLinks(folder, defsFolder);
    if (relative.empty() || relative == ".")
        return pathText;
    return gFromNativePath(relative.string());
}

} // namespace qor::core::actions
