/*
 * Implements a library definitions file. Create writes a new file holding one comment line and
 * builds the matching in-memory object; GetLibraries resolves the parsed lines into an ordered
 * list of libraries. Define and include lines carry a member: a library container or an included
 * TLibDefs. Collect walks the lines in order and recurses into includes with one shared list and
 * index, so a later UNDEFINE also removes a library defined by an included file.
 */
#include "platform/core/TLibDefs.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <unordered_map>

namespace qor::core {

CStringU TLibDefsProblem::Format() const
{
    // Quoted as messages quote paths: a folder named with a line break
    // must not start a line of its own in the log.
    std::string text(gQuoteForMessage(file, cMessageQuoteLimit, "'").GetContent());
    // A line of 0 or less means no line number, giving "'file': reason".
    if (line > 0)
        text += ":" + std::to_string(line);
    text += ": ";
    text += reason.GetContent();
    return CStringU(text);
}

std::shared_ptr<TLibDefs> TLibDefs::Create(const CStringU& fileName, const CStringU& folder)
{
    const std::string dir = detail::Native(folder);
    const std::string name = detail::Native(fileName);
    // The name must be one non-empty path component; the folder is supplied separately.
    if (name.empty() || name.find('/') != std::string::npos)
        throw TModelError(CStringU("invalid library definitions file name ") +
                          gQuoteForMessage(fileName, cMessageQuoteLimit, "'"));
    if (!detail::IsDir(dir))
        throw TModelError(CStringU("folder ") + gQuoteForMessage(folder, cMessageQuoteLimit, "'") + " does not exist");
    const std::string path = detail::MakeAbsolute(detail::Join(dir, name), "/");
    // Refuses to overwrite, and checks this before writability, so an existing file is reported as
    // such even in a read-only folder.
    if (detail::Exists(path))
        throw TModelError(gQuoteForMessage(detail::FromNative(path), cMessageQuoteLimit, "") + " already exists");
    if (!detail::IsWritableByBits(dir))
        throw TModelError(CStringU("folder ") + gQuoteForMessage(folder, cMessageQuoteLimit, "'") + " is read-only");
    static const char* kText = "# Library definitions\n";
    std::string error;
    if (!detail::WriteFileAtomic(path, kText, error))
        throw TModelError(detail::FromNative(error));
    auto libDefs = std::make_shared<TLibDefs>(detail::FromNative(path));
    // Size and hash are taken from exactly the text just written.
    libDefs->m_readSize = std::string(kText).size();
    libDefs->m_readHash = std::hash<std::string>()(kText);
    TLibDefsLine line;
    // The line holds its text without the trailing newline that the file has.
    line.text = CStringU("# Library definitions");
    line.statement = TLibDefsStatement::Comment;
    libDefs->m_lines.push_back(line);
    return libDefs;
}

TLibDefs::TLibDefs(CStringU absolutePath) : m_path(std::move(absolutePath)) {}

std::shared_ptr<qvcs::TVcsObject> TLibDefs::GetObjectPtr() const
{
    return std::make_shared<qvcs::TVcsFile>(nullptr, m_path);
}

CStringU TLibDefs::GetFileName() const { return detail::FromNative(detail::BaseName(detail::Native(m_path))); }

std::vector<std::shared_ptr<TBaseObject>> TLibDefs::GetMembers() const
{
    std::vector<std::shared_ptr<TBaseObject>> members;
    for (const auto& line : m_lines)
        if (line.member)
            members.push_back(line.member);
    return members;
}

namespace {

// Linear in the number of lines: names are looked up in a set, and an
// UNDEFINE only marks its library, the list is compacted once at the end.
void Collect(const TLibDefs& libDefs, bool withIncluded, std::vector<std::shared_ptr<TContainerDmObject>>& out,
             std::unordered_map<std::string, std::size_t>& index)
{
    for (const auto& line : libDefs.GetLines()) {
        switch (line.statement) {
        case TLibDefsStatement::Define:
        case TLibDefsStatement::SoftDefine:
            if (line.member) {
                auto library = std::static_pointer_cast<TContainerDmObject>(line.member);
                // The first definition of a name wins: a repeated DEFINE or SOFTDEFINE keeps the
                // earlier library and its position.
                if (index.emplace(std::string(library->GetName().GetStored()), out.size()).second)
                    out.push_back(library);
            }
            break;
        case TLibDefsStatement::Undefine:
            if (auto it = index.find(std::string(line.name.GetStored())); it != index.end()) {
                // The slot is nulled rather than erased so the positions stored in index stay
                // valid. Erasing the name lets a later DEFINE append that name again at the end.
                out[it->second] = nullptr;
                index.erase(it);
            }
            break;
        case TLibDefsStatement::Include:
        case TLibDefsStatement::SoftInclude:
            if (withIncluded && line.member)
                Collect(static_cast<const TLibDefs&>(*line.member), true, out, index);
            break;
        default:
            break;
        }
    }
}

} // namespace

std::vector<std::shared_ptr<TContainerDmObject>> TLibDefs::GetLibraries(bool withIncluded) const
{
    std::vector<std::shared_ptr<TContainerDmObject>> libraries;
    std::unordered_map<std::string, std::size_t> index;
    Collect(*this, withIncluded, libraries, index);
    // Removes the slots nulled by UNDEFINE, keeping the order of the remaining libraries.
    std::erase(libraries, nullptr);
    return libraries;
}

} // namespace qor::core
