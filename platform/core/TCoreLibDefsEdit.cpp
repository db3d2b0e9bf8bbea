// Changes of the open library definitions file.

#include "platform/core/LibDefsSyntax.h"
#include "platform/core/MadeShares.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/DescriptorCopy.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/steering/OwnDefinitions.h"
#include "platform/core/steering/OwnFolders.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core {

namespace {

// A path must fit on one line of the file.
void CheckPathText(const CStringU& path)
{
    // PathTextProblem returns an empty text for a path that can be written on one line; any other
    // text is its reason and becomes the error.
    const std::string problem = detail::PathTextProblem(gToStandardUtf8(path));
    if (!problem.empty())
        throw TModelError(detail::FromNative(problem));
}

// Expands variables and makes the path absolute from the file's folder.
std::string ResolvePath(const CStringU& path, const TLibDefs& file)
{
    std::string expanded, error;
    // A failed expansion stops the change with the path as the user wrote it and the expander's
    // reason. Relative paths are taken from the folder of the file that holds the line, not from
    // the working folder, so the same text in an included file may name another folder.
    if (!detail::ExpandVariables(gToStandardUtf8(path), expanded, error))
        throw TModelError(CStringU("path ") + Quote(path) + ": " + detail::FromNative(error));
    return detail::MakeAbsolute(expanded, detail::DirName(detail::Native(file.GetPath())));
}

bool IsIncludeLine(const TLibDefsLine& line)
{
    // Both the hard and the soft form count, but only once the line resolved to a member; an
    // include line that read nothing is never matched by RemoveInclude or SwapMembers.
    return (line.statement == TLibDefsStatement::Include || line.statement == TLibDefsStatement::SoftInclude) &&
           line.member;
}

TLibDefsLine DefineLine(const CStringU& name, const CStringU& path, const std::string& folder)
{
    // A fresh DEFINE line with no trailing comment and no member; the caller sets the member when
    // the library exists, and plan drafts leave it empty because only their text is used.
    TLibDefsLine line;
    line.text = detail::FromNative(
        detail::FormatLibDefsLine(TLibDefsStatement::Define, gToStandardUtf8(name), gToStandardUtf8(path)));
    line.statement = TLibDefsStatement::Define;
    line.name = name;
    line.pathText = path;
    line.resolvedPath = detail::FromNative(folder);
    return line;
}

bool IsAssignOf(const TLibDefsLine& line, const CStringU& name)
{
    return line.statement == TLibDefsStatement::Assign && line.name == name;
}

// A renamed definition keeps its trailing comment, and its ASSIGN lines
// follow the new name.
void RenameDefinitionLines(std::vector<TLibDefsLine>& lines, std::size_t index, const CStringU& newName,
                           const CStringU& newPath, const std::string& folder)
{
    TLibDefsLine& line = lines[index];
    const CStringU oldName = line.name;
    const std::string comment = detail::TrailingComment(gToStandardUtf8(line.text));
    // The statement is kept as it was, so a soft definition stays soft; only name, path and text
    // change, and the old trailing comment is appended to the newly formatted text.
    line.name = newName;
    line.pathText = newPath;
    line.resolvedPath = detail::FromNative(folder);
    line.text = detail::FromNative(
        detail::FormatLibDefsLine(line.statement, gToStandardUtf8(newName), gToStandardUtf8(newPath)) + comment);
    for (auto& assign : lines) {
        // With the name unchanged the ASSIGN lines are left alone, so their text is not
        // reformatted. Otherwise each one anywhere in the file, before or after the definition, is
        // rebuilt from its attribute and value, keeping its own trailing comment.
        if (!IsAssignOf(assign, oldName) || oldName == newName)
            continue;
        const std::string keep = detail::TrailingComment(gToStandardUtf8(assign.text));
        assign.name = newName;
        assign.text = detail::FromNative(detail::FormatLibDefsLine(TLibDefsStatement::Assign, gToStandardUtf8(newName),
                                                                   gToStandardUtf8(assign.attribute),
                                                                   gToStandardUtf8(assign.value)) +
                                         keep);
    }
}

// A removed definition takes its ASSIGN lines along.
void RemoveDefinitionLines(std::vector<TLibDefsLine>& lines, std::size_t index)
{
    // The name is copied before the erase, because the line it comes from is gone afterwards; then
    // every ASSIGN line of that name in the file is dropped too.
    const CStringU name = lines[index].name;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase_if(lines, [&](const TLibDefsLine& line) { return IsAssignOf(line, name); });
}

// False when the library's line is gone from the draft: an earlier change
// in the same batch already took it.
bool ApplyDefinitionChange(std::vector<TLibDefsLine>& lines, const TLibraryDefinitionChange& change,
                           const TLibDefs& file)
{
    // A change with no library is a new definition, always appended after the last line of the
    // open file's draft.
    if (!change.library) {
        lines.push_back(DefineLine(change.newName, change.newPath, ResolvePath(change.newPath, file)));
        return true;
    }
    // Earlier changes may have moved the line.
    std::size_t at = lines.size();
    // The line is found by its member, not by the index FindDefinition gave, since an earlier
    // removal in the batch shifts the lines. A rename keeps the member, so a library renamed and
    // then changed again is still found; only a removal makes it disappear, and the loop keeps the
    // last match.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].member == change.library)
            at = i;
    if (at == lines.size())
        return false;
    if (change.remove)
        RemoveDefinitionLines(lines, at);
    else
        RenameDefinitionLines(lines, at, change.newName, change.newPath, ResolvePath(change.newPath, file));
    return true;
}

} // namespace

