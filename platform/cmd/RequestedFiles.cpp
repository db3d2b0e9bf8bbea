#include "platform/cmd/RequestedFiles.h"

#include "platform/cmd/ModelLookup.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"

#include "foundation/Format.h"
#include "foundation/OutputFile.h"

#include <cstdlib>
#include <functional>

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

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

CStringU gDesignFileProblem(const std::string& realPath)
{
    auto& core = qor::core::TCore::GetInstance();
    const auto libDefs = core.GetLibDefs();
    if (!libDefs)
        return CStringU();
    CStringU problem;
    // The open file and every file it includes, however deep.
    const std::function<void(const qor::core::TLibDefs&)> visit = [&](const qor::core::TLibDefs& file) {
        if (problem.IsEmpty() && RealPath(file.GetPath()).compare(realPath) == 0)
            problem = gFormat("it is the library definitions file %s of the open design", gQuoted(file.GetPath()));
        for (const auto& line : file.GetLines())
            if (line.member && line.member->GetType() == qor::core::eLibDefsObject)
                visit(static_cast<const qor::core::TLibDefs&>(*line.member));
    };
    visit(*libDefs);
    if (!problem.IsEmpty())
        return problem;
    for (const auto& library : core.GetLibraries(true))
        if (IsInside(realPath, RealPath(library->GetPath())))
            return gFormat("it lies inside the folder of library %s of the open design", gQuoted(library->GetName()));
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
