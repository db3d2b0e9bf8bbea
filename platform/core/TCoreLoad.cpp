// Reading library definitions files and the folders they name.

#include "platform/core/FolderLock.h"
#include "platform/core/FolderReadAhead.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/PropertiesFile.h"
#include "platform/core/files/TopCategoriesFile.h"
#include "platform/core/steering/OwnDefinitions.h"
#include "platform/core/steering/OwnFolders.h"
#include "platform/core/steering/RepositoryReach.h"
#include "platform/core/steering/SteeredWays.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace qor::core {

namespace {

// Deeper nesting is surely a mistake, and the reader's recursion stays small.
constexpr std::size_t kMaxIncludeDepth = 64;
// A file's problems are reported up to this many, then counted.
constexpr int kMaxProblemsPerFile = 20;
// All the library definitions files one open reads, included ones counted.
constexpr std::size_t kMaxFilesRead = 1000;
// The bound on bytes summed over every file one open reads, included files counted each time they
// are read: 256 * 1024 * 1024 = 268435456 bytes.
constexpr long long kMaxBytesRead = 256LL * 1024 * 1024;

// Builds the one sentence that both the whole-file refusal in ReadLibDefs and the INCLUDE refusal
// in ResolveLine quote; shifting the byte bound right by 20 divides it by 1024 * 1024, so the text
// says 256 MiB.
std::string ReadBoundText()
{
    return "one open reads at most " + std::to_string(kMaxFilesRead) + " library definitions files and " +
           std::to_string(kMaxBytesRead >> 20) + " MiB of them, includes repeated counted each time";
}

// The path a line names, variables expanded, relative to @p folder (that
// of its file); notes it in the line.
bool ResolvePath(const std::string& folder, TLibDefsLine& line, std::string& out, std::string& unresolved)
{
    // If expansion fails, the reason is left in unresolved for the caller to report, and neither
    // out nor line.resolvedPath is touched.
    std::string expanded;
    if (!detail::ExpandVariables(gToStandardUtf8(line.pathText), expanded, unresolved))
        return false;
    // A relative path is taken from the folder of the definitions file, not from the process's
    // working folder.
    out = detail::MakeAbsolute(expanded, folder);
    // Kept on the line so that later messages about this line quote the resolved path rather than
    // the written one.
    line.resolvedPath = detail::FromNative(out);
    return true;
}

// The folders of a file's libraries are looked at together, by the workers,
// before its lines are read in order. @return the folder each library line
// resolved to, by line (empty where none).
std::vector<std::optional<std::string>> LookAtLibraryFolders(const TLibDefs& file, std::vector<TLibDefsLine>& lines,
                                                             const std::vector<std::string>& syntaxProblems)
{
    // The base folder for relative paths is the definitions file's own folder.
    const std::string folder = detail::DirName(detail::Native(file.GetPath()));
    // Indexed like lines, so entry i belongs to line i; it stays empty for lines with a syntax
    // problem, for statements other than the two define kinds, and for paths that fail to expand.
    std::vector<std::optional<std::string>> resolved(lines.size());
    std::vector<std::string> paths;
    std::string unresolved;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TLibDefsLine& line = lines[i];
        // INCLUDE lines are not gathered here; ResolveLine resolves them one by one.
        // syntaxProblems must have one entry per line, with an empty string meaning the line
        // parsed.
        if (syntaxProblems[i].empty() &&
            (line.statement == TLibDefsStatement::Define || line.statement == TLibDefsStatement::SoftDefine))
            if (std::string path; ResolvePath(folder, line, path, unresolved)) {
                paths.push_back(path);
                resolved[i] = std::move(path);
            }
    }
    // All folders of the file are handed over in one call, so the workers look at them together
    // before the lines are walked in order.
    detail::LookAtOnce(paths);
    return resolved;
}

// A definition the user added to a versioned definitions file @p file is
// the user's: the repository steers no way it names. @p pathText is the
// path as the definition writes it; none for the definition a command of
// the user's writes now. @return whether a steerer was dropped.
bool DropRepositoryOfOwnDefinition(std::vector<detail::TSteerer>& steerers, const std::string& file,
                                   const std::string* pathText)
{
    // Matches a repository steerer reached directly, not through a link, whose step is the
    // definitions file itself.
    const auto ofFile = [&](const detail::TSteerer& steerer) {
        return steerer.kind == detail::TSteerer::EKind::Repository && !steerer.viaLink && steerer.step == file;
    };
    // With no such steerer nothing can be dropped, and svn is not asked.
    if (std::none_of(steerers.begin(), steerers.end(), ofFile))
        return false;
    // Without a written path, the definition is one being written now, so the steerer is dropped
    // without asking svn.
    if (pathText) {
        // svn is asked at most once per file; later calls reuse the stored answer.
        if (detail::AnswerFor(file) == detail::ESvnAnswer::Unasked)
            detail::AskAbout({file});
        // The repository keeps steering unless the file is versioned and this very definition was
        // added since the last update.
        if (detail::AnswerFor(file) != detail::ESvnAnswer::Versioned ||
            !detail::IsDefinitionAddedSinceUpdate(file, *pathText))
            return false;
    }
    // Erase-remove takes out every matching steerer, not just the first.
    steerers.erase(std::remove_if(steerers.begin(), steerers.end(), ofFile), steerers.end());
    return true;
}

} // namespace

