/*
 * Builds the rename and delete texts from the per-object texts of gBuildCommandsForObjects and
 * gBuildCommandForObject, all with one shared name formatter. A rename of a map keeps only the
 * kind and verb of each per-kind text and rebuilds the rest from the map. Delete and single rename
 * append their option pieces to the texts as they come. Each optional piece starts with a blank
 * from gOption or gOptionValue and is empty when its flag is off.
 */
#include "command/RenameDeleteCommandTexts.h"

#include "command/CommandNameGenerator.h"
#include "command/CommandTextQuoting.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

#include "foundation/Format.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

namespace {

const TObjectNameFormatter& gFormatter()
{
    // Made once, on first use, and shared by every builder here; a function-local static is
    // initialised thread-safely.
    static const TObjectNameFormatter formatter = gMakeCommandNameFormatter(true);
    return formatter;
}

/// The kind word and verb of a per-kind text ("cell rename -cells ..." gives
/// "cell" and "rename").
void gSplitKindAndVerb(const CStringU& text, CStringU& kind, CStringU& verb)
{
    const std::string_view content = text.GetContent();
    const std::size_t first = content.find(' ');
    // For "cell rename -cells X", first is 4 and second is 11, so kind is "cell" and verb is the 6
    // characters from position 5, "rename". With no second blank the verb runs to the end of the
    // text.
    const std::size_t second = content.find(' ', first + 1);
    kind = CStringU(content.substr(0, first));
    verb = CStringU(
        content.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
}

/// The map option of a kind: -librarymaps, -cellmaps, -viewmaps.
CStringU gMapsWord(const CStringU& kind)
{
    if (kind == CStringU("library"))
        return gFormatArgument("-%s", arg::TLibraryMaps::mfcName);
    if (kind == CStringU("cell"))
        return gFormatArgument("-%s", arg::TCellMaps::mfcName);
    if (kind == CStringU("view"))
        return gFormatArgument("-%s", arg::TViewMaps::mfcName);
    // Any other kind falls back to the kind word followed by "maps": "foo" gives "-foomaps".
    return gFormat("-%smaps", kind);
}

template <class Map>
TObjectList gKeys(const Map& map)
{
    TObjectList objects;
    // The keys come in the map's own iteration order; only they are needed to find the kinds.
    for (const auto& entry : map)
        objects.push_back(entry.first);
    return objects;
}

} // namespace

CStringU gBuildReplaceInstancesOption(bool replaceInstances, const TNameList& inLibraries)
{
    if (!replaceInstances)
        return CStringU();
    CStringU text = gOption<arg::TReplaceInstances>();
    // With the flag on and no libraries, only -replaceinstances is written.
    if (!inLibraries.empty())
        text += gOptionValue<arg::TInLibraries>(gQuoteNameList(inLibraries));
    return text;
}

CStringU gBuildRenameCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& newName,
                             bool replaceInstances, const TNameList& inLibraries)
{
    CStringU text = gBuildCommandForObject("rename", object, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    return text + gOptionValue<arg::TNewName>(Q(newName)) + gBuildReplaceInstancesOption(replaceInstances, inLibraries);
}

std::vector<CStringU> gBuildRenameCommands(const TRenameMap& map, bool replaceInstances, const TNameList& inLibraries,
                                           bool overwrite)
{
    CStringU argument =
        gBuildRenameMapList(map, gFormatter()) + gBuildReplaceInstancesOption(replaceInstances, inLibraries);
    if (overwrite)
        argument += gOption<arg::TOverwrite>();
    std::vector<CStringU> texts = gBuildCommandsForObjects("rename", gKeys(map), gFormatter(), CStringU());
    for (CStringU& text : texts) {
        CStringU kind, verb;
        gSplitKindAndVerb(text, kind, verb);
        // The per-kind text serves only as a source of kind and verb. Its object options are
        // dropped and replaced by the map option and the shared argument. gMapsWord has no leading
        // blank, so the pattern supplies all three blanks.
        text = gFormat("%s %s %s %s", kind, verb, gMapsWord(kind), argument);
    }
    return texts;
}

std::vector<CStringU> gBuildRenameCellViewsCommands(const TCellViewMap& map, bool /*replaceInstances*/,
                                                    const TNameList& /*inLibraries*/, bool overwrite)
{
    CStringU argument = gBuildCellViewMapList(map, gFormatter());
    if (overwrite)
        argument += gOption<arg::TOverwrite>();
    std::vector<CStringU> texts = gBuildCommandsForObjects("rename", gKeys(map), gFormatter(), CStringU());
    for (CStringU& text : texts) {
        CStringU kind, verb;
        gSplitKindAndVerb(text, kind, verb);
        // Here the option comes from gOption with its own leading blank, so the pattern puts no
        // blank before it.
        text = gFormat("%s %s%s %s", kind, verb, gOption<arg::TCellViewMaps>(), argument);
    }
    return texts;
}

std::vector<CStringU> gBuildDeleteCommands(const TObjectList& objects, bool hierarchy, const TNameList& skipLibraries,
                                           bool deleteInstances, bool preserveInstantiated,
                                           const TNameList& inLibraries)
{
    std::vector<CStringU> texts = gBuildCommandsForObjects("delete", objects, gFormatter(), CStringU());
    CStringU options;
    if (hierarchy) {
        options += gOption<arg::THierarchy>();
        if (!skipLibraries.empty())
            options += gOptionValue<arg::TSkipLibraries>(gQuoteNameList(skipLibraries));
    }
    if (deleteInstances)
        options += gOption<arg::TDeleteInstances>();
    if (preserveInstantiated)
        options += gOption<arg::TPreserveIntantiated>();
    // -inlibraries is written only when one of the instance choices is on; a hierarchy alone never
    // writes it.
    if ((deleteInstances || preserveInstantiated) && !inLibraries.empty())
        options += gOptionValue<arg::TInLibraries>(gQuoteNameList(inLibraries));
    // One options text is appended to every per-kind text.
    for (CStringU& text : texts)
        text += options;
    return texts;
}

} // namespace qor::gui
