/*
 * Builds quoted names for messages, checks dotted property names part by part, splits Tcl list
 * texts into a fixed number of names and turns name lists into model objects in list order. Each
 * look-up checks its names before asking TCore. Every failure throws TModelError with a message
 * that quotes the offending name. The list helpers stop at the first failure, so no partial result
 * comes back. gRequireWritable tests, in order, a missing container folder, a steered refusal and
 * read-only access, and reports only the first that applies.
 */
#include "platform/cmd/DesignLookup.h"

#include "platform/cmd/ActionRunner.h"

#include "platform/core/HeldFolders.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/Format.h"

#include <string_view>

namespace qor::cmd {

using qor::core::TModelError;

CStringU gQuotedName(const CStringU& library, const CStringU& cell, const CStringU& view)
{
    // An empty part adds no slash, so ("lib", "", "v") gives lib/v and ("lib", "c", "") gives
    // lib/c.
    CStringU name = library;
    if (!cell.IsEmpty())
        name += CStringU("/") + cell;
    if (!view.IsEmpty())
        name += CStringU("/") + view;
    return gQuoted(name);
}

CStringU gQuotedName(const qor::core::TBaseObject& object) { return gQuoted(gSlashName(object)); }

void gRequireValidPropertyName(const CStringU& name)
{
    const std::string_view text = name.GetContent();
    // An empty name fails at once. Otherwise each dot-separated part is tested: "a.b." tests "a",
    // "b" and then an empty last part, because start then equals the text size.
    bool valid = !text.empty();
    std::size_t start = 0;
    while (valid) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            dot == std::string_view::npos ? text.substr(start) : text.substr(start, dot - start);
        valid = qor::core::utils::gIsValidOaObjectName(CStringU(part), qor::core::utils::eOaCell);
        // The loop stops at the first invalid part or after the part that follows the last dot.
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (!valid) {
        throw TModelError(gFormat("%s is not a valid property name: every part between dots must be a valid "
                                  "name (not empty, no white space and none of / \\ \" { } [ ] $ ;)",
                                  gQuoted(name)));
    }
}

std::vector<CStringU> gSplitNameList(const CStringU& text, std::size_t count, const CStringU& what)
{
    // The object holds one reference while the list is parsed and drops it afterwards. The words
    // are copied into the result before returning.
    Tcl_Obj* object = gStringToTclObj(text);
    Tcl_IncrRefCount(object);
    TStringList words;
    const bool parsed = gParseStringList(nullptr, object, words);
    Tcl_DecrRefCount(object);
    // A parse failure and a wrong count give the same message: "{a b c}" with count 2 fails as
    // "expected a list of 2 names".
    if (!parsed || words.size() != count)
        throw TModelError(
            gFormat("invalid %s %s: expected a list of %d names", what, gQuoted(text), static_cast<int>(count)));
    return {words.begin(), words.end()};
}

qor::core::TCategoryPtr gRequireCategory(const CStringU& library, const CStringU& category)
{
    // The library is checked first and the category name next, so a bad library is reported before
    // a bad category name.
    gRequireLibrary(library);
    gRequireValidName(category, qor::core::utils::eOaCell, "category");
    auto found = qor::core::TCore::GetInstance().FindCategory(library, category);
    if (!found)
        throw TModelError(gFormat("category %s does not exist", gQuotedName(library, category)));
    // Finding the category in the model is not enough: it must also be on disk.
    gRequireOnDisk(*found, CStringU("category"));
    return found;
}

std::vector<qor::core::TContainerPtr> gRequireLibraries(const TStringList& names)
{
    std::vector<qor::core::TContainerPtr> objects;
    // The first missing or invalid name throws, and the objects found before it are discarded. The
    // same holds for the cell and view lists below.
    for (const CStringU& name : names)
        objects.push_back(gRequireLibrary(name));
    return objects;
}

std::vector<qor::core::TContainerPtr> gRequireCells(const TStringPairList& names)
{
    std::vector<qor::core::TContainerPtr> objects;
    for (const TStringPair& name : names)
        objects.push_back(gRequireCell(name[0], name[1]));
    return objects;
}

std::vector<qor::core::TContainerPtr> gRequireViews(const TStringTripleList& names)
{
    std::vector<qor::core::TContainerPtr> objects;
    for (const TStringTriple& name : names)
        objects.push_back(gRequireView(name[0], name[1], name[2]));
    return objects;
}

std::vector<CStringU> gRequireWordCount(const TStringList& value, std::size_t count, const TArgumentName& option)
{
    if (value.size() != count) {
        // A count other than 2 or 3 shows "{library}" as the expected shape. For example, count 1
        // with words {a b} reports "got 2 words".
        throw TModelError(gFormat("invalid value for -%s: expected %s, got %d words", option.GetWord(),
                                  count == 2   ? "{library cell}"
                                  : count == 3 ? "{library cell view}"
                                               : "{library}",
                                  static_cast<int>(value.size())));
    }
    return {value.begin(), value.end()};
}

void gRequireWritable(const qor::core::TBaseObject& object, const char* what)
{
    // Only container objects can be reported missing, and the static cast relies on the type check
    // before it.
    if (object.GetType() == qor::core::eContainerObject &&
        static_cast<const qor::core::TContainerDmObject&>(object).IsMissing())
        throw TModelError(gFormat("%s %s is missing: its folder %s does not exist; nothing was changed", what,
                                  gQuotedName(object), gQuoted(object.GetPath())));
    // The refusal text is used as it stands, with the "nothing was changed" suffix appended.
    if (const CStringU steered = qor::core::detail::SteeredRefusal(object); !steered.IsEmpty())
        throw TModelError(steered + "; nothing was changed");
    if (gIsReadOnly(object))
        throw TModelError(gFormat("%s %s is read-only; nothing was changed", what, gQuotedName(object)));
}

} // namespace qor::cmd