// Reads one definitions file and resolves its lines; it recurses through ResolveLine for each
// INCLUDE and shares defined, stack, problems and the read counters with those calls. It returns
// nullptr with error set when the file cannot be read or pushes the byte total past the bound.
// With preread, the text and file identity come from the caller and no file is opened.
TLibDefsPtr TCore::TImpl::ReadLibDefs(const std::string& path, std::unordered_map<std::string, TContainerPtr>& defined,
                                      std::vector<detail::TFileId>& stack, bool announce,
                                      std::vector<TLibDefsProblem>& problems, std::string& error,
                                      const TLibDefsFileRead* preread)
{
    // The libraries of the outermost file and of all it includes are filled
    // together at its end, so that their folders can be read in parallel.
    const bool outermost = readDepth == 0;
    // The ways of all libraries are judged on one look at their folders.
    std::optional<detail::TWayLooks> looks;
    // Only the outermost call resets the state of an open; included files add to what their
    // includers have gathered so far.
    if (outermost) {
        // Only the outermost call holds this object, so it lasts through every included file and
        // the library fill at the end.
        looks.emplace();
        steeredWays.clear();
        steeredLibraries.clear();
        leftOutFolders.clear();
        librarySteerers.clear();
        definitionSteerers.clear();
        definedPaths.clear();
        pendingLibraries.clear();
        // What svn said is asked again at each open.
        detail::gForgetRepositoryAnswers();
        detail::gReadOwnFoldersAfresh();
        // These counters run across the whole open, so a file included from many places adds to
        // them each time it is read.
        filesRead = 0;
        bytesRead = 0;
        readBoundReported = 0;
    }
    // The guard raises readDepth on entry and lowers it on every return, the early nullptr ones
    // too, so the next call still sees depth 0 when it is outermost.
    struct TDepth {
        int& depth;
        explicit TDepth(int& d) : depth(d) { ++depth; }
        ~TDepth() { --depth; }
    } depth(readDepth);
    std::string text;
    detail::TFileId id;
    if (preread) {
        text = preread->text;
        id = {preread->device, preread->inode};
    } else {
        // An included file is steered by whoever wrote the files that name it too.
        std::vector<detail::TSteerer> includers;
        // The steerers of every file on the include chain are passed along, so the read of this
        // file is judged by all of them.
        for (const auto& ofFile : definitionSteerers)
            includers.insert(includers.end(), ofFile.begin(), ofFile.end());
        if (!detail::ReadLibDefsFile(path, text, error, &id, &includers))
            return nullptr;
    }
    // The file is counted even when the byte bound then refuses it.
    ++filesRead;
    bytesRead += static_cast<long long>(text.size());
    // The bound is checked after the text is in memory. For example, a 100 MiB file read when 200
    // MiB are already counted is refused here. This return comes before stack and
    // definitionSteerers are pushed, so there is nothing to undo.
    if (bytesRead > kMaxBytesRead) {
        error = "is not read: " + ReadBoundText();
        return nullptr;
    }
    auto file = std::make_shared<TLibDefs>(detail::FromNative(path));
    file->m_readSize = text.size();
    // The hash and size cover the whole text as read, BOM included.
    file->m_readHash = std::hash<std::string>()(text);
    std::string_view body = text;
    // A UTF-8 byte order mark is noted in m_bom and kept out of the lines.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") {
        file->m_bom = true;
        body.remove_prefix(3);
    }
    // The first line break decides the file's line ending. "a\nb" gives "\n", "a\r\nb" gives
    // "\r\n" and "a\rb" gives "\r"; a file with no break keeps the default from the constructor.
    const auto firstBreak = body.find_first_of("\r\n");
    if (firstBreak != std::string_view::npos)
        file->m_lineEnd = body[firstBreak] == '\n'                                         ? "\n"
                          : (firstBreak + 1 < body.size() && body[firstBreak + 1] == '\n') ? "\r\n"
                                                                                           : "\r";
    // The identity stays on the stack while this file's lines, and the files they include, are
    // resolved; ResolveLine refuses an INCLUDE of any file found on it.
    stack.push_back(id);
    // The chain of steerers changed, so the cached chain is dropped; ResolveLine rebuilds it the
    // first time a library is defined.
    definitionSteerers.push_back(detail::DefinitionsFileSteerers(path));
    chainSteerers.reset();
    const auto lines = detail::SplitLines(std::string(body), &file->m_endsWithNewline);
    // The text is released before any INCLUDE is read, so deep include chains do not hold every
    // includer's text at once.
    text.clear();
    text.shrink_to_fit();
    file->m_lines.reserve(lines.size());
    // number is the 1-based line being resolved; count counts every problem of this file, shown or
    // not.
    int number = 0, count = 0;
    // number is captured by reference, so each problem carries the line being worked on when it is
    // reported.
    auto report = [&](const CStringU& reason) {
        ++count;
        // Past kMaxProblemsPerFile a problem is only counted, not stored.
        if (count > kMaxProblemsPerFile)
            return;
        TLibDefsProblem problem{file->m_path, number, reason};
        file->m_problems.push_back(problem);
        problems.push_back(problem);
    };
    // Every line is parsed before any is resolved, so the folders of all library lines can be
    // looked at in one batch.
    std::vector<TLibDefsLine> parsed(lines.size());
    std::vector<std::string> syntax(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        parsed[i].text = gFromStandardUtf8(lines[i]);
        syntax[i] = detail::ParseLibDefsLine(parsed[i]);
    }
    const auto resolved = LookAtLibraryFolders(*file, parsed, syntax);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // The line number is raised before any use, so the first line is 1.
        ++number;
        // A line with a syntax problem is reported and kept in the file, but defines and includes
        // nothing.
        if (!syntax[i].empty())
            report(detail::FromNative(syntax[i]));
        else
            ResolveLine(*file, parsed[i], defined, stack, announce, problems, report,
                        resolved[i] ? &*resolved[i] : nullptr);
        // Moved in after ResolveLine, which may have set member and resolvedPath on it.
        file->m_lines.push_back(std::move(parsed[i]));
    }
    if (count > kMaxProblemsPerFile) {
        TLibDefsProblem problem{file->m_path, 0,
                                CStringU(std::to_string(count - kMaxProblemsPerFile) + " more problems not shown")};
        file->m_problems.push_back(problem);
        problems.push_back(problem);
    }
    // Of a file in a working copy, the definitions the program wrote for the
    // user count only while their lines stand: one taken away is forgotten.
    const std::string native = detail::Native(file->GetPath());
    if (std::any_of(definitionSteerers.back().begin(), definitionSteerers.back().end(),
                    [&](const detail::TSteerer& by) {
                        return by.kind == detail::TSteerer::EKind::Repository && !by.viaLink && by.step == native;
                    })) {
        // Collects each define line's path exactly as written, for comparison with the definitions
        // recorded as the user's own.
        std::set<std::string> written;
        for (const TLibDefsLine& line : file->m_lines)
            if (line.statement == TLibDefsStatement::Define || line.statement == TLibDefsStatement::SoftDefine)
                written.insert(std::string(line.pathText.GetContent()));
        detail::KeepOwnDefinitionsStanding(native, written);
    }
    // Popped in reverse order of the pushes; the cached chain is dropped again so the includer
    // rebuilds it from its own chain.
    stack.pop_back();
    definitionSteerers.pop_back();
    chainSteerers.reset();
    // Libraries are filled only once the outermost file and all its includes are resolved.
    if (outermost) {
        // This fill must run before NameSteeredWays, because FillContainer adds linked cell and
        // view folders to steeredWays.
        FillPendingLibraries(announce);
        NameSteeredWays(problems, file->m_path);
        // Outside an open, SteerersOfLibrary reads a library's definitions file again and caches
        // the result afresh.
        librarySteerers.clear();
        for (CStringU& unreadable : std::exchange(unreadableFolders, {}))
            problems.push_back({file->m_path, 0, std::move(unreadable)});
        for (CStringU& note : LeftOutNotes(std::exchange(leftOutFolders, {})))
            problems.push_back({file->m_path, 0, std::move(note), true});
        for (const std::string& problem : std::exchange(oversizeFiles, {}))
            problems.push_back({file->m_path, 0, detail::FromNative(problem)});
    }
    return file;
}

