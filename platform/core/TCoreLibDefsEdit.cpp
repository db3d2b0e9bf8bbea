// Changes of the open library definitions file.

#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"

#include <algorithm>

namespace qor::core {

namespace {

// A path must fit on one line of the file.
void CheckPathText(const CStringU& path)
{
    const std::string problem = detail::PathTextProblem(gToStandardUtf8(path));
    if (!problem.empty())
        throw TModelError(detail::FromNative(problem));
}

// Expands variables and makes the path absolute from the file's folder.
std::string ResolvePath(const CStringU& path, const TLibDefs& file)
{
    std::string expanded, error;
    if (!detail::ExpandVariables(gToStandardUtf8(path), expanded, error))
        throw TModelError(CStringU("path ") + Quote(path) + ": " + detail::FromNative(error));
    return detail::MakeAbsolute(expanded, detail::DirName(detail::Native(file.GetPath())));
}

bool IsIncludeLine(const TLibDefsLine& line)
{
    return (line.statement == TLibDefsStatement::Include || line.statement == TLibDefsStatement::SoftInclude) &&
           line.member;
}

} // namespace

TContainerPtr TCore::AddLibraryDefinition(const CStringU& name, const CStringU& path)
{
    m_impl->RequireOpen();
    if (!utils::gIsValidOaObjectName(name, utils::eOaLibrary))
        throw TModelError(CStringU("invalid library name ") + Quote(name));
    if (FindLibrary(name))
        throw TModelError(CStringU("library ") + Quote(name) + " is already defined");
    CheckPathText(path);
    const std::string folder = ResolvePath(path, *m_libDefs);
    if (!detail::IsDir(folder))
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) + " does not exist");
    TImpl::RequireWritable(detail::Native(m_libDefs->GetPath()), CStringU("library definitions file"));

    auto library = m_impl->ScanLibrary(name, folder, false);
    TLibDefsLine line;
    line.text = detail::FromNative(
        detail::FormatLibDefsLine(TLibDefsStatement::Define, gToStandardUtf8(name), gToStandardUtf8(path)));
    line.statement = TLibDefsStatement::Define;
    line.name = name;
    line.pathText = path;
    line.resolvedPath = detail::FromNative(folder);
    line.member = library;
    AppendLibDefsLine(line);
    Broadcast(TPostCreateMessage<TDmObject>(library));
    Broadcast(TPostModifyMessage<TLibDefs, 0>(m_libDefs, library, nullptr));
    return library;
}

void TCore::RemoveLibraryDefinition(const CStringU& name)
{
    m_impl->RequireOpen();
    TLibDefsPtr file;
    std::size_t index = 0;
    if (!m_impl->FindDefinition(name, file, index))
        throw TModelError(CStringU("library ") + Quote(name) + " is not defined");
    TImpl::RequireWritable(detail::Native(file->GetPath()), CStringU("library definitions file"));
    auto library = std::static_pointer_cast<TContainerDmObject>(file->m_lines[index].member);
    Broadcast(TPreDestroyMessage<TDmObject>(library));
    Broadcast(TPreModifyMessage<TLibDefs, 2>(file, library, nullptr));
    const TLibDefsLine removed = file->m_lines[index];
    file->m_lines.erase(file->m_lines.begin() + static_cast<std::ptrdiff_t>(index));
    try {
        m_impl->WriteLibDefs(*file);
    } catch (...) {
        file->m_lines.insert(file->m_lines.begin() + static_cast<std::ptrdiff_t>(index), removed);
        Broadcast(TPostCreateMessage<TDmObject>(library));
        throw;
    }
    m_impl->Relink();
    file->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, 2>(file, library, nullptr));
}

void TCore::AppendLibDefsLine(const TLibDefsLine& line)
{
    m_libDefs->m_lines.push_back(line);
    try {
        m_impl->WriteLibDefs(*m_libDefs);
    } catch (...) {
        m_libDefs->m_lines.pop_back();
        throw;
    }
    m_impl->Relink();
    m_libDefs->InvalidateCache();
}

TLibDefsPtr TCore::IncludeLibDefs(const CStringU& path)
{
    m_impl->RequireOpen();
    CheckPathText(path);
    const std::string full = ResolvePath(path, *m_libDefs);
    if (!detail::IsFile(full))
        throw TModelError(CStringU("library definitions file ") + Quote(detail::FromNative(full)) + " does not exist");
    for (const auto& file : m_impl->AllLibDefs())
        if (detail::Native(file->GetPath()) == full)
            throw TModelError(Quote(detail::FromNative(full)) + " is already part of the design");
    TImpl::RequireWritable(detail::Native(m_libDefs->GetPath()), CStringU("library definitions file"));

    std::unordered_map<std::string, TContainerPtr> defined(m_impl->byName.begin(), m_impl->byName.end());
    std::vector<std::string> stack{detail::Native(m_libDefs->GetPath())};
    std::vector<TLibDefsProblem> problems;
    auto included = m_impl->ReadLibDefs(full, defined, stack, false, problems);
    if (!included)
        throw TModelError(CStringU("cannot read ") + Quote(detail::FromNative(full)) + ": " +
                          detail::FromNative(detail::LastErrorText()));
    TLibDefsLine line;
    line.text = detail::FromNative(detail::FormatLibDefsLine(TLibDefsStatement::Include, gToStandardUtf8(path)));
    line.statement = TLibDefsStatement::Include;
    line.pathText = path;
    line.resolvedPath = detail::FromNative(full);
    line.member = included;
    AppendLibDefsLine(line);
    Broadcast(TPostModifyMessage<TLibDefs, 1>(m_libDefs, nullptr, included));
    return included;
}

