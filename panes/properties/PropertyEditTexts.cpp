/*
 * Builds the command texts for renaming and duplicating Properties pane rows, and the selection
 * text for dialog titles; command syntax itself comes from the command builders called here.
 */
#include "panes/properties/PropertyEditTexts.h"

#include "command/ObjectOptions.h"
#include "command/PropertyCommandTexts.h"
#include "panes/PaneSupport.h"

namespace qor::gui {

CStringU gChildPrefix(const CStringU& fullName, bool isRoot)
{
    if (isRoot)
        return CStringU();
    // A row "a.b" gives "a.b.", so a child typed as "w" becomes "a.b.w".
    return fullName + ".";
}

CStringU gLeafName(const CStringU& fullName)
{
    const std::string_view content = fullName.GetContent();
    const std::size_t dot = content.rfind('.');
    // A name without a dot is its own leaf; a name ending in "." gives an empty leaf.
    if (dot == std::string_view::npos)
        return fullName;
    return CStringU(content.substr(dot + 1));
}

std::vector<CStringU> gBuildPropertyRenameTexts(const TPropertyRenameRequest& request, const TObjectList& targets)
{
    const CStringU newBase = request.parentChildPrefix + request.newName;
    const std::string_view old = request.selectedFullName.GetContent();
    std::vector<CStringU> texts;
    for (const CStringU& name : request.descendantNames) {
        const std::string_view content = name.GetContent();
        // Below the row every name starts with its full name.
        const std::string_view rest = content.substr(std::min(old.size(), content.size()));
        // Example: selected "a", parent prefix "", new name "x": descendant "a.b" leaves ".b" and
        // becomes "x.b".
        texts.push_back(gBuildPropertyRenameCommand(name, newBase + CStringU(rest), targets, request.overwrite));
    }
    // The row goes after every name below it; a group row has no property, so only its descendants
    // are renamed.
    if (request.selectedIsProperty)
        texts.push_back(gBuildPropertyRenameCommand(request.selectedFullName, newBase, targets, request.overwrite));
    return texts;
}

std::vector<CStringU> gBuildPropertyDuplicateTexts(const CStringU& fullName, const CStringU& parentChildPrefix,
                                                   const CStringU& newName, const TObjectList& objects, bool overwrite)
{
    std::vector<CStringU> texts;
    for (const auto& object : objects)
        texts.push_back(gBuildPropertyCopyCommand(fullName, parentChildPrefix + newName, object, {object}, overwrite));
    return texts;
}

CStringU gFormatSelectionForTitle(const TObjectList& objects)
{
    static const char* const cKinds[] = {"file", "library", "cell", "view"};
    CStringU text;
    for (const auto& object : objects) {
        const int kind = gGetVcsKind(object);
        if (!text.IsEmpty())
            text += ", ";
        if (kind >= 0 && kind <= 3) {
            text += cKinds[kind];
            text += " ";
        }
        text += gSlashName(object);
    }
    return text;
}

} // namespace qor::gui
