/*
 * Groups the replacement pairs by the source's kind, turns each group into one pair-list option,
 * and appends the same option text to every per-kind replaceinstances text.
 */
#include "command/ReplaceInstancesCommandTexts.h"

#include "command/CommandNameGenerator.h"
#include "command/ObjectOptions.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;

std::vector<CStringU> gBuildReplaceInstancesCommands(const TObjectList& objects, const TObjectPairs& replacements)
{
    const TObjectNameFormatter formatter = gMakeCommandNameFormatter(true);
    TObjectPairs groups[3];
    for (const auto& pair : replacements) {
        // A pair with a null end, or whose two objects differ in GetType, is skipped.
        if (!pair.first || !pair.second || pair.first->GetType() != pair.second->GetType())
            continue;
        const int kind = gGetVcsKind(pair.first);
        // kind - 1 is the slot: groups[0] feeds -libpairs, groups[1] -cellpairs and groups[2]
        // -viewpairs.
        if (kind >= qvcs::eVcsLibrary && kind <= qvcs::eVcsCellView)
            groups[kind - 1].push_back(pair);
    }
    CStringU pieces;
    if (!groups[0].empty())
        pieces += gOptionValue<arg::TLibPairs>(gBuildPairList(groups[0], formatter));
    if (!groups[1].empty())
        pieces += gOptionValue<arg::TCellPairs>(gBuildPairList(groups[1], formatter));
    if (!groups[2].empty())
        pieces += gOptionValue<arg::TViewPairs>(gBuildPairList(groups[2], formatter));

    // With no objects there are no texts, and the pairs are written nowhere.
    std::vector<CStringU> texts = gBuildCommandsForObjects("replaceinstances", objects, formatter, "in");
    for (CStringU& text : texts)
        text += pieces;
    return texts;
}

} // namespace qor::gui