void TCore::TImpl::FillPendingLibraries(bool announce)
{
    // The moved-from vector is cleared so that libraries noted during this fill do not mix with
    // the ones taken here.
    const auto pending = std::move(pendingLibraries);
    pendingLibraries.clear();
    std::vector<std::string> folders;
    folders.reserve(pending.size());
    // folders keeps the order of pending, so ahead.Get(i) holds the read of library i.
    for (const auto& [library, folder] : pending)
        folders.push_back(folder);
    // Each cell is built (and announced) as soon as its folders are read, in
    // the order of the definitions, while the workers read the next ones.
    detail::TLibrariesReadAhead ahead(folders);
    for (std::size_t i = 0; i < pending.size(); ++i)
        FillLibrary(pending[i].first, announce, &ahead.Get(i));
}

// ELOOP from stat picks the link-loop wording; every other case gets the "does not exist" wording.
CStringU TCore::TImpl::WhyNoFolder(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 && errno == ELOOP)
        return CStringU(" is a loop of symbolic links");
    return CStringU(" does not exist");
}

// A library that holds no folder read, only its name, its path as written or resolved, and the
// missing flag.
TContainerPtr TCore::TImpl::MissingLibrary(const CStringU& name, const CStringU& path)
{
    auto library = std::make_shared<TContainerDmObject>(TContainerKind::Library, nullptr, name);
    library->m_library->path = path;
    library->m_library->missing = true;
    return library;
}