std::vector<std::pair<CStringU, std::string>>
TCore::PlanLibraryDefinitions(const std::vector<TLibraryDefinitionChange>& changes) const
{
    // Computes the new text of each definitions file a batch would write, without touching disk or
    // model. Each file gets one draft, copied from its lines and checked writable the first time a
    // change reaches it; the changes then apply in order to that draft. Example: adding X and
    // removing Y, which an included file defines, gives two entries: the open file with X
    // appended, then the included file without Y, in the order the files were first touched.
    m_impl->RequireOpen();
    struct TDraft {
        TLibDefsPtr file;
        std::vector<TLibDefsLine> lines;
        std::vector<std::string> texts;
    };
    std::vector<TDraft> drafts;
    auto draftOf = [&](const TLibDefsPtr& file) -> TDraft& {
        for (auto& d : drafts)
            if (d.file == file)
                return d;
        TImpl::RequireLibDefsWritable(*file);
        drafts.push_back({file, file->m_lines, {}});
        return drafts.back();
    };
    for (const auto& change : changes) {
        TLibDefsPtr file = m_libDefs;
        std::size_t index = 0;
        // For a new library `file` stays the open file; for an existing one FindDefinition points
        // it at whichever file, possibly included, defines the library.
        if (change.library && !m_impl->FindDefinition(change.library->GetName(), file, index))
            throw TModelError(CStringU("library ") + Quote(change.library->GetName()) + " is not defined");
        TDraft& d = draftOf(file);
        if (!ApplyDefinitionChange(d.lines, change, *file))
            throw TModelError(CStringU("library ") + Quote(change.library->GetName()) + " is changed twice");
        // The text after every step is kept, but only the last per file is returned;
        // NoteStagedLibraryDefinitions is the one that needs each step.
        d.texts.push_back(TImpl::FormatLibDefs(*d.file, d.lines));
    }
    std::vector<std::pair<CStringU, std::string>> out;
    for (const auto& d : drafts)
        out.emplace_back(d.file->GetPath(), d.texts.back());
    return out;
}

bool TCore::IsLibraryDefinitionsAsRead(const CStringU& path, const std::string& text) const
{
    // Paths are compared as the model holds them; a path that is not one of the design's files is
    // never as read.
    for (const auto& file : m_impl->AllLibDefs())
        if (file->GetPath() == path)
            return TImpl::IsAsRead(*file, text);
    return false;
}

