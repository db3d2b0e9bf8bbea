/*
 * TCore owns the open design: it reads a library definitions file with its includes, indexes the
 * libraries by name and by the line that defines each, and answers look-ups of libraries, cells,
 * views, categories and objects by path. Opening reads the file, relinks, recovers half-finished
 * journals in that file's folder, reads again when recovery changed anything, and gathers every
 * problem into one report. TFoldersInUse and WarnSharedFolders compare folders by device and inode
 * to find libraries that share a folder or hold a definitions file. The write helpers tie each
 * definitions file to the size and hash of the text last read or written, so a write is refused
 * when the file changed on disk. Relink must run after m_libDefs changes, because libraries,
 * byName and definitions are rebuilt only there.
 */
#include "platform/core/TCore.h"

#include "platform/core/FolderLock.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/actions/CompletedChanges.h"
#include "platform/core/actions/JournalStore.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/steering/SteeredWays.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace qor::core {

namespace {

// The process-wide TCore, held in a function-local static so it exists on first use; GetInstance
// fills it and ResetInstance empties it.
std::unique_ptr<TCore>& Instance()
{
    static std::unique_ptr<TCore> instance;
    return instance;
}

std::string CurrentDirectory()
{
    char buffer[4096];
    // When getcwd fails, for example for a path longer than the buffer, relative paths are
    // resolved against "/".
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

} // namespace

TCore& TCore::GetInstance()
{
    auto& instance = Instance();
    // Created on the first call, and again on the first call after ResetInstance.
    if (!instance)
        instance = std::make_unique<TCore>();
    return *instance;
}

// Destroys the open design with its implementation; the next GetInstance starts with nothing open.
void TCore::ResetInstance() { Instance().reset(); }

// The implementation keeps a reference back to this core, which it uses to reach m_libDefs.
TCore::TCore() : m_impl(std::make_unique<TImpl>(*this)) {}

TCore::~TCore() = default;

// ---- open and close --------------------------------------------------------------

TLibDefsFileRead TCore::ReadLibDefsForOpen(const CStringU& path)
{
    // The path is made absolute against the current directory; on success the device and inode are
    // kept to identify the file, on failure problem holds the reason and the file is not opened
    // later.
    TLibDefsFileRead file;
    file.path = detail::MakeAbsolute(detail::Native(path), CurrentDirectory());
    std::string error;
    detail::TFileId id;
    if (detail::ReadLibDefsFile(file.path, file.text, error, &id)) {
        file.device = id.device;
        file.inode = id.inode;
    } else {
        file.problem = CStringU("library definitions file ") + Quote(detail::FromNative(file.path)) + " " +
                       detail::FromNative(error);
    }
    return file;
}

// Empty when the file can be read.
CStringU TCore::LibDefsFileProblem(const CStringU& path) { return ReadLibDefsForOpen(path).problem; }

TOpenReport TCore::OpenLibDefs(const CStringU& path) { return OpenLibDefs(ReadLibDefsForOpen(path)); }

TOpenReport TCore::OpenLibDefs(TLibDefsFileRead file)
{
    TOpenReport report;
    const std::string full = file.path;
    // The open design stays when the new file cannot be read at all.
    if (!file.problem.IsEmpty()) {
        report.problems.push_back({detail::FromNative(full), 0, file.problem});
        return report;
    }
    // The old design is closed (its destroy message broadcast) before the new one is read;
    // completed changes and accepted links belong to it and are forgotten.
    CloseLibDefs();
    actions::completed::Forget();
    detail::ForgetAcceptedLinks();
    std::unordered_map<std::string, TContainerPtr> defined;
    std::vector<detail::TFileId> stack;
    std::string error;
    std::vector<TLibDefsProblem> problems;
    // The first read is given the text already read through &file; the second read further down
    // passes none, so it reads the disk again after recovery changed it.
    m_libDefs = m_impl->ReadLibDefs(full, defined, stack, true, problems, error, &file);
    // A change that a program of this user ended half-way is finished or
    // undone first, in the folders it worked in; the design is read again
    // when that changed anything.
    m_impl->Relink();
    // Only the folder of the definitions file is searched for journals; each returned line becomes
    // one notice.
    const std::vector<std::string> recovered = actions::TDiskTransaction::RecoverJournals(detail::DirName(full));
    // Said as warnings of the command, with the other notices of the open:
    // the open succeeds, and nothing of the design is missing.
    for (const std::string& line : recovered)
        actions::journal::AddNotice(line);
    if (!recovered.empty()) {
        // Everything of the first read is discarded, so its problems are not reported twice and
        // the second read starts with no defined libraries.
        m_libDefs.reset();
        defined.clear();
        stack.clear();
        problems.clear();
        error.clear();
        m_libDefs = m_impl->ReadLibDefs(full, defined, stack, true, problems, error);
        m_impl->Relink();
    }
    // The read's problems come first, then a read failure or the shared-folder warnings and cycle
    // problems.
    report.problems.insert(report.problems.end(), problems.begin(), problems.end());
    // On failure Relink has just rebuilt empty lists from the null m_libDefs, and opened stays
    // false.
    if (!m_libDefs) {
        report.problems.push_back({detail::FromNative(full), 0,
                                   CStringU("library definitions file ") + Quote(detail::FromNative(full)) + " " +
                                       detail::FromNative(error)});
        return report;
    }
    m_impl->WarnSharedFolders(report.problems);
    // A fresh registry per open; categories are read lazily, and here only libraries with category
    // data are loaded, so their cycle problems join the report without a line number.
    m_impl->categories = std::make_shared<TCategories>();
    // A cycle of categories written by hand is reported when read.
    for (const auto& library : m_impl->libraries)
        if (library->m_library->categories)
            if (auto categories = detail::LoadedCategories(*library))
                for (const auto& [file, reason] : categories->GetCycleProblems())
                    report.problems.push_back({file, 0, reason});
    report.opened = true;
    return report;
}

std::vector<CStringU> TCore::GetLibDefsChangedOnDisk() const
{
    std::vector<CStringU> changed;
    // Each file of the include tree is read again; one that cannot be read, or whose size and hash
    // differ from the text last read or written, counts as changed.
    for (const auto& file : m_impl->AllLibDefs()) {
        std::string text, error;
        if (!detail::ReadLibDefsText(detail::Native(file->GetPath()), text, error) || !TImpl::IsAsRead(*file, text))
            changed.push_back(file->GetPath());
    }
    return changed;
}

void TCore::CloseLibDefs()
{
    // With nothing open no message is sent.
    if (!m_libDefs)
        return;
    // Broadcast before anything is reset, so listeners can still read the whole design.
    Broadcast(TPreDestroyMessage<TLibDefs>(m_libDefs));
    m_libDefs.reset();
    m_impl->libraries.clear();
    m_impl->byName.clear();
    m_impl->definitions.clear();
    m_impl->categories.reset();
    detail::ForgetAcceptedLinks();
}

TLibDefsPtr TCore::CreateLibDefs(const CStringU& fileName, const CStringU& folder)
{
    // The new file is only created and announced; it does not become the open design.
    auto libDefs = TLibDefs::Create(fileName, folder);
    Broadcast(TPostCreateMessage<TLibDefs>(libDefs));
    return libDefs;
}

// ---- look-ups ----------------------------------------------------------------------

std::vector<TContainerPtr> TCore::GetLibraries(bool withIncluded) const
{
    if (!m_libDefs)
        return {};
    // With includes: every library of the whole tree, as Relink collected them; without: only the
    // top file's own.
    if (withIncluded)
        return m_impl->libraries;
    return m_libDefs->GetLibraries(false);
}

TContainerPtr TCore::FindLibrary(const CStringU& library) const
{
    // Keyed by the stored form of the name, as Relink fills byName.
    const auto it = m_impl->byName.find(library.GetStored());
    return it == m_impl->byName.end() ? nullptr : it->second;
}

TLibDefsPtr TCore::FindDefiningLibDefs(const CStringU& library) const
{
    TLibDefsPtr file;
    // The line index is not needed here, only the file.
    std::size_t index = 0;
    return m_impl->FindDefinition(library, file, index) ? file : nullptr;
}

TContainerPtr TCore::FindCell(const CStringU& library, const CStringU& cell) const
{
    auto lib = FindLibrary(library);
    return lib ? lib->FindContainer(cell) : nullptr;
}

TContainerPtr TCore::FindView(const CStringU& library, const CStringU& cell, const CStringU& view) const
{
    auto c = FindCell(library, cell);
    return c ? c->FindContainer(view) : nullptr;
}

std::vector<TContainerPtr> TCore::FindViews(const CStringU& library, const CStringU& cell,
                                            const std::vector<CStringU>& viewTypes) const
{
    std::vector<TContainerPtr> views;
    auto c = FindCell(library, cell);
    if (!c)
        return views;
    for (const auto& object : c->GetObjects()) {
        if (object->GetType() != eContainerObject)
            continue;
        auto view = std::static_pointer_cast<TContainerDmObject>(object);
        // Only container children are views; an empty viewTypes list accepts every view.
        if (viewTypes.empty() || std::find(viewTypes.begin(), viewTypes.end(), view->GetViewType()) != viewTypes.end())
            views.push_back(view);
    }
    return views;
}

TCategoryPtr TCore::FindCategory(const CStringU& library, const CStringU& category) const
{
    auto lib = FindLibrary(library);
    if (!lib)
        return nullptr;
    auto categories = detail::LoadedCategories(*lib);
    return categories ? categories->FindCategory(category) : nullptr;
}

std::shared_ptr<TBaseObject> TCore::FindObjectByPath(const CStringU& path) const
{
    if (!m_libDefs)
        return nullptr;
    // Made absolute like an opened file and compared as text with the native paths of the design,
    // so links in the path are not resolved.
    const std::string full = detail::MakeAbsolute(detail::Native(path), CurrentDirectory());
    for (const auto& file : m_impl->AllLibDefs())
        if (detail::Native(file->GetPath()) == full)
            return file;
    for (const auto& library : m_impl->libraries) {
        const std::string root = detail::Native(library->GetPath());
        if (full == root)
            return library;
        // A prefix counts only when followed by "/": library "/d/lib" does not take "/d/lib2/x".
        if (full.compare(0, root.size() + 1, root + "/") != 0)
            continue;
        std::shared_ptr<TContainerDmObject> container = library;
        std::string rest = full.substr(root.size() + 1);
        // Each component descends into a child container; the first that is no container must be
        // the last one and names a file, so "lib/cell/view/x" gives the view's file "x" and
        // "lib/nocell/x" gives null.
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const CStringU part = detail::FromNative(rest.substr(0, slash));
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            if (auto child = container->FindContainer(part)) {
                container = child;
                continue;
            }
            if (!rest.empty())
                return nullptr;
            return container->FindFile(part);
        }
        // Every component named a container (or nothing followed the library folder).
        return container;
    }
    // The first library whose folder prefixes the path decides the result; later libraries are
    // never tried.
    return nullptr;
}