// Applies one parsed line to defined. resolved is the path LookAtLibraryFolders found for a define
// line, or null, in which case the path is resolved here.
void TCore::TImpl::ResolveLine(TLibDefs& file, TLibDefsLine& line,
                               std::unordered_map<std::string, TContainerPtr>& defined,
                               std::vector<detail::TFileId>& stack, bool announce,
                               std::vector<TLibDefsProblem>& problems,
                               const std::function<void(const CStringU&)>& report, const std::string* resolved)
{
    const std::string folder = detail::DirName(detail::Native(file.m_path));
    std::string unresolved;
    // Resolving here also records resolvedPath on the line and leaves any reason in unresolved.
    auto resolve = [&](std::string& out) {
        if (!resolved)
            return ResolvePath(folder, line, out, unresolved);
        out = *resolved;
        return true;
    };

    switch (line.statement) {
    case TLibDefsStatement::Define:
    case TLibDefsStatement::SoftDefine: {
        const bool soft = line.statement == TLibDefsStatement::SoftDefine;
        // The name is checked first, so an invalid name is reported even when it is also a
        // duplicate.
        if (!utils::gIsValidOaObjectName(line.name, utils::eOaLibrary)) {
            report(CStringU("invalid library name ") + Quote(line.name));
            return;
        }
        // The first definition of a name holds; redefining needs an UNDEFINE in between.
        if (defined.count(line.name.GetStored())) {
            report(CStringU("library ") + Quote(line.name) + " is already defined");
            return;
        }
        std::string path;
        // From here the name resolved means whether the path resolved; the lambda still uses the
        // parameter.
        const bool resolved = resolve(path);
        detail::TFolderIdentity identity;
        if (!resolved || !detail::ReadFolderIdentity(path, identity)) {
            // A soft definition of a missing folder defines nothing, by its
            // meaning. A hard one stays visible as a missing library, so that
            // its line can be seen and fixed.
            if (soft)
                return;
            report(resolved ? CStringU("library folder ") + Quote(line.resolvedPath) + WhyNoFolder(path)
                            : CStringU("library ") + Quote(line.name) + ": " + detail::FromNative(unresolved));
            // The path stored is the resolved one when there is one, else the text as written.
            auto library = MissingLibrary(line.name, resolved ? line.resolvedPath : line.pathText);
            // The missing library still enters defined, so a later definition of the name is
            // reported as a duplicate and UNDEFINE can remove it.
            defined.emplace(line.name.GetStored(), library);
            line.member = library;
            return;
        }
        // Built at most once between stack changes and shared by every library defined until then,
        // since the pushes and pops in ReadLibDefs reset it.
        if (!chainSteerers) {
            auto chain = std::make_shared<std::vector<detail::TSteerer>>();
            for (const auto& ofFile : definitionSteerers)
                chain->insert(chain->end(), ofFile.begin(), ofFile.end());
            chainSteerers = std::move(chain);
        }
        const auto& steerers = *chainSteerers;
        identity.way = detail::JudgeWay(path, steerers);
        detail::RequireReached(identity.way, identity.id.device, identity.id.inode);
        auto library = std::make_shared<TContainerDmObject>(TContainerKind::Library, nullptr, line.name);
        library->m_library->path = detail::FromNative(path);
        library->m_library->folder = identity;
        // Only refused ways are noted; NameSteeredWays turns them into messages at the end of the
        // open.
        if (!identity.way.Passes())
            NoteSteered({line.name, CStringU("library '") + line.name + "'", library, path, steerers, identity.way});
        // The shared chain serves SteerersOfLibrary when the library's linked cells are judged
        // during the fill.
        librarySteerers[line.name] = chainSteerers;
        // The file and the path as written let NameSteeredWays ask svn whether this definition was
        // added by the user.
        definedPaths[line.name] = {detail::Native(file.m_path), std::string(line.pathText.GetContent())};
        // The folder is not read yet; FillPendingLibraries reads all of them at the end of the
        // outermost file.
        pendingLibraries.emplace_back(library, path);
        defined.emplace(line.name.GetStored(), library);
        line.member = library;
        break;
    }
    case TLibDefsStatement::Undefine:
        // erase returns the number removed, so 0 means the name was not defined.
        if (!defined.erase(line.name.GetStored()))
            report(CStringU("library ") + Quote(line.name) + " is not defined");
        break;
    case TLibDefsStatement::Include:
    case TLibDefsStatement::SoftInclude: {
        // A soft INCLUDE is silent only when its path does not expand or does not exist; cycles,
        // bounds and depth are reported for both kinds.
        const bool soft = line.statement == TLibDefsStatement::SoftInclude;
        std::string path;
        if (!resolve(path)) {
            if (!soft)
                report(CStringU("INCLUDE: ") + detail::FromNative(unresolved));
            return;
        }
        struct stat st;
        // stat follows symbolic links, so a file reached under another name or through a link gets
        // the same device and inode.
        if (::stat(path.c_str(), &st) != 0) {
            if (!soft)
                report(CStringU("included file ") + Quote(line.resolvedPath) + " does not exist");
            return;
        }
        const detail::TFileId id{static_cast<unsigned long long>(st.st_dev),
                                 static_cast<unsigned long long>(st.st_ino)};
        // Only files on the current include chain count, so one file included twice side by side
        // is not a cycle.
        if (std::find(stack.begin(), stack.end(), id) != stack.end()) {
            report(CStringU("INCLUDE of ") + Quote(line.resolvedPath) + " makes a cycle");
            return;
        }
        // Every INCLUDE is read where it stands, a repeated one too; the
        // bounds on files and bytes read stop a file included twice on every
        // level (2^levels reads). Past a bound only the first line is named.
        if (filesRead >= kMaxFilesRead || bytesRead > kMaxBytesRead) {
            // The post-increment makes only the first refusal of the whole open a report.
            // filesRead counts files read, so once 1000 are in, every later INCLUDE stops here.
            if (!readBoundReported++)
                report(CStringU("INCLUDE of ") + Quote(line.resolvedPath) +
                       " is not read: " + detail::FromNative(ReadBoundText()));
            return;
        }
        // The stack holds the outermost file too, so at most 64 files are nested.
        if (stack.size() >= kMaxIncludeDepth) {
            report(CStringU("INCLUDE of ") + Quote(line.resolvedPath) +
                   " nests library definitions files deeper than " + std::to_string(kMaxIncludeDepth) +
                   " levels; it is not read");
            return;
        }
        std::string error;
        // The included file writes into the same defined map, so its definitions and UNDEFINEs act
        // in line order with the includer's.
        auto included = ReadLibDefs(path, defined, stack, announce, problems, error);
        if (!included) {
            // A failure that came from the byte bound shares the single report with the bound
            // message above; other read errors are reported each time.
            if (bytesRead <= kMaxBytesRead || !readBoundReported++)
                report(CStringU("included file ") + Quote(line.resolvedPath) + " " + detail::FromNative(error));
            return;
        }
        line.member = included;
        break;
    }
    default:
        break;
    }
}

