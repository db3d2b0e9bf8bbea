/*
 * Builds the option fragments that name objects in category and property commands. Member lists
 * name cells by their display titles and categories by their plain names. Object sets and
 * single-object options pick their option word by version-control kind and name objects in
 * command-text form with the always-VC-name flag set.
 */
#include "command/ObjectOptions.h"

#include "command/CommandTextQuoting.h"
#include "platform/cmd/OptionWords.h"

#include "foundation/Format.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

CStringU gBuildObjectListOption(const CStringU& optionWord, const TObjectList& objects)
{
    if (objects.empty())
        return CStringU();
    // The leading blank lets the fragment be appended straight after a command word.
    return gFormat(" %s %s", optionWord, gGetQuotedObjectNameList(objects, gMakeTitleNameFormatter()));
}

CStringU gBuildCategoryListOption(const CStringU& optionWord,
                                  const std::vector<std::shared_ptr<qor::core::TCategory>>& categories)
{
    if (categories.empty())
        return CStringU();
    TNameList names;
    for (const auto& category : categories)
        names.push_back(category->GetName());
    // Each name quoted before joining, so a name with a blank stays one element.
    return gFormat(" %s %s", optionWord, cmdtext::gQuotedList(names));
}

CStringU gBuildMemberListOptions(const CStringU& cellOptionWord, const TObjectList& cells,
                                 const CStringU& categoryOptionWord,
                                 const std::vector<std::shared_ptr<qor::core::TCategory>>& categories)
{
    return gBuildObjectListOption(cellOptionWord, cells) + gBuildCategoryListOption(categoryOptionWord, categories);
}

int gGetVcsKind(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    if (!object)
        return -1;
    return object->GetObjectPtr()->GetType();
}

CStringU gBuildObjectSetOptions(const TObjectList& objects, const CStringU& prefix)
{
    TObjectList groups[3];
    for (const auto& object : objects) {
        const int kind = gGetVcsKind(object);
        // Kinds from library to cell view land at index kind - 1 (library 0, cell 1, view 2);
        // files and a null object (-1) are dropped.
        if (kind >= qvcs::eVcsLibrary && kind <= qvcs::eVcsCellView)
            groups[kind - 1].push_back(object);
    }
    // The words follow the group order, so the options come out as libraries, then cells, then
    // views.
    const char* words[3] = {arg::TLibraries::mfcName.GetWord(), arg::TCells::mfcName.GetWord(),
                            arg::TViews::mfcName.GetWord()};
    const TObjectNameFormatter formatter = gMakeCommandNameFormatter(true);
    TNameList options;
    for (int i = 0; i < 3; ++i) {
        if (!groups[i].empty())
            options.push_back(gFormat("-%s%s %s", prefix, words[i], gGetQuotedObjectNameList(groups[i], formatter)));
    }
    // Unlike the member lists, this result has no leading blank.
    return cmdtext::gJoin(options);
}

CStringU gBuildObjectOption(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& prefix)
{
    const char* word = nullptr;
    // A null object gives -1 and so reaches the default case: empty text.
    switch (gGetVcsKind(object)) {
    case qvcs::eVcsLibrary:
        word = arg::TLibrary::mfcName.GetWord();
        break;
    case qvcs::eVcsCell:
        word = arg::TCell::mfcName.GetWord();
        break;
    case qvcs::eVcsCellView:
        word = arg::TView::mfcName.GetWord();
        break;
    default:
        return CStringU();
    }
    // A single object's name is quoted once, as one element, not as a list.
    return gFormat("-%s%s %s", prefix, word, gGetQuotedObjectName(object, gMakeCommandNameFormatter(true)));
}

} // namespace qor::gui
