#include "platform/vcs/UnversionedLibraries.h"

#include "platform/core/FileIo.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/steering/RepositoryReach.h"
#include "platform/core/steering/SteeredWays.h"
#include "platform/vcs/VersionedSteps.h"

#include "foundation/MessageQuote.h"

#include <map>
#include <set>
#include <string>

namespace qvcs::svn {

std::vector<CStringU> gUnversionedLibraryNotes(const qor::core::TLibDefs& file)
{
    namespace detail = qor::core::detail;
    const std::string path = detail::Native(file.GetPath());
    std::set<std::string> committed;
    if (const std::optional<std::string> text = gCommittedTextOf(path))
        committed = detail::DefinitionPathsIn(*text);
    // The libraries whose lines the commit brings, by folder.
    std::map<std::string, CStringU> brought;
    for (const qor::core::TLibDefsLine& line : file.GetLines()) {
        if ((line.statement != qor::core::TLibDefsStatement::Define &&
             line.statement != qor::core::TLibDefsStatement::SoftDefine) ||
            !line.member || line.resolvedPath.IsEmpty() || committed.count(std::string(line.pathText.GetContent())))
            continue;
        const std::string folder = detail::Native(line.resolvedPath);
        if (detail::IsDir(folder))
            brought.emplace(folder, line.name);
    }
    if (brought.empty())
        return {};
    std::vector<std::string> folders;
    for (const auto& [folder, name] : brought)
        folders.push_back(folder);
    std::map<std::string, detail::TVersionedPath> known;
    if (!gLookUpVersionedSteps(folders, known))
        return {};
    std::vector<CStringU> notes;
    for (const auto& [folder, name] : brought)
        if (known.count(folder) == 0)
            notes.push_back(CStringU("library ") + gQuoteForMessage(name, cMessageQuoteLimit, "'") + " (" +
                            detail::QuotedPath(folder) +
                            ") is not under version control: once its definition is committed it is the "
                            "repository's, which reaches only versioned folders, so the library is shown read-only "
                            "from the next open; `library manage -libraries " +
                            name + "` puts it under version control");
    return notes;
}

} // namespace qvcs::svn
