/*
 * Builds the Tcl command texts for the category commands by chaining the command words with option
 * fragments from gOptionValue and gOption. Names reach the text either through Q or through the
 * quoting name formatters. The add and remove builders share one helper that appends the category
 * and the two member lists, and it gives empty text when both lists are empty. The delete builder
 * likewise returns empty text when it has neither categories nor libraries.
 */
#include "command/CategoryCommandTexts.h"

#include "command/CommandTextQuoting.h"
#include "command/ObjectOptions.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

namespace {

// The option word for argument type T, built from its mfcName with a leading dash; the member-list
// builder uses it to introduce each list.
template <class T>
CStringU gWord()
{
    return gFormatArgument("-%s", T::mfcName);
}

/// A category named by library and category (the always-VC-name flag clear).
CStringU gCategoryName(const std::shared_ptr<qor::core::TBaseObject>& category)
{
    return gGetQuotedObjectName(category, gMakeCommandNameFormatter(false));
}

// The command passed in already ends with its -intocategory or -fromcategory option, so the
// category name appended after one space becomes that option's value, giving "category add
// -intocategory {lib category} ...".
CStringU gMembersCommand(const CStringU& command, const std::shared_ptr<qor::core::TCategory>& category,
                         const TObjectList& cells, const TCategoryList& categories, const CStringU& cellWord,
                         const CStringU& categoryWord)
{
    // Empty text tells the caller there is nothing to add or remove, so no command with an empty
    // member part is ever produced.
    if (cells.empty() && categories.empty())
        return CStringU();
    return command + " " + gCategoryName(category) + gBuildMemberListOptions(cellWord, cells, categoryWord, categories);
}

} // namespace

// The name and the library are always present, and the member options are left to
// gBuildMemberListOptions; -manage is appended last, only when asked for.
CStringU gBuildCategoryNewCommand(const CStringU& libraryName, const CStringU& categoryName, const TObjectList& cells,
                                  const TCategoryList& categories, bool manage)
{
    CStringU text = CStringU("category new") + gOptionValue<arg::TName>(Q(categoryName)) +
                    gOptionValue<arg::TInLibrary>(Q(libraryName)) +
                    gBuildMemberListOptions(gWord<arg::TAddCells>(), cells, gWord<arg::TAddCategories>(), categories);
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildCategoryAddCommand(const std::shared_ptr<qor::core::TCategory>& category, const TObjectList& cells,
                                  const TCategoryList& categories)
{
    return gMembersCommand("category add" + gOption<arg::TIntoCategory>(), category, cells, categories,
                           gWord<arg::TCellNames>(), gWord<arg::TCategoryNames>());
}

CStringU gBuildCategoryRemoveCommand(const std::shared_ptr<qor::core::TCategory>& category, const TObjectList& cells,
                                     const TCategoryList& categories)
{
    return gMembersCommand("category remove" + gOption<arg::TFromCategory>(), category, cells, categories,
                           gWord<arg::TCellNames>(), gWord<arg::TCategoryNames>());
}

CStringU gBuildCategoryDeleteCommand(const TCategoryList& categories, const TObjectList& libraries)
{
    if (categories.empty() && libraries.empty())
        return CStringU();
    // One formatter, with the flag clear, quotes both lists, so categories and libraries are named
    // the same way.
    const TObjectNameFormatter formatter = gMakeCommandNameFormatter(false);
    CStringU text("category delete");
    if (!categories.empty())
        text += gOptionValue<arg::TCategories>(
            gGetQuotedObjectNameList(TObjectList(categories.begin(), categories.end()), formatter));
    if (!libraries.empty())
        text += gOptionValue<arg::TLibraries>(gGetQuotedObjectNameList(libraries, formatter));
    return text;
}

CStringU gBuildCategoryCopyCommand(const std::shared_ptr<qor::core::TCategory>& category,
                                   const std::shared_ptr<qor::core::TBaseObject>& targetLibrary,
                                   const CStringU& newName, bool overwrite, bool manage)
{
    CStringU text = CStringU("category copy") + gOptionValue<arg::TCategoryArg>(gCategoryName(category)) +
                    gOptionValue<arg::TNewName>(Q(newName)) +
                    gOptionValue<arg::TToLibrary>(gGetQuotedObjectName(targetLibrary, gMakeCommandNameFormatter(true)));
    // The flags are appended in a fixed order, -overwrite before -manage.
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildCategoryRenameCommand(const std::shared_ptr<qor::core::TCategory>& category, const CStringU& newName,
                                     bool overwrite)
{
    // Same category and new-name options as copy, but with no target library and no -manage.
    CStringU text = CStringU("category rename") + gOptionValue<arg::TCategoryArg>(gCategoryName(category)) +
                    gOptionValue<arg::TNewName>(Q(newName));
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    return text;
}

} // namespace qor::gui
