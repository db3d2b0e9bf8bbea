/*
 * Keeps svn's answers for the whole process behind one mutex: for each path, whether it is
 * versioned and where, and for each definitions file, the paths its committed text defines.
 * gSetRepositoryLookups installs the two lookups and drops every answer. AskAbout and
 * IsDefinitionAddedSinceUpdate copy a lookup out under the lock, run it unlocked, then store what
 * it gave, so each path or file costs one svn run until gForgetRepositoryAnswers clears the store.
 */
#include "platform/core/steering/RepositoryReach.h"

#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/steering/OwnDefinitions.h"

#include <mutex>
#include <set>

namespace qor::core::detail {

namespace {

struct TAnswers {
    TVersionedLookup versioned;
    TCommittedTextLookup committed;
    std::map<std::string, std::optional<TVersionedPath>> said; ///< none: unversioned
    /// the paths the committed definitions of a file name; none: svn could not tell
    std::map<std::string, std::optional<std::set<std::string>>> committedPaths;
};

// Guards every member of Answers(). Lookups are called with it released, so a slow svn run never
// holds it.
std::mutex gMutex;
TAnswers& Answers()
{
    static TAnswers answers;
    return answers;
}

} // namespace

std::set<std::string> DefinitionPathsIn(const std::string& text)
{
    std::set<std::string> paths;
    // Skips a leading UTF-8 byte order mark, so it is not taken as part of the first line.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        TLibDefsLine line;
        line.text = FromNative(text.substr(start, end - start));
        // Counts only lines that parse with no error and are DEFINE or SOFTDEFINE. The path is
        // kept as written, not resolved.
        if (ParseLibDefsLine(line).empty() &&
            (line.statement == TLibDefsStatement::Define || line.statement == TLibDefsStatement::SoftDefine))
            paths.insert(std::string(line.pathText.GetContent()));
        // A CRLF pair counts as one break, so "a\r\nb" gives "a" and "b" with no empty line
        // between them. At the last line, end equals size and start passes it, which ends the
        // loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return paths;
}

void gSetRepositoryLookups(TVersionedLookup versioned, TCommittedTextLookup committed)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    Answers().versioned = std::move(versioned);
    Answers().committed = std::move(committed);
    // Drops answers the previous lookups gave, since they may not match the new ones.
    Answers().said.clear();
    Answers().committedPaths.clear();
}

ESvnAnswer AnswerFor(const std::string& path, TVersionedPath* known)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const auto& said = Answers().said;
    const auto found = said.find(path);
    if (found == said.end())
        return ESvnAnswer::Unasked;
    if (!found->second)
        return ESvnAnswer::Unversioned;
    if (known)
        *known = *found->second;
    return ESvnAnswer::Versioned;
}

void NoteUnversioned(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    // emplace leaves an answer already there, so a Versioned answer is never turned into
    // Unversioned.
    Answers().said.emplace(path, std::nullopt);
}

bool AskAbout(const std::vector<std::string>& paths)
{
    std::vector<std::string> unasked;
    TVersionedLookup lookup;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        // taken keeps a path listed twice in paths from being asked twice.
        std::set<std::string> taken;
        for (const std::string& path : paths)
            if (Answers().said.count(path) == 0 && taken.insert(path).second)
                unasked.push_back(path);
        lookup = Answers().versioned;
    }
    // With nothing new to ask or no lookup installed, nothing is stored and the paths stay
    // Unasked.
    if (unasked.empty() || !lookup)
        return false;
    std::map<std::string, TVersionedPath> known;
    // A failed run stores nothing, so a later call asks again.
    if (!lookup(unasked, known))
        return false;
    const std::lock_guard<std::mutex> lock(gMutex);
    auto& said = Answers().said;
    for (const std::string& path : unasked) {
        const auto found = known.find(path);
        // Every asked path gets an answer: one svn left out of known counts as unversioned.
        said[path] = found == known.end() ? std::nullopt : std::optional<TVersionedPath>(found->second);
    }
    return true;
}

void gForgetRepositoryAnswers()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    Answers().said.clear();
    Answers().committedPaths.clear();
    gForgetOwnDefinitionsRead();
}

bool IsDefinitionAddedSinceUpdate(const std::string& file, const std::string& pathText)
{
    // A line neither committed nor written by this program came with a
    // merge or a patch: the repository's.
    if (!IsOwnDefinition(file, pathText))
        return false;
    TCommittedTextLookup lookup;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        const auto& known = Answers().committedPaths;
        if (const auto found = known.find(file); found != known.end())
            return found->second && found->second->count(pathText) == 0;
        lookup = Answers().committed;
    }
    std::optional<std::set<std::string>> paths;
    if (lookup)
        if (const std::optional<std::string> text = lookup(file))
            paths = DefinitionPathsIn(*text);
    const std::lock_guard<std::mutex> lock(gMutex);
    // If another thread stored this file while the lock was released, its entry is kept and
    // judged. Example: committed text defines "a" and "b": pathText "c" gives true, "a" gives
    // false, and none gives false.
    const auto& kept = Answers().committedPaths.emplace(file, std::move(paths)).first->second;
    return kept && kept->count(pathText) == 0;
}

} // namespace qor::core::detail