// Builds and fills one library outside the reading of definitions files, judging its way by the
// steerers of its definitions file. newDefinition marks a definition being written now, whose
// repository steerer is then dropped without asking svn.
TContainerPtr TCore::TImpl::ScanLibrary(const CStringU& name, const std::string& path, bool announce,
                                        bool newDefinition)
{
    const detail::TWayLooks looks;
    auto library = std::make_shared<TContainerDmObject>(TContainerKind::Library, nullptr, name);
    library->m_library->path = detail::FromNative(path);
    auto& held = library->m_library->folder;
    std::vector<detail::TSteerer> steerers;
    // A missing folder leaves the steerers empty and the way unjudged, but the library is still
    // filled below.
    const bool found = detail::ReadFolderIdentity(path, held);
    if (found) {
        // Steered by the file that defines it (the open one for a new library).
        TLibDefsPtr file;
        std::size_t index = 0;
        const auto files = AllLibDefs();
        // FindDefinition gives the defining file and the index of its line; an undefined name
        // falls back to the first file AllLibDefs returns.
        const bool defined = FindDefinition(name, file, index);
        if (!defined)
            file = files.empty() ? nullptr : files.front();
        if (file)
            steerers = detail::DefinitionsFileSteerers(detail::Native(file->GetPath()));
        // For a new definition the null path text makes DropRepositoryOfOwnDefinition drop without
        // asking svn.
        if (file && (defined || newDefinition)) {
            const std::string written = defined ? std::string(file->m_lines[index].pathText.GetContent()) : "";
            DropRepositoryOfOwnDefinition(steerers, detail::Native(file->GetPath()), defined ? &written : nullptr);
        }
        held.way = detail::JudgeWay(path, steerers);
        detail::RequireReached(held.way, held.id.device, held.id.inode);
        librarySteerers[name] = std::make_shared<const std::vector<detail::TSteerer>>(steerers);
    }
    // Linked folders noted while this library is filled start at this index of steeredWays.
    const std::size_t linksBefore = steeredWays.size();
    detail::TLibrariesReadAhead ahead({path});
    FillLibrary(library, announce, &ahead.Get(0));
    // svn is asked once about what it could tell of the library's way and
    // of its links, beside what the open learned.
    if (detail::AskRepositoryOnce()) {
        if (found && !held.way.Passes()) {
            held.way = detail::JudgeWay(path, steerers);
            detail::RequireReached(held.way, held.id.device, held.id.inode);
        }
        // Entries with a held library belong to libraries; only the link entries added since
        // linksBefore are judged here.
        for (std::size_t i = linksBefore; i < steeredWays.size(); ++i)
            if (!steeredWays[i].held)
                steeredWays[i].way = detail::AcceptLinkedFolder(steeredWays[i].path, steeredWays[i].steerers);
    }
    return library;
}

void TCore::TImpl::FillLibrary(const TContainerPtr& library, bool announce, const detail::TFolderReadAhead* ahead)
{
    if (announce)
        Broadcast(TPreLoadObjectMessage(library->GetName()));
    FillContainer(library, announce, ahead);
    if (announce)
        Broadcast(TPostLoadObjectMessage(library->GetName()));
}