void TCore::NoteStagedLibraryDefinitions(const std::vector<TLibraryDefinitionChange>& changes)
{
    // The same drafts again, this time remembering every step, so that each
    // of the model's writes that follow is recognised as already done.
    m_impl->stagedLibDefs.clear();
    std::map<TLibDefsPtr, std::vector<TLibDefsLine>> lines;
    for (const auto& change : changes) {
        TLibDefsPtr file = m_libDefs;
        std::size_t index = 0;
        if (change.library && !m_impl->FindDefinition(change.library->GetName(), file, index))
            continue;
        // emplace leaves an existing draft as it is, so later changes to the same file build on
        // the earlier ones; each step's text is queued under the native path, in the order the
        // model's writes will come.
        auto [it, fresh] = lines.emplace(file, file->m_lines);
        auto& draft = it->second;
        if (!ApplyDefinitionChange(draft, change, *file))
            continue;
        m_impl->stagedLibDefs[detail::Native(file->GetPath())].push_back(TImpl::FormatLibDefs(*file, draft));
    }
}

void TCore::ClearStagedLibraryDefinitions() { m_impl->stagedLibDefs.clear(); }

std::vector<CStringU> TCore::LibraryFoldersDefinedIn(const CStringU& path, const std::string& text)
{
    // Works on the given text alone, not on the model: relative paths resolve from the folder of
    // `path`.
    const std::string folder = detail::DirName(detail::Native(path));
    std::vector<CStringU> folders;
    for (const std::string& raw : detail::SplitLines(text)) {
        TLibDefsLine line;
        line.text = gFromStandardUtf8(raw);
        // Lines the parser finds a problem in, and every statement other than the two definition
        // forms, are skipped.
        if (!detail::ParseLibDefsLine(line).empty() ||
            (line.statement != TLibDefsStatement::Define && line.statement != TLibDefsStatement::SoftDefine))
            continue;
        std::string expanded, error;
        // A path whose variables cannot be expanded is left out silently; the others are returned
        // in file order, duplicates kept.
        if (detail::ExpandVariables(gToStandardUtf8(line.pathText), expanded, error))
            folders.push_back(detail::FromNative(detail::MakeAbsolute(expanded, folder)));
    }
    return folders;
}

// Hands the problems over by move; IncludeLibDefs assigns a new list each time it succeeds.
std::vector<TLibDefsProblem> TCore::TakeIncludeProblems() { return std::move(m_impl->lastIncludeProblems); }

TContainerPtr TCore::AddLibraryDefinition(const CStringU& name, const CStringU& path)
{
    // The checks run before anything is built: a valid name, a name not yet defined, a one-line
    // path, an existing folder, and a folder no other library uses.
    m_impl->RequireOpen();
    if (!utils::gIsValidOaObjectName(name, utils::eOaLibrary))
        throw TModelError(CStringU("invalid library name ") + Quote(name));
    if (FindLibrary(name))
        throw TModelError(CStringU("library ") + Quote(name) + " is already defined");
    CheckPathText(path);
    const std::string folder = ResolvePath(path, *m_libDefs);
    if (!detail::IsDir(folder))
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) + TImpl::WhyNoFolder(folder));
    if (auto other = FindLibraryOfFolder(detail::FromNative(folder)))
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) +
                          " is already the folder of library " + Quote(other->GetName()));
    // While a batch is staged the file on disk already differs from what was read, so the
    // writability check, which also refuses a file changed since it was read, would refuse the
    // library's own staged write; it is made only when nothing is staged.
    if (m_impl->stagedLibDefs.empty())
        TImpl::RequireLibDefsWritable(*m_libDefs);

    // The library is scanned before its line is written; if the write fails it is simply dropped
    // and nothing was announced.
    auto library = m_impl->ScanLibrary(name, folder, false, true);
    TLibDefsLine line = DefineLine(name, path, folder);
    line.member = library;
    AppendLibDefsLine(line);
    // Recorded only after the write succeeded, with the path as written, not as resolved;
    // RemoveLibraryDefinition and RenameLibraryDefinition forget it by the same text.
    detail::NoteOwnDefinition(detail::Native(m_libDefs->GetPath()), std::string(path.GetContent()));
    Broadcast(TPostCreateMessage<TDmObject>(library));
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>(m_libDefs, library, nullptr));
    return library;
}

