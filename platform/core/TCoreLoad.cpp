// Reading library definitions files and the folders they name.

#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"

#include <algorithm>

namespace qor::core {

TLibDefsPtr TCore::TImpl::ReadLibDefs(const std::string& path, std::unordered_map<std::string, TContainerPtr>& defined,
                                      std::vector<std::string>& stack, bool announce,
                                      std::vector<TLibDefsProblem>& problems)
{
    std::string text;
    if (!detail::ReadFile(path, text))
        return nullptr;
    auto file = std::make_shared<TLibDefs>(detail::FromNative(path));
    stack.push_back(path);
    const auto lines = detail::SplitLines(text, &file->m_endsWithNewline);
    const auto firstBreak = text.find('\n');
    file->m_crlf = firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    file->m_lines.reserve(lines.size());
    int number = 0;
    for (const auto& raw : lines) {
        ++number;
        TLibDefsLine line;
        line.text = gFromStandardUtf8(raw);
        const std::string error = detail::ParseLibDefsLine(line);
        if (!error.empty()) {
            TLibDefsProblem problem{file->m_path, number, detail::FromNative(error)};
            file->m_problems.push_back(problem);
            problems.push_back(problem);
        } else {
            ResolveLine(*file, line, number, defined, stack, announce, problems);
        }
        file->m_lines.push_back(std::move(line));
    }
    stack.pop_back();
    return file;
}

void TCore::TImpl::ResolveLine(TLibDefs& file, TLibDefsLine& line, int number,
                               std::unordered_map<std::string, TContainerPtr>& defined, std::vector<std::string>& stack,
                               bool announce, std::vector<TLibDefsProblem>& problems)
{
    auto report = [&](const CStringU& reason) {
        TLibDefsProblem problem{file.m_path, number, reason};
        file.m_problems.push_back(problem);
        problems.push_back(problem);
    };
    const std::string folder = detail::DirName(detail::Native(file.m_path));
    auto resolve = [&](std::string& out) {
        std::string expanded, error;
        if (!detail::ExpandVariables(gToStandardUtf8(line.pathText), expanded, error)) {
            report(detail::FromNative(error));
            return false;
        }
        out = detail::MakeAbsolute(expanded, folder);
        line.resolvedPath = detail::FromNative(out);
        return true;
    };

    switch (line.statement) {
    case TLibDefsStatement::Define:
    case TLibDefsStatement::SoftDefine: {
        std::string path;
        if (!resolve(path))
            return;
        const bool soft = line.statement == TLibDefsStatement::SoftDefine;
        if (!utils::gIsValidOaObjectName(line.name, utils::eOaLibrary)) {
            report(CStringU("invalid library name ") + Quote(line.name));
            return;
        }
        if (defined.count(line.name.GetStored())) {
            report(CStringU("library ") + Quote(line.name) + " is already defined");
            return;
        }
        if (!detail::IsDir(path)) {
            if (!soft)
                report(CStringU("library folder ") + Quote(line.resolvedPath) + " does not exist");
            return;
        }
        auto library = ScanLibrary(line.name, path, announce);
        defined.emplace(line.name.GetStored(), library);
        line.member = library;
        break;
    }
    case TLibDefsStatement::Undefine:
        if (!defined.erase(line.name.GetStored()))
            report(CStringU("library ") + Quote(line.name) + " is not defined");
        break;
    case TLibDefsStatement::Include:
    case TLibDefsStatement::SoftInclude: {
        std::string path;
        if (!resolve(path))
            return;
        if (std::find(stack.begin(), stack.end(), path) != stack.end()) {
            report(CStringU("INCLUDE of ") + Quote(line.resolvedPath) + " makes a cycle");
            return;
        }
        if (!detail::IsFile(path)) {
            if (line.statement == TLibDefsStatement::Include)
                report(CStringU("included file ") + Quote(line.resolvedPath) + " does not exist");
            return;
        }
        auto included = ReadLibDefs(path, defined, stack, announce, problems);
        if (!included) {
            report(CStringU("cannot read included file ") + Quote(line.resolvedPath) + ": " +
                   detail::FromNative(detail::LastErrorText()));
            return;
        }
        line.member = included;
        break;
    }
    default:
        break;
    }
}

TContainerPtr TCore::TImpl::ScanLibrary(const CStringU& name, const std::string& path, bool announce)
{
    auto library = std::make_shared<TContainerDmObject>(TContainerKind::Library, nullptr, name);
    library->m_library->path = detail::FromNative(path);
    if (announce)
        Broadcast(TPreLoadObjectMessage(name));
    FillContainer(library, announce);
    if (announce)
        Broadcast(TPostLoadObjectMessage(name));
    return library;
}

TContainerPtr TCore::TImpl::ScanContainer(const TContainerPtr& parent, TContainerKind kind, const CStringU& name,
                                          bool announce)
{
    auto container = std::make_shared<TContainerDmObject>(kind, parent, name);
    if (kind == TContainerKind::Cell) {
        CStringU loadName;
        if (announce) {
            loadName = parent->GetName() + "/" + name;
            Broadcast(TPreLoadObjectMessage(loadName));
        }
        FillContainer(container, announce);
        if (announce)
            Broadcast(TPostLoadObjectMessage(loadName));
    }
    return container;
}

void TCore::TImpl::FillContainer(const TContainerPtr& container, bool announce)
{
    std::vector<detail::TDirEntry> entries;
    detail::ListDir(detail::Native(container->GetPath()), entries);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const bool isLibrary = container->GetKind() == TContainerKind::Library;
    const TContainerKind childKind = isLibrary ? TContainerKind::Cell : TContainerKind::View;
    auto& objects = container->m_objects;
    // Folders first, then files: the set's own order, so each insert is at the end.
    for (const auto& entry : entries) {
        if (!entry.isDir || entry.name[0] == '.')
            continue;
        const CStringU name = detail::FromNative(entry.name);
        if (!utils::gIsValidOaObjectName(name, isLibrary ? utils::eOaCell : utils::eOaView))
            continue;
        objects.insert(objects.end(), ScanContainer(container, childKind, name, announce));
    }
    std::vector<TCategoryPtr> categories;
    bool hasOrderFile = false;
    for (const auto& entry : entries) {
        if (entry.isDir || entry.name[0] == '.')
            continue;
        const CStringU name = detail::FromNative(entry.name);
        std::shared_ptr<TDmFile> file;
        if (isLibrary && entry.name == detail::kTopCategoriesFile) {
            hasOrderFile = true;
            container->m_library->categories = std::make_shared<TLibraryCategories>(container);
            file = container->m_library->categories;
        } else if (isLibrary && entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".Cat") == 0 &&
                   utils::gIsValidOaObjectName(detail::FromNative(entry.name.substr(0, entry.name.size() - 4)),
                                               utils::eOaCell)) {
            auto category =
                std::make_shared<TCategory>(container, detail::FromNative(entry.name.substr(0, entry.name.size() - 4)));
            categories.push_back(category);
            file = category;
        } else {
            file = std::make_shared<TDmFile>(container, name);
        }
        objects.insert(objects.end(), file);
    }
    if (isLibrary && (hasOrderFile || !categories.empty())) {
        auto& list = container->m_library->categories;
        if (!list)
            list = std::make_shared<TLibraryCategories>(container);
        list->m_categories = std::move(categories);
    }
}

} // namespace qor::core