// Only a cell's folder is read and its views created; a view is returned empty. Announcements name
// a cell as "library/cell".
TContainerPtr TCore::TImpl::ScanContainer(const TContainerPtr& parent, TContainerKind kind, const CStringU& name,
                                          bool announce, const detail::TFolderReadAhead* ahead)
{
    auto container = std::make_shared<TContainerDmObject>(kind, parent, name);
    if (kind == TContainerKind::Cell) {
        CStringU loadName;
        if (announce) {
            loadName = parent->GetName() + "/" + name;
            Broadcast(TPreLoadObjectMessage(loadName));
        }
        FillContainer(container, announce, ahead);
        if (announce)
            Broadcast(TPostLoadObjectMessage(loadName));
    }
    return container;
}

// What an ended program of this user on this host left in a folder the
// open lists anyway: the temporary of a whole-file write it did not finish,
// and its lock file.
void TCore::TImpl::RemoveEndedLeftover(const std::string& folder, const std::string& name)
{
    // A dot-named file is either the lock file or the temporary of an unfinished write; the
    // helpers decide what is removed.
    if (name == detail::kLockFileName)
        detail::RemoveEndedLockFile(folder);
    else
        gRemoveEndedWriteTemporary(folder, name);
}

// Lists the container's folder, or takes a read-ahead listing, and creates the children: cells
// under a library, views under a cell, then the files. Problems with names, listing and file sizes
// go to leftOutFolders, unreadableFolders and oversizeFiles.
void TCore::TImpl::FillContainer(const TContainerPtr& container, bool announce, const detail::TFolderReadAhead* ahead)
{
    const std::string folder = detail::Native(container->GetPath());
    std::vector<detail::TDirEntry> listed;
    std::string unreadable;
    if (!ahead)
        listed = detail::SortedEntries(folder, &unreadable);
    const std::vector<detail::TDirEntry>& entries = ahead ? ahead->entries : listed;
    if (ahead)
        unreadable = ahead->unreadable;
    // A listing error marks the container as not fully listed, even when part of it was read.
    container->m_unlisted = !unreadable.empty();
    const bool isLibrary = container->GetKind() == TContainerKind::Library;
    const TContainerKind childKind = isLibrary ? TContainerKind::Cell : TContainerKind::View;
    auto& objects = container->m_objects;
    std::size_t shown = 0;
    TLeftOutFolders leftOut{folder, isLibrary, {}, {}};
    // Said of a library before its cells, as the folders are read.
    const std::size_t unreadableSlot = unreadableFolders.size(), leftOutSlot = leftOutFolders.size();
    // Folders first, then files: the set's own order, so each insert is at the end.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // Files and dot-named folders are skipped here; files are handled in the second loop.
        if (!entry.isDir || entry.name[0] == '.')
            continue;
        const CStringU name = detail::FromNative(entry.name);
        if (!utils::gIsValidOaObjectName(name, isLibrary ? utils::eOaCell : utils::eOaView)) {
            (utils::gIsCleanUtf8(entry.name) ? leftOut.invalid : leftOut.notUtf8).push_back(entry.name);
            continue;
        }
        // Each linked folder is judged by the steerers of its library, with no held library.
        if (entry.isLink) {
            const CStringU library = container->GetLibraryName();
            const std::string path = detail::Join(folder, entry.name);
            auto steerers = SteerersOfLibrary(library);
            const detail::TWayVerdict way = detail::AcceptLinkedFolder(path, steerers);
            NoteSteered({library,
                         CStringU("'") + library + "/" + (isLibrary ? name : container->GetName() + "/" + name) +
                             "' of library '" + library + "'",
                         nullptr, path, std::move(steerers), way});
        }
        // The read-ahead folders follow the order of entries, so index i matches this entry.
        const detail::TFolderReadAhead* below = ahead && i < ahead->folders.size() ? &ahead->folders[i] : nullptr;
        if (below && ahead->reader)
            ahead->reader->WaitFor(*below);
        auto child = ScanContainer(container, childKind, name, announce, below);
        // A link's inode is not recorded for the child.
        if (!entry.isLink)
            child->m_listedInode = entry.inode;
        if (ahead && i < ahead->viewTypes.size()) {
            child->m_viewType = ahead->viewTypes[i];
            child->m_viewTypeRead = true;
        }
        objects.insert(objects.end(), std::move(child));
        ++shown;
    }
    if (!leftOut.notUtf8.empty() || !leftOut.invalid.empty())
        leftOutFolders.insert(leftOutFolders.begin() + static_cast<std::ptrdiff_t>(leftOutSlot), std::move(leftOut));
    if (!unreadable.empty()) {
        // A listing that failed part-way has shown what it read before.
        const CStringU where = CStringU("folder ") + Quote(detail::FromNative(folder));
        const CStringU why = CStringU(" (") + detail::FromNative(unreadable) + ")";
        // For example, 1 cell read gives "1 cell" and 3 views give "3 views".
        const std::string what = std::to_string(shown) + (isLibrary ? " cell" : " view") + (shown == 1 ? "" : "s");
        // An empty listing says nothing could be read; otherwise it names how many children were
        // shown.
        unreadableFolders.insert(unreadableFolders.begin() + static_cast<std::ptrdiff_t>(unreadableSlot),
                                 entries.empty() ? where + " cannot be read" + why + ": what it holds is not shown"
                                                 : where + " cannot be read to its end" + why +
                                                       ": only what was read before the error is shown (" +
                                                       detail::FromNative(what) + ")");
    }
    std::vector<TCategoryPtr> categories;
    bool hasOrderFile = false;
    std::string categoryName;
    // The second pass handles files: dot-named ones are checked as leftovers and never shown, and
    // the properties file's size is checked too.
    for (const auto& entry : entries) {
        // Said at the open, as the other bounds are, not first by a command.
        if (!entry.isDir && entry.name == files::properties::kName)
            if (std::string problem = ahead ? ahead->oversizeProperties : files::properties::SizeProblem(folder);
                !problem.empty())
                oversizeFiles.push_back(std::move(problem));
        if (!entry.isDir && entry.name[0] == '.')
            RemoveEndedLeftover(folder, entry.name);
        if (entry.isDir || entry.name[0] == '.')
            continue;
        const CStringU name = detail::FromNative(entry.name);
        std::shared_ptr<TDmFile> file;
        // The top categories file is both a listed file and the library's categories object.
        if (isLibrary && entry.name == files::top_categories::kName) {
            hasOrderFile = true;
            container->m_library->categories = std::make_shared<TLibraryCategories>(container);
            file = container->m_library->categories;
        } else if (isLibrary && files::category::IsFileName(entry.name, &categoryName)) {
            auto category = std::make_shared<TCategory>(container, detail::FromNative(categoryName));
            categories.push_back(category);
            file = category;
        } else {
            file = std::make_shared<TDmFile>(container, name);
        }
        objects.insert(objects.end(), file);
    }
    // A library with categories but no order file still gets a categories object to hold them.
    if (isLibrary && (hasOrderFile || !categories.empty())) {
        auto& list = container->m_library->categories;
        if (!list)
            list = std::make_shared<TLibraryCategories>(container);
        // The categories keep the order of the listing.
        list->m_categories = std::move(categories);
    }
}