std::vector<TContainerPtr> TCore::GetHierarchy(const std::shared_ptr<TBaseObject>& object) const
{
    std::vector<TContainerPtr> result;
    // Anything but a container has no hierarchy.
    if (!object || object->GetType() != eContainerObject)
        return result;
    // Depth first, each view once, in the order of the instances; by a
    // stack of its own, as a hierarchy may be thousands of levels deep.
    std::unordered_set<const TContainerDmObject*> seen;
    // One level per entered view: its instance references and the index of the next one to follow.
    struct TLevel {
        std::vector<TInstanceRef> masters;
        std::size_t next = 0;
    };
    std::vector<TLevel> stack;
    const auto visitView = [&](const TContainerPtr& top) {
        const auto enter = [&](const TContainerPtr& view) {
            // seen keeps each view once across the whole walk, which also stops at cycles of
            // instances.
            if (!seen.insert(view.get()).second)
                return;
            result.push_back(view);
            stack.push_back({GetInstances(*view), 0});
        };
        enter(top);
        while (!stack.empty()) {
            TLevel& level = stack.back();
            // A level whose instances are all followed is dropped, resuming the view above at its
            // next instance.
            if (level.next == level.masters.size()) {
                stack.pop_back();
                continue;
            }
            const TInstanceRef& ref = level.masters[level.next++];
            // next is advanced before a master is entered; an instance whose master view is not in
            // the design is skipped.
            if (auto master = FindView(ref.library, ref.cell, ref.view))
                enter(master);
        }
    };
    // A cell gives its views in object order and a library its cells; seen is shared, so a view
    // already reached from an earlier one is not listed again.
    auto visitCell = [&](const TContainerPtr& cell) {
        for (const auto& child : cell->GetObjects())
            if (child->GetType() == eContainerObject)
                visitView(std::static_pointer_cast<TContainerDmObject>(child));
    };
    auto container = std::static_pointer_cast<TContainerDmObject>(object);
    switch (container->GetKind()) {
    case TContainerKind::View:
        visitView(container);
        break;
    case TContainerKind::Cell:
        visitCell(container);
        break;
    case TContainerKind::Library:
        for (const auto& child : container->GetObjects())
            if (child->GetType() == eContainerObject)
                visitCell(std::static_pointer_cast<TContainerDmObject>(child));
        break;
    }
    return result;
}