void TCore::RemoveInclude(const CStringU& path)
{
    m_impl->RequireOpen();
    const std::string full =
        detail::MakeAbsolute(detail::Native(path), detail::DirName(detail::Native(m_libDefs->GetPath())));
    auto& lines = m_libDefs->m_lines;
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const TLibDefsLine& line) {
        return IsIncludeLine(line) && (line.pathText == path || detail::Native(line.resolvedPath) == full);
    });
    if (it == lines.end())
        throw TModelError(Quote(path) + " is not included by " + Quote(m_libDefs->GetPath()));
    TImpl::RequireWritable(detail::Native(m_libDefs->GetPath()), CStringU("library definitions file"));
    auto included = std::static_pointer_cast<TLibDefs>(it->member);
    Broadcast(TPreModifyMessage<TLibDefs, 3>(m_libDefs, nullptr, included));
    const std::size_t index = static_cast<std::size_t>(it - lines.begin());
    const TLibDefsLine removed = *it;
    lines.erase(it);
    try {
        m_impl->WriteLibDefs(*m_libDefs);
    } catch (...) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), removed);
        throw;
    }
    m_impl->Relink();
    m_libDefs->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, 3>(m_libDefs, nullptr, included));
}

void TCore::SwapMembers(const CStringU& first, const CStringU& second)
{
    m_impl->RequireOpen();
    auto& lines = m_libDefs->m_lines;
    const std::string folder = detail::DirName(detail::Native(m_libDefs->GetPath()));
    auto findMember = [&](const CStringU& name) -> std::size_t {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            if (!line.member)
                continue;
            if (line.member->GetType() == eContainerObject
                    ? line.member->GetName() == name
                    : (line.pathText == name ||
                       detail::Native(line.resolvedPath) == detail::MakeAbsolute(detail::Native(name), folder)))
                return i;
        }
        throw TModelError(Quote(name) + " is not a member of " + Quote(m_libDefs->GetPath()));
    };
    const std::size_t a = findMember(first);
    const std::size_t b = findMember(second);
    if (a == b)
        return;
    TImpl::RequireWritable(detail::Native(m_libDefs->GetPath()), CStringU("library definitions file"));
    std::swap(lines[a], lines[b]);
    try {
        m_impl->WriteLibDefs(*m_libDefs);
    } catch (...) {
        std::swap(lines[a], lines[b]);
        throw;
    }
    m_impl->Relink();
    m_libDefs->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, 4>(m_libDefs, nullptr, nullptr));
}

TContainerPtr TCore::CreateLibrary(const CStringU& name, const CStringU& path)
{
    m_impl->RequireOpen();
    if (!utils::gIsValidOaObjectName(name, utils::eOaLibrary))
        throw TModelError(CStringU("invalid library name ") + Quote(name));
    if (FindLibrary(name))
        throw TModelError(CStringU("library ") + Quote(name) + " is already defined");
    CheckPathText(path);
    const std::string folder = ResolvePath(path, *m_libDefs);
    if (detail::Exists(folder))
        throw TModelError(Quote(detail::FromNative(folder)) + " already exists");
    TImpl::RequireWritable(detail::DirName(folder), CStringU("folder"));
    TImpl::RequireWritable(detail::Native(m_libDefs->GetPath()), CStringU("library definitions file"));
    std::string error;
    if (!detail::MakeDir(folder, error))
        throw TModelError(detail::FromNative(error));
    try {
        return AddLibraryDefinition(name, path);
    } catch (...) {
        detail::RemoveTree(folder, error);
        throw;
    }
}

TContainerPtr TCore::RenameLibraryDefinition(const TContainerPtr& library, const CStringU& newName,
                                             const CStringU& newPath)
{
    m_impl->RequireOpen();
    if (!library || library->GetKind() != TContainerKind::Library)
        throw TModelError(CStringU("not a library"));
    TLibDefsPtr file;
    std::size_t index = 0;
    if (!m_impl->FindDefinition(library->GetName(), file, index) || file->m_lines[index].member != library)
        throw TModelError(CStringU("library ") + Quote(library->GetName()) + " is not defined");
    if (!utils::gIsValidOaObjectName(newName, utils::eOaLibrary))
        throw TModelError(CStringU("invalid library name ") + Quote(newName));
    if (!(newName == library->GetName()) && FindLibrary(newName))
        throw TModelError(CStringU("library ") + Quote(newName) + " is already defined");
    CheckPathText(newPath);
    const std::string folder = ResolvePath(newPath, *file);
    if (!detail::IsDir(folder))
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) + " does not exist");
    TImpl::RequireWritable(detail::Native(file->GetPath()), CStringU("library definitions file"));

    Broadcast(TPreDestroyMessage<TDmObject>(library));
    Broadcast(TPreModifyMessage<TLibDefs, 2>(file, library, nullptr));
    TLibDefsLine& line = file->m_lines[index];
    const TLibDefsLine old = line;
    line.name = newName;
    line.pathText = newPath;
    line.resolvedPath = detail::FromNative(folder);
    line.text = detail::FromNative(
        detail::FormatLibDefsLine(line.statement, gToStandardUtf8(newName), gToStandardUtf8(newPath)));
    line.member = nullptr;
    try {
        m_impl->WriteLibDefs(*file);
    } catch (...) {
        line = old;
        Broadcast(TPostCreateMessage<TDmObject>(library));
        throw;
    }
    m_impl->Relink();
    file->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, 2>(file, library, nullptr));
    auto renamed = m_impl->ScanLibrary(newName, folder, false);
    line.member = renamed;
    m_impl->Relink();
    Broadcast(TPostCreateMessage<TDmObject>(renamed));
    Broadcast(TPostModifyMessage<TLibDefs, 0>(file, renamed, nullptr));
    return renamed;
}

} // namespace qor::core