// Turns the left-out folders into at most 20 notes with at most 10 names each; folders past that
// are only counted in one closing note.
std::vector<CStringU> TCore::TImpl::LeftOutNotes(const std::vector<TLeftOutFolders>& leftOut)
{
    // Anyone may make thousands of such folders: a few sentences, a few
    // names in each, then counts.
    constexpr std::size_t kMaxNotes = 20, kMaxNames = 10;
    std::vector<CStringU> notes;
    std::size_t moreFolders = 0;
    std::set<std::string> said; // a folder several libraries name is read for each
    for (const TLeftOutFolders& at : leftOut) {
        // Only the first entry for a folder makes notes.
        if (!said.insert(at.folder).second)
            continue;
        bool counted = false;
        // Each folder gives up to two notes: names that are not UTF-8, then invalid names.
        for (const std::vector<std::string>* names : {&at.notUtf8, &at.invalid}) {
            if (names->empty())
                continue;
            // Once 20 notes are made, each further folder is counted once, even when it has both
            // kinds of names.
            if (notes.size() == kMaxNotes) {
                moreFolders += counted ? 0 : 1;
                counted = true;
                continue;
            }
            const bool one = names->size() == 1;
            const std::string kind = at.inLibrary ? "cell" : "view";
            const std::string why = names == &at.notUtf8
                                        ? (one ? "its name is" : "their names are") + std::string(" not valid UTF-8")
                                    : one ? "its name is not a valid " + kind + " name"
                                          : "their names are not valid " + kind + " names";
            // For example, 12 invalid names in a library give "...: 12 cell folders are not shown,
            // as their names are not valid cell names:", then 10 names and " and 2 more".
            std::string text = "folder " + gQuotePathForMessage(at.folder) + ": " + std::to_string(names->size()) +
                               " " + kind + (one ? " folder is" : " folders are") + " not shown, as " + why + ": ";
            for (std::size_t i = 0; i < names->size() && i < kMaxNames; ++i)
                text += (i ? ", " : "") + gQuoteNameForMessage((*names)[i]);
            if (names->size() > kMaxNames)
                text += " and " + std::to_string(names->size() - kMaxNames) + " more";
            notes.push_back(detail::FromNative(text));
        }
    }
    if (moreFolders > 0)
        notes.push_back(detail::FromNative("in " + std::to_string(moreFolders) + " more folder" +
                                           (moreFolders == 1 ? "" : "s") +
                                           ", folders of cells or views are not shown for their names"));
    return notes;
}

// Only ways that do not pass are kept.
void TCore::TImpl::NoteSteered(TSteeredWay way)
{
    if (!way.way.Passes())
        steeredWays.push_back(std::move(way));
}