std::shared_ptr<TCategories> TCore::GetCategories() const { return m_impl->categories; }

std::vector<TCategoryPtr> TCore::GetLibraryCategories(const std::shared_ptr<TBaseObject>& library, bool allLevels) const
{
    if (!m_impl->categories)
        return {};
    auto categories = m_impl->categories->FindLibraryCategories(library);
    return categories ? categories->GetCategories(allLevels) : std::vector<TCategoryPtr>();
}

// ---- guards of folders other objects live in -------------------------------------------

namespace {

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    // weakly_canonical resolves the part of the path that exists; on error the given path is
    // returned unchanged.
    return ec ? path : canonical.string();
}

} // namespace

TFoldersInUse::TFoldersInUse(const TCore& core)
{
    // With no open design no uses are noted, and ProblemOf reports only a missing library folder.
    if (!core.m_libDefs)
        return;
    // Every folder above a definitions file and every library folder with
    // the folders above it, each looked at once (they share most of them).
    std::unordered_map<std::string, std::pair<unsigned long long, unsigned long long>> seen;
    // Walks from the canonical path up to "/", noting the use at each folder's identity; same
    // marks the starting folder itself, so "/d/libs/a" notes "/d/libs/a" as same, then "/d/libs",
    // "/d" and "/" as not. A definitions file passes withItself false: the file itself is skipped,
    // its folders noted.
    const auto note = [&](const std::string& given, bool withItself, const TUse& use) {
        std::string at = Canonical(given);
        // A path without "/" is not walked at all.
        for (bool itself = true; at.find('/') != std::string::npos; itself = false) {
            if (!itself || withItself) {
                auto found = seen.find(at);
                if (found == seen.end()) {
                    struct stat st;
                    const bool ok = ::stat(at.c_str(), &st) == 0;
                    // A folder that cannot be stat'ed is remembered as (0, 0), so it is not
                    // stat'ed again and never noted.
                    found = seen.emplace(at, ok ? std::make_pair(static_cast<unsigned long long>(st.st_dev),
                                                                 static_cast<unsigned long long>(st.st_ino))
                                                : std::make_pair(0ULL, 0ULL))
                                .first;
                }
                if (found->second != std::make_pair(0ULL, 0ULL)) {
                    TUse noted = use;
                    noted.same = itself;
                    m_uses[found->second].push_back(std::move(noted));
                }
            }
            if (at == "/")
                break;
            const std::size_t slash = at.rfind('/');
            // "/d" has its slash at 0 and goes up to "/".
            at = slash == 0 ? std::string("/") : at.substr(0, slash);
        }
    };
    for (const auto& file : core.m_impl->AllLibDefs())
        note(detail::Native(file->GetPath()), false, {file->GetPath(), nullptr});
    for (const auto& library : core.m_impl->libraries)
        if (!library->IsMissing())
            note(detail::Native(library->GetPath()), true, {{}, library});
}

