#include "platform/cmd/RequestedFiles.h"

#include "platform/cmd/ModelLookup.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/core/WorkerPool.h"

#include "foundation/Format.h"
#include "foundation/OutputFile.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::cmd {

namespace {

// A path as the folders on disk name it: links resolved where it exists.
std::string RealPath(const CStringU& path)
{
    const std::string native = path.GetNativePath();
    if (char* real = ::realpath(native.c_str(), nullptr)) {
        std::string result = real;
        std::free(real);
        return result;
    }
    return native;
}

// Device and inode: the same file or folder reached by another name (a
// second mount of a folder, a hard link) is the same.
using TIdentity = std::pair<dev_t, ino_t>;

std::optional<TIdentity> IdentityOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return TIdentity{st.st_dev, st.st_ino};
}

// The identities of the folders that hold @p path, nearest first.
std::vector<TIdentity> FoldersAbove(const std::string& path)
{
    std::vector<TIdentity> folders;
    std::string folder = path;
    while (!folder.empty() && folder != "/") {
        const auto slash = folder.rfind('/');
        folder = slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
        if (const auto id = IdentityOf(folder))
            folders.push_back(*id);
    }
    return folders;
}

} // namespace

CStringU gDesignFileProblem(const std::string& realPath)
{
    auto& core = qor::core::TCore::GetInstance();
    const auto libDefs = core.GetLibDefs();
    if (!libDefs)
        return CStringU();
    CStringU problem;
    const auto target = IdentityOf(realPath);
    // The open file and every file it includes, however deep.
    const std::function<void(const qor::core::TLibDefs&)> visit = [&](const qor::core::TLibDefs& file) {
        const std::string path = RealPath(file.GetPath());
        if (problem.IsEmpty() && (path.compare(realPath) == 0 || (target && IdentityOf(path) == target)))
            problem = gFormat("it is the library definitions file %s of the open design", gQuoted(file.GetPath()));
        for (const auto& line : file.GetLines())
            if (line.member && line.member->GetType() == qor::core::eLibDefsObject)
                visit(static_cast<const qor::core::TLibDefs&>(*line.member));
    };
    visit(*libDefs);
    if (!problem.IsEmpty())
        return problem;
    const std::vector<TIdentity> above = FoldersAbove(realPath);
    // Every library folder is looked at now, as its path leads today (a link
    // on the way may have changed since the open); each distinct path once,
    // the looks spread over the workers.
    const auto libraries = core.GetLibraries(true);
    std::vector<std::string> paths;
    std::vector<std::size_t> pathOf(libraries.size());
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        const auto [at, added] = seen.try_emplace(libraries[i]->GetPath().GetNativePath(), paths.size());
        if (added)
            paths.push_back(at->first);
        pathOf[i] = at->second;
    }
    std::vector<char> inside(paths.size(), 0);
    qor::core::detail::gParallelFor(paths.size(), [&](std::size_t i) {
        const auto folder = IdentityOf(paths[i]);
        inside[i] = folder && std::find(above.begin(), above.end(), *folder) != above.end();
    });
    for (std::size_t i = 0; i < libraries.size(); ++i)
        if (inside[pathOf[i]])
            return gFormat("it lies inside the folder of library %s of the open design",
                           gQuoted(libraries[i]->GetName()));
    return CStringU();
}

void gWriteRequestedFile(const CStringU& path, const std::string& bytes)
{
    const CStringU full = gDesignPath(path, "output file");
    TOutputTarget target;
    CStringU error;
    if (!gResolveOutputTarget(full, target, error))
        throw qor::core::TModelError(gFormat("cannot write %s: %s", gQuoted(full), error));
    if (const CStringU problem = gDesignFileProblem(target.path); !problem.IsEmpty())
        throw qor::core::TModelError(gFormat("cannot write %s: %s", gQuoted(full), problem));
    if (!gWriteOutputTarget(target, bytes, error))
        throw qor::core::TModelError(error);
}

} // namespace qor::cmd