// Takes all refused ways noted during the open, judges them again if svn is asked, drops the
// repository for the user's own definitions, and reports each still-refused library once.
void TCore::TImpl::NameSteeredWays(std::vector<TLibDefsProblem>& problems, const CStringU& file)
{
    auto ways = std::exchange(steeredWays, {});
    // A held library's way is judged again and stored on it; a link is judged as a linked folder.
    const auto judgeAgain = [](TSteeredWay& way) {
        if (way.held) {
            auto& held = way.held->m_library->folder;
            held.way = detail::JudgeWay(way.path, way.steerers);
            detail::RequireReached(held.way, held.id.device, held.id.inode);
            way.way = held.way;
        } else {
            way.way = detail::AcceptLinkedFolder(way.path, way.steerers);
        }
    };
    if (detail::AskRepositoryOnce())
        for (TSteeredWay& way : ways)
            judgeAgain(way);
    // A library still refused that the user defined in a versioned
    // definitions file, and the links below it, are judged again without
    // its repository (one svn run per such file).
    std::map<CStringU, bool> own;
    for (TSteeredWay& way : ways) {
        const auto defined = definedPaths.find(way.library);
        if (way.way.Passes() || defined == definedPaths.end())
            continue;
        const auto& [file, written] = defined->second;
        // Only where the file's repository refuses, as svn said it is versioned.
        const auto byFile = [&](const detail::TSteerer& by) {
            return by.kind == detail::TSteerer::EKind::Repository && !by.viaLink && by.step == file;
        };
        // The steerer that refused is the one that matters: by when a change was refused, readBy
        // otherwise.
        if (!(way.way.changeRefused ? byFile(way.way.by) : byFile(way.way.readBy)) ||
            detail::AnswerFor(file) != detail::ESvnAnswer::Versioned)
            continue;
        // The svn check runs once per library on a copy of its steerers; links of the same library
        // reuse its result.
        auto [at, fresh] = own.try_emplace(way.library, false);
        if (fresh) {
            std::vector<detail::TSteerer> steerers = way.steerers;
            at->second = DropRepositoryOfOwnDefinition(steerers, file, &written);
        }
        // Once the definition is known to be the user's, the repository steerer is dropped without
        // asking svn, and the way is judged again.
        if (at->second && DropRepositoryOfOwnDefinition(way.steerers, file, nullptr))
            judgeAgain(way);
    }
    // steeredLibraries is cleared at each open, so each library gets at most one sentence per
    // open.
    for (const TSteeredWay& way : ways)
        if (!way.way.Passes() && steeredLibraries.insert(way.library).second)
            problems.push_back({file, 0, detail::WaySentence(way.what, way.way, !way.way.changeRefused), true});
}

// Within an open it returns the chain cached while the library was defined; otherwise it reads the
// defining file's steerers again and caches them.
std::vector<detail::TSteerer> TCore::TImpl::SteerersOfLibrary(const CStringU& library)
{
    if (const auto found = librarySteerers.find(library); found != librarySteerers.end() && found->second)
        return *found->second;
    // Read again outside an open: the file that defines it.
    TLibDefsPtr file;
    std::size_t index = 0;
    // An undefined library has no steerers.
    if (!FindDefinition(library, file, index) || !file)
        return {};
    auto read = detail::DefinitionsFileSteerers(detail::Native(file->GetPath()));
    const std::string written(file->m_lines[index].pathText.GetContent());
    DropRepositoryOfOwnDefinition(read, detail::Native(file->GetPath()), &written);
    auto steerers = std::make_shared<const std::vector<detail::TSteerer>>(std::move(read));
    librarySteerers[library] = steerers;
    return *steerers;
}

// Judges a library already refused again; a way that now passes is taken, and what the model holds
// below the library is marked to be shown again.
void TCore::JudgeLibraryWayAgain(TContainerDmObject& library)
{
    TLibraryData* data = TLibraryData::Of(library);
    // Nothing is done for a library that passes, was reached through a link, or has no folder
    // identity.
    if (!data || data->folder.way.Passes() || !data->folder.arrivedLink.empty() || data->folder.id == detail::TFileId{})
        return;
    auto& held = data->folder;
    const std::string path = detail::Native(library.GetPath());
    // Only the folder held: another standing there now waits for an open.
    detail::TFolderIdentity now;
    // The folder must still be the same one, with the same link, as the one the library holds.
    if (!detail::ReadFolderIdentity(path, now) || now.id != held.id || now.throughLink != held.throughLink)
        return;
    const std::vector<detail::TSteerer> steerers = m_impl->SteerersOfLibrary(library.GetName());
    const detail::TWayLooks looks;
    detail::TWayVerdict way = detail::JudgeWay(path, steerers);
    // A second judgement is made only when svn was asked and the first one refused.
    if (detail::AskRepositoryOnce() && !way.Passes())
        way = detail::JudgeWay(path, steerers);
    detail::RequireReached(way, held.id.device, held.id.inode);
    // The verdict only gains: what an open would refuse stays refused.
    if (!way.Passes())
        return;
    held.way = std::move(way);
    // Shown read-only no longer: the library and what the model holds below
    // it (no folder is read for it).
    const std::function<void(const TContainerDmObject&)> shownAgain = [&](const TContainerDmObject& container) {
        container.GetAttributes().Invalidate();
        for (const auto& object : container.m_objects)
            if (const auto* below = dynamic_cast<const TContainerDmObject*>(object.get()))
                shownAgain(*below);
    };
    shownAgain(library);
}

} // namespace qor::core