CStringU TFoldersInUse::ProblemOf(const TContainerPtr& object) const
{
    if (!object)
        return CStringU();
    const bool isLibrary = object->GetKind() == TContainerKind::Library;
    // Checked before anything is stat'ed.
    if (isLibrary && object->IsMissing())
        return CStringU("the folder of library ") + Quote(object->GetName()) + ", " + Quote(object->GetPath()) +
               ", does not exist";
    struct stat st;
    // No problem when nothing was noted or the object's own folder cannot be stat'ed.
    if (m_uses.empty() || ::stat(detail::Native(object->GetPath()).c_str(), &st) != 0)
        return CStringU();
    const auto found =
        m_uses.find({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
    if (found == m_uses.end())
        return CStringU();
    const std::string folder = Canonical(detail::Native(object->GetPath()));
    // Uses noted at the object's folder identity: a definitions file means the folder is or holds
    // the file's folder, another library with same means the same folder, without it a library
    // folder below; the object's own entry is skipped and the first other use decides.
    for (const TUse& use : found->second) {
        if (!use.library)
            return CStringU("its folder ") + Quote(detail::FromNative(folder)) +
                   " holds the library definitions file " + Quote(use.file);
        if (use.library != object)
            return CStringU("its folder ") + Quote(detail::FromNative(folder)) +
                   (use.same ? " is also the folder of library " : " holds the folder of library ") +
                   Quote(use.library->GetName());
    }
    return CStringU();
}

// Each call builds a whole TFoldersInUse, stat'ing every folder above every definitions file and
// library once.
CStringU TCore::FolderInUseProblem(const TContainerPtr& object) const { return TFoldersInUse(*this).ProblemOf(object); }

TContainerPtr TCore::FindLibraryOfFolder(const CStringU& path) const
{
    // Canonical paths are compared, missing libraries skipped, and the first match in library
    // order returned.
    const std::string folder = Canonical(detail::Native(path));
    for (const auto& library : m_impl->libraries)
        if (!library->m_library->missing && Canonical(detail::Native(library->GetPath())) == folder)
            return library;
    return nullptr;
}

void TCore::TImpl::WarnSharedFolders(std::vector<TLibDefsProblem>& problems) const
{
    // Like a file's other problems, up to this many per file, then counted:
    // thousands of aliases of one folder would otherwise flood the log.
    constexpr int kMaxWarningsPerFile = 20;
    // Folders compared by identity: the folder each library reached when it
    // was read just now, where resolving the path would read every link of
    // every component; a library without one is looked at.
    const auto identity = [](const TContainerDmObject& library) {
        // The identity is "device:inode" as recorded at the read, such as "2049:131"; without it
        // the folder is stat'ed now, and when that fails too its canonical path stands in.
        const detail::TFileId& held = library.m_library->folder.id;
        if (held.device != 0 || held.inode != 0)
            return std::to_string(held.device) + ":" + std::to_string(held.inode);
        const std::string path = detail::Native(library.GetPath());
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                              : Canonical(path);
    };
    std::unordered_map<std::string, CStringU> owners;
    for (const auto& file : AllLibDefs()) {
        int number = 0, count = 0;
        // number counts lines from 1, as the warnings show them.
        for (const auto& line : file->m_lines) {
            ++number;
            if (!line.member || line.member->GetType() != eContainerObject)
                continue;
            const auto& library = static_cast<const TContainerDmObject&>(*line.member);
            // A library that a later UNDEFINE took out is no longer in the design.
            const auto defined = byName.find(library.GetName().GetStored());
            // Only the library that a line still defines in the design takes part; a missing or
            // replaced one is skipped.
            if (library.m_library->missing || defined == byName.end() || defined->second.get() != &library)
                continue;
            // owners spans every file, so the first library at an identity owns it and each later
            // one warns naming it; count is per file: 25 in one file give 20 warnings and "5
            // more".
            const auto [it, fresh] = owners.emplace(identity(library), library.GetName());
            if (!fresh && ++count <= kMaxWarningsPerFile)
                problems.push_back({file->GetPath(), number,
                                    CStringU("library ") + Quote(library.GetName()) + " uses the folder of library " +
                                        Quote(it->second) + "; deleting or renaming either of them is refused",
                                    true});
        }
        if (count > kMaxWarningsPerFile)
            problems.push_back({file->GetPath(), 0,
                                CStringU(std::to_string(count - kMaxWarningsPerFile) +
                                         " more libraries use the folder of an earlier library"),
                                true});
    }
}

// ---- helpers -------------------------------------------------------------------------

std::vector<TLibDefsPtr> TCore::TImpl::AllLibDefs() const
{
    // Empty when nothing is open.
    std::vector<TLibDefsPtr> files;
    if (!core.m_libDefs)
        return files;
    // Depth first, top file first, each included file listed before the lines after its include
    // line; include lines that reached no file are skipped.
    auto walk = [&](auto&& self, const TLibDefsPtr& file) -> void {
        files.push_back(file);
        for (const auto& line : file->m_lines)
            if ((line.statement == TLibDefsStatement::Include || line.statement == TLibDefsStatement::SoftInclude) &&
                line.member)
                self(self, std::static_pointer_cast<TLibDefs>(line.member));
    };
    walk(walk, core.m_libDefs);
    return files;
}

bool TCore::TImpl::FindDefinition(const CStringU& name, TLibDefsPtr& file, std::size_t& index) const
{
    auto library = core.FindLibrary(name);
    if (!library)
        return false;
    // The place recorded at the last relink, unless a change moved the line since.
    if (const auto it = definitions.find(library.get()); it != definitions.end()) {
        const auto& [at, line] = it->second;
        // The recorded place is used only while that line still exists and still names this
        // library; otherwise every file is scanned in AllLibDefs order and the first line naming
        // it wins.
        if (line < at->m_lines.size() && at->m_lines[line].member == library) {
            file = at;
            index = line;
            return true;
        }
    }
    for (const auto& f : AllLibDefs()) {
        for (std::size_t i = 0; i < f->m_lines.size(); ++i) {
            if (f->m_lines[i].member == library) {
                file = f;
                index = i;
                return true;
            }
        }
    }
    return false;
}

void TCore::TImpl::Relink()
{
    // emplace keeps the first of two libraries with one stored name, in the order
    // GetLibraries(true) returns them.
    libraries = core.m_libDefs ? core.m_libDefs->GetLibraries(true) : std::vector<TContainerPtr>();
    byName.clear();
    std::vector<std::string> folders;
    folders.reserve(libraries.size());
    for (const auto& library : libraries) {
        byName.emplace(library->GetName().GetStored(), library);
        folders.push_back(detail::Native(library->GetPath()));
    }
    // A change of many cells locks their libraries, not each cell.
    detail::SetLibraryFolders(folders);
    // One walk of every line, so that finding a library's line costs no walk.
    definitions.clear();
    for (const auto& file : AllLibDefs())
        for (std::size_t i = 0; i < file->m_lines.size(); ++i) {
            const auto& line = file->m_lines[i];
            if (line.member && line.member->GetType() == eContainerObject)
                definitions[line.member.get()] = {file, i};
        }
}

std::string TCore::TImpl::FormatLibDefs(const TLibDefs& file, const std::vector<TLibDefsLine>& lines)
{
    // The byte order mark is written back only when the file had one, with its own line end; the
    // last line gets one only if the file ended with one: lines "a", "b" with "\n" and no final
    // newline give "a\nb".
    std::string text = file.m_bom ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += gToStandardUtf8(lines[i].text);
        if (i + 1 < lines.size() || file.m_endsWithNewline)
            text += file.m_lineEnd;
    }
    return text;
}

void TCore::TImpl::RequireLibDefsWritable(const TLibDefs& file)
{
    const std::string path = detail::Native(file.GetPath());
    std::string text, error;
    // A read failing for any reason other than permission leaves current null, which
    // RequireLibDefsAsRead treats as changed on disk unless an earlier check throws first.
    const bool read = detail::ReadLibDefsText(path, text, error);
    // One whose way may not read it now is said so, not taken for a change on disk.
    if (!read && errno == EACCES)
        throw TModelError(CStringU("library definitions file ") + Quote(file.GetPath()) + " " +
                          detail::FromNative(error) + "; nothing was changed");
    RequireLibDefsAsRead(file, read ? &text : nullptr);
}

void TCore::TImpl::RequireLibDefsAsRead(const TLibDefs& file, const std::string* current)
{
    const std::string path = detail::Native(file.GetPath());
    // The checks apply to the file the write lands on; they run in order and the first that fails
    // throws.
    const std::string target = detail::WriteTarget(path);
    // As the single-file write refuses it: a link someone else could have
    // put there is neither written through nor replaced.
    if (struct stat st; ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw TModelError(CStringU("cannot write ") + Quote(detail::FromNative(target)) +
                          ": it is a symbolic link, which is not written through; nothing was changed");
    // Nor a file reached through a link on its way that someone else steers.
    if (const std::string link = detail::LinkOthersSteer(std::filesystem::absolute(detail::DirName(target)).string());
        !link.empty())
        throw TModelError(CStringU("cannot write ") + Quote(detail::FromNative(target)) + ": it is reached through " +
                          Quote(detail::FromNative(link)) +
                          ", a symbolic link someone else could have put there, which is not written through; "
                          "nothing was changed");
    if (!detail::Exists(target))
        throw TModelError(CStringU("library definitions file ") + Quote(file.GetPath()) +
                          " no longer exists; nothing was changed: open it again to see the design as it is");
    if (!detail::IsWritableByBits(target))
        throw TModelError(CStringU("library definitions file ") + Quote(file.GetPath()) + " is read-only");
    if (!detail::IsWritableByBits(detail::DirName(target)))
        throw TModelError(CStringU("the folder of the library definitions file ") + Quote(file.GetPath()) +
                          " is read-only");
    // A file that could not be read counts as changed since it was read.
    if (!current || !IsAsRead(file, *current))
        throw TModelError(CStringU("library definitions file ") + Quote(file.GetPath()) +
                          " was changed on disk since it was read; nothing was changed: open it again "
                          "(libdefs open) to reload it");
}

bool TCore::TImpl::IsAsRead(const TLibDefs& file, const std::string& text)
{
    // Equal size and equal std::hash are taken as the same text as last read or written.
    return text.size() == file.m_readSize && std::hash<std::string>()(text) == file.m_readHash;
}

void TCore::TImpl::WriteLibDefs(TLibDefs& file)
{
    // The text the lines give now, in the file's own encoding marks and line ends.
    const std::string text = FormatLibDefs(file, file.m_lines);
    const std::string path = detail::Native(file.GetPath());
    const auto staged = stagedLibDefs.find(path);
    // stagedLibDefs holds, per path, the texts an action already wrote; a match with the front
    // consumes it without writing, and size and hash are taken from the disk.
    if (staged != stagedLibDefs.end() && !staged->second.empty() && staged->second.front() == text) {
        // An action has put this file in place together with its folders;
        // what is on disk is the last of its texts.
        staged->second.pop_front();
        if (staged->second.empty())
            stagedLibDefs.erase(staged);
        std::string onDisk, error;
        detail::ReadLibDefsText(path, onDisk, error);
        file.m_readSize = onDisk.size();
        file.m_readHash = std::hash<std::string>()(onDisk);
        return;
    } else {
        // The check that nobody changed the file and the rename happen under
        // one lock, which every program of ours takes for this file.
        std::string error;
        // Through the file's links only where nobody else could have put them.
        const bool written = actions::TDiskTransaction::UpdateSharedFile(
            detail::WriteTarget(path),
            [&](const std::string& current, bool exists) -> std::optional<std::string> {
                RequireLibDefsAsRead(file, exists ? &current : nullptr);
                return text;
            },
            error);
        if (!written) {
            // A refusal for a change on disk is given the hint to reload the file.
            if (error.find("changed on disk") != std::string::npos)
                error = "library definitions file " + error + ": open it again (libdefs open) to reload it";
            throw TModelError(detail::FromNative(error));
        }
    }
    // The written text becomes the as-read reference for the next write and for
    // GetLibDefsChangedOnDisk.
    file.m_readSize = text.size();
    file.m_readHash = std::hash<std::string>()(text);
}

void TCore::TImpl::RequireWritable(const std::string& path, const CStringU& what)
{
    // Writability is judged by permission bits only.
    if (!detail::Exists(path))
        throw TModelError(what + " " + Quote(detail::FromNative(path)) + " does not exist");
    if (!detail::IsWritableByBits(path))
        throw TModelError(what + " " + Quote(detail::FromNative(path)) + " is read-only");
}

void TCore::TImpl::RequireOpen() const
{
    // The guard for every operation that needs an open design.
    if (!core.m_libDefs)
        throw TModelError(CStringU("no library definitions file is open"));
}

} // namespace qor::core
