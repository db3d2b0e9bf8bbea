#include "platform/core/actions/TLibraryFolders.h"

#include "foundation/Paths.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCore.h"

#include <filesystem>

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

} // namespace qor::core::actions