void TCore::RemoveLibraryDefinition(const CStringU& name)
{
    m_impl->RequireOpen();
    TLibDefsPtr file;
    std::size_t index = 0;
    if (!m_impl->FindDefinition(name, file, index))
        throw TModelError(CStringU("library ") + Quote(name) + " is not defined");
    if (m_impl->stagedLibDefs.empty())
        TImpl::RequireLibDefsWritable(*file);
    // The listeners are told before the lines change. If the write fails, the lines go back and a
    // create message answers the destroy message already sent.
    auto library = std::static_pointer_cast<TContainerDmObject>(file->m_lines[index].member);
    Broadcast(TPreDestroyMessage<TDmObject>(library));
    Broadcast(TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
    // The whole line list is copied, because the removal also takes ASSIGN lines from elsewhere in
    // the file; `before[index]` still holds the removed definition for forgetting its path.
    const std::vector<TLibDefsLine> before = file->m_lines;
    RemoveDefinitionLines(file->m_lines, index);
    try {
        m_impl->WriteLibDefs(*file);
    } catch (...) {
        file->m_lines = before;
        Broadcast(TPostCreateMessage<TDmObject>(library));
        throw;
    }
    detail::ForgetOwnDefinition(detail::Native(file->GetPath()), std::string(before[index].pathText.GetContent()));
    m_impl->Relink();
    file->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
}

void TCore::AppendLibDefsLine(const TLibDefsLine& line)
{
    // Only the open file gets the line. If the write fails the line is popped again, and Relink
    // runs only after success, so the library list follows what is on disk.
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
    // Files are compared by device and inode, so a link or another spelling of a path already in
    // the design is refused; a file that cannot be stat'ed never counts as the same.
    const auto sameFile = [](const std::string& a, const std::string& b) {
        struct stat sa, sb;
        return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
               sa.st_ino == sb.st_ino;
    };
    for (const auto& file : m_impl->AllLibDefs())
        if (sameFile(detail::Native(file->GetPath()), full))
            throw TModelError(Quote(detail::FromNative(full)) + " is already part of the design");
    // The open file must be writable before the included file is read at all.
    TImpl::RequireLibDefsWritable(*m_libDefs);

    // The names already defined seed the read, so the included file's definitions are judged
    // against them. The open file's id seeds the stack, so an include leading back into it is seen
    // as a file already being read.
    std::unordered_map<std::string, TContainerPtr> defined(m_impl->byName.begin(), m_impl->byName.end());
    std::vector<detail::TFileId> stack;
    {
        struct stat st;
        if (::stat(detail::Native(m_libDefs->GetPath()).c_str(), &st) == 0)
            stack.push_back({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
    }
    std::vector<TLibDefsProblem> problems;
    std::string error;
    auto included = m_impl->ReadLibDefs(full, defined, stack, false, problems, error);
    if (!included)
        throw TModelError(CStringU("library definitions file ") + Quote(detail::FromNative(full)) + " " +
                          detail::FromNative(error));
    TLibDefsLine line;
    line.text = detail::FromNative(detail::FormatLibDefsLine(TLibDefsStatement::Include, gToStandardUtf8(path)));
    line.statement = TLibDefsStatement::Include;
    line.pathText = path;
    line.resolvedPath = detail::FromNative(full);
    line.member = included;
    AppendLibDefsLine(line);
    // Problems are kept only on success, for TakeIncludeProblems; a file that cannot be read
    // throws with the read's reason and changes nothing.
    m_impl->lastIncludeProblems = std::move(problems);
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsIncludeAdded>(m_libDefs, nullptr, included));
    return included;
}

void TCore::RemoveInclude(const CStringU& path)
{
    m_impl->RequireOpen();
    // The path is made absolute without expanding variables, so a path containing variables
    // matches only by its written text; only the open file's own lines are searched and only the
    // first match goes.
    const std::string full =
        detail::MakeAbsolute(detail::Native(path), detail::DirName(detail::Native(m_libDefs->GetPath())));
    auto& lines = m_libDefs->m_lines;
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const TLibDefsLine& line) {
        return IsIncludeLine(line) && (line.pathText == path || detail::Native(line.resolvedPath) == full);
    });
    if (it == lines.end())
        throw TModelError(Quote(path) + " is not included by " + Quote(m_libDefs->GetPath()));
    TImpl::RequireLibDefsWritable(*m_libDefs);
    auto included = std::static_pointer_cast<TLibDefs>(it->member);
    Broadcast(TPreModifyMessage<TLibDefs, eLibDefsIncludeRemoved>(m_libDefs, nullptr, included));
    const std::size_t index = static_cast<std::size_t>(it - lines.begin());
    const TLibDefsLine removed = *it;
    lines.erase(it);
    try {
        m_impl->WriteLibDefs(*m_libDefs);
    } catch (...) {
        // On a failed write the line goes back at its old index, keeping the file's order.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), removed);
        throw;
    }
    m_impl->Relink();
    m_libDefs->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsIncludeRemoved>(m_libDefs, nullptr, included));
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
            // Library lines match by their member's name; include lines match by path text or by
            // resolved path, the latter taken from the open file's folder as RemoveInclude does.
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
    // Naming the same member twice writes nothing and sends no message.
    if (a == b)
        return;
    TImpl::RequireLibDefsWritable(*m_libDefs);
    // Whole lines swap, comments included; ASSIGN lines stay where they were. Relink then takes
    // the new order, and a failed write swaps back.
    std::swap(lines[a], lines[b]);
    try {
        m_impl->WriteLibDefs(*m_libDefs);
    } catch (...) {
        std::swap(lines[a], lines[b]);
        throw;
    }
    m_impl->Relink();
    m_libDefs->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsListChanged>(m_libDefs, nullptr, nullptr));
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
    // The folder must not exist yet and its parent must be writable before any step is staged.
    if (detail::Exists(folder))
        throw TModelError(Quote(detail::FromNative(folder)) + " already exists");
    TImpl::RequireWritable(detail::DirName(folder), CStringU("folder"));
    TImpl::RequireLibDefsWritable(*m_libDefs);
    detail::RequireMadeWritableBySteerers(folder, 0777,
                                          detail::DefinitionsFileSteerers(detail::Native(m_libDefs->GetPath())),
                                          CStringU("library ") + Quote(name));
    // The folder and its definition line appear together or not at all, as
    // one journalled change (a kill half-way is finished or undone by the
    // next open); the library is held as the folder made.
    const std::vector<TLibraryDefinitionChange> changes{{nullptr, name, path, false}};
    detail::TFileId made;
    try {
        actions::TDiskTransaction disk;
        disk.StageNewFolder(folder);
        for (const auto& [file, text] : PlanLibraryDefinitions(changes))
            disk.StageFile(detail::Native(file), text, [this, file = file](const std::string& current) {
                return IsLibraryDefinitionsAsRead(file, current);
            });
        disk.Commit();
        made = disk.PlacedFolder(folder);
    } catch (const std::filesystem::filesystem_error& e) {
        // Filesystem errors come back as the refused path and the system's text; the journalled
        // transaction has undone everything by then.
        throw TModelError(CStringU("cannot make library ") + Quote(name) + "; nothing was changed: " +
                          detail::FromNative(e.path1().string() + ": " + detail::ErrorText(e.code().value())));
    }
    // The new folder's inode is noted before the model follows, and the staged texts let
    // AddLibraryDefinition's write be taken as done instead of writing again.
    detail::NoteOwnFolder(folder, made.inode);
    NoteStagedLibraryDefinitions(changes);
    try {
        const auto library = AddLibraryDefinition(name, path);
        ClearStagedLibraryDefinitions();
        detail::HoldAsMade(*library, made);
        return library;
    } catch (const std::exception& e) {
        // Here disk holds the folder and the line but the model does not; staging is cleared on
        // both paths so later writes are checked normally again.
        ClearStagedLibraryDefinitions();
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) +
                          " and its definition were made, but the design shown could not follow: " +
                          gFromStandardUtf8(e.what()) + "; open the library definitions file again");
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
    // The definition found must hold this very object; a library of the same name defined
    // elsewhere is refused.
    if (!m_impl->FindDefinition(library->GetName(), file, index) || file->m_lines[index].member != library)
        throw TModelError(CStringU("library ") + Quote(library->GetName()) + " is not defined");
    if (!utils::gIsValidOaObjectName(newName, utils::eOaLibrary))
        throw TModelError(CStringU("invalid library name ") + Quote(newName));
    // Keeping the name is allowed, so a rename may change only the path; unlike
    // AddLibraryDefinition, no other library's use of the folder is checked.
    if (!(newName == library->GetName()) && FindLibrary(newName))
        throw TModelError(CStringU("library ") + Quote(newName) + " is already defined");
    CheckPathText(newPath);
    const std::string folder = ResolvePath(newPath, *file);
    if (!detail::IsDir(folder))
        throw TModelError(CStringU("library folder ") + Quote(detail::FromNative(folder)) + " does not exist");
    if (m_impl->stagedLibDefs.empty())
        TImpl::RequireLibDefsWritable(*file);

    Broadcast(TPreDestroyMessage<TDmObject>(library));
    Broadcast(TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
    const std::vector<TLibDefsLine> before = file->m_lines;
    RenameDefinitionLines(file->m_lines, index, newName, newPath, folder);
    TLibDefsLine& line = file->m_lines[index];
    // With the member cleared, Relink rebuilds the list without the old object until the rescan
    // below fills the line again.
    line.member = nullptr;
    try {
        m_impl->WriteLibDefs(*file);
    } catch (...) {
        file->m_lines = before;
        Broadcast(TPostCreateMessage<TDmObject>(library));
        throw;
    }
    // Own definitions move only when the path text changed; a rename that keeps the path leaves
    // them alone.
    if (!(newPath == before[index].pathText)) {
        detail::ForgetOwnDefinition(detail::Native(file->GetPath()), std::string(before[index].pathText.GetContent()));
        detail::NoteOwnDefinition(detail::Native(file->GetPath()), std::string(newPath.GetContent()));
    }
    m_impl->Relink();
    file->InvalidateCache();
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
    // The identity held for the folder is taken before the rescan, since the rescan gives the new
    // object its own.
    const detail::TFolderIdentity held = detail::HeldIdentity(*library);
    // A path the user wrote anew is the user's definition; a name alone is not.
    auto renamed = m_impl->ScanLibrary(newName, folder, false, !(newPath == before[index].pathText));
    // What stands at the new name must be the folder held since the open
    // (moved or not): another that another user put there takes no change.
    if (const detail::TFolderIdentity& now = detail::HeldIdentity(*renamed);
        held.id != detail::TFileId{} && (now.id != held.id || !held.arrivedLink.empty()))
        detail::HoldAgain(*renamed, held);
    line.member = renamed;
    // Relink runs again so the list now holds the renamed object in the line's place.
    m_impl->Relink();
    Broadcast(TPostCreateMessage<TDmObject>(renamed));
    Broadcast(TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>(file, renamed, nullptr));
    return renamed;
}

} // namespace qor::core
