// Every builder, fed names that Tcl treats specially, gives texts that the
// real Tcl parser reads back as exactly one command with exactly the
// intended words, and no substitution anywhere.

#include "command/CategoryCommandTexts.h"
#include "command/CopyCommandTexts.h"
#include "command/CreationCommandTexts.h"
#include "command/LibDefsCommandTexts.h"
#include "command/PropertyCommandTexts.h"
#include "command/RenameDeleteCommandTexts.h"
#include "command/ReplaceInstancesCommandTexts.h"
#include "command/VersionControlCommandTexts.h"
#include "tests/command/CommandTextWords.h"
#include "tests/command/SampleObjects.h"

#include <gtest/gtest.h>

#include <functional>

namespace cmdtext {
namespace {

using namespace qor::gui;

/// Objects whose every name is the hostile name (the model holds no empty
/// names, so an empty hostile name becomes "x" for objects).
struct THostileObjects {
    // An empty name becomes "x" and every other name passes through unchanged. For example, ""
    // gives o == "x", while "a b" gives o == "a b".
    explicit THostileObjects(const std::string& name) : o(name.empty() ? std::string("x") : name) {}
    // The order of these members matters. o must come first so the initializers below read an
    // initialized name. lib, cell and view are chained, because each one is built from the member
    // above it, so reordering them would pass members that are not yet initialized.
    std::string o;
    std::shared_ptr<TContainerDmObject> lib = gMakeLibrary(o);
    std::shared_ptr<TContainerDmObject> cell = gMakeCell(lib, o);
    std::shared_ptr<TContainerDmObject> view = gMakeView(cell, o);
    std::shared_ptr<TDmFile> file = gMakeFile(lib, o);
    std::shared_ptr<TCategory> category = gMakeCategory(lib, o);
};

// Index i of texts goes with index i of words, and the test asserts that both vectors have the
// same size before it compares them.
struct TText {
    std::vector<CStringU> texts;
    std::vector<TWords> words;
};

using TBuilderCase = std::function<TText(const std::string& h, const THostileObjects& x)>;

// Wraps a builder that returns one command text, together with the words expected for it.
TText One(const CStringU& text, TWords words) { return {{text}, {std::move(words)}}; }

/// Appends the words of an option that is written only for a non-empty value.
TWords WithIf(TWords words, bool condition, std::initializer_list<TWord> more)
{
    // When condition is false, words is returned unchanged. This models options that a builder
    // leaves out for an empty name: with h == "", library new gets no "-techlibrary".
    if (condition)
        words.insert(words.end(), more);
    return words;
}

// An unconditional append, used for words that follow an optional part.
TWords Then(TWords words, std::initializer_list<TWord> more) { return WithIf(std::move(words), true, more); }

// The static vector is built once, on the first call. No lambda captures anything, so the same
// cases are reused for every hostile name. Each pair holds a label for the trace and a case.
const std::vector<std::pair<const char*, TBuilderCase>>& gCases()
{
    static const std::vector<std::pair<const char*, TBuilderCase>> cases = {
        {"category new",
         [](const std::string& h, const THostileObjects& x) {
             // A name given as h is expected verbatim as one word, while each model object is
             // expected as L of x.o. Passing true adds "-manage" as the last word.
             return One(gBuildCategoryNewCommand(h, h, {x.cell}, {x.category}, true),
                        {"category", "new", "-name", h, "-inlibrary", h, "-addcells", L({x.o}), "-addcategories",
                         L({x.o}), "-manage"});
         }},
        {"category add",
         [](const std::string&, const THostileObjects& x) {
             // Every element of these lists is x.o, because all the object names are equal. These
             // cases therefore check how names are written, not which object name fills which
             // position.
             return One(gBuildCategoryAddCommand(x.category, {x.cell}, {x.category}),
                        {"category", "add", "-intocategory", L({x.o, x.o}), "-cellnames", L({x.o}), "-categorynames",
                         L({x.o})});
         }},
        {"category remove",
         [](const std::string&, const THostileObjects& x) {
             // The category list passed here is empty, and the expected words have no
             // "-categorynames". An empty list therefore writes no option at all.
             return One(gBuildCategoryRemoveCommand(x.category, {x.cell}, {}),
                        {"category", "remove", "-fromcategory", L({x.o, x.o}), "-cellnames", L({x.o})});
         }},
        {"category delete",
         [](const std::string&, const THostileObjects& x) {
             return One(gBuildCategoryDeleteCommand({x.category}, {x.lib}),
                        {"category", "delete", "-categories", L({L({x.o, x.o})}), "-libraries", L({x.o})});
         }},
        {"category copy",
         [](const std::string& h, const THostileObjects& x) {
             // The two true flags become "-overwrite" and then "-manage", in that order.
             return One(gBuildCategoryCopyCommand(x.category, x.lib, h, true, true),
                        {"category", "copy", "-category", L({x.o, x.o}), "-newname", h, "-tolibrary", x.o, "-overwrite",
                         "-manage"});
         }},
        {"category rename",
         [](const std::string& h, const THostileObjects& x) {
             // false adds no word, so the command ends at "-newname".
             return One(gBuildCategoryRenameCommand(x.category, h, false),
                        {"category", "rename", "-category", L({x.o, x.o}), "-newname", h});
         }},
        {"property new",
         [](const std::string& h, const THostileObjects& x) {
             // One mixed list {view, lib, cell} is split by kind into "-inlibraries", "-incells"
             // and "-inviews". The expected order is libraries, cells, views, whatever the order
             // of the arguments.
             return One(gBuildPropertyNewCommand(h, h, h, {x.view, x.lib, x.cell}, true),
                        {"property", "new", "-name", h, "-type", h, "-value", h, "-inlibraries", L({x.o}), "-incells",
                         L({L({x.o, x.o})}), "-inviews", L({L({x.o, x.o, x.o})}), "-overwrite"});
         }},
        {"property delete",
         [](const std::string& h, const THostileObjects& x) {
             return One(gBuildPropertyDeleteCommand({h, h}, {x.cell}),
                        {"property", "delete", "-properties", L({h, h}), "-incells", L({L({x.o, x.o})})});
         }},
        {"property rename",
         [](const std::string& h, const THostileObjects& x) {
             return One(gBuildPropertyRenameCommand(h, h, {x.view}, false),
                        {"property", "rename", "-property", h, "-newname", h, "-inviews", L({L({x.o, x.o, x.o})})});
         }},
        {"property copy",
         [](const std::string& h, const THostileObjects& x) {
             return One(gBuildPropertyCopyCommand(h, h, x.cell, {x.lib}, false),
                        {"property", "copy", "-property", h, "-newname", h, "-fromcell", L({x.o, x.o}), "-tolibraries",
                         L({x.o})});
         }},
        {"property set",
         [](const std::string& h, const THostileObjects& x) {
             return One(gBuildPropertySetCommand(h, h, {x.lib}),
                        {"property", "set", "-property", h, "-value", h, "-inlibraries", L({x.o})});
         }},
        {"library new",
         [](const std::string& h, const THostileObjects&) {
             // Tech mode 0 is written as "reference", matching the tech mode name table.
             // "-techlibrary" appears only for a non-empty h, and "-manage" always comes last.
             return One(gBuildLibraryNewCommand(h, h, 0, h, true),
                        Then(WithIf({"library", "new", "-name", h, "-path", h, "-tech", "reference"}, !h.empty(),
                                    {"-techlibrary", h}),
                             {"-manage"}));
         }},
        {"cell new",
         [](const std::string& h, const THostileObjects&) {
             return One(gBuildCellNewCommand(h, h, true), {"cell", "new", "-name", h, "-inlibrary", h, "-manage"});
         }},
        {"view new",
         [](const std::string& h, const THostileObjects&) {
             // View type 1 is written as "schematic". With false the command has no "-manage".
             return One(gBuildViewNewCommand(h, h, h, 1, false),
                        {"view", "new", "-name", h, "-incell", L({h, h}), "-type", "schematic"});
         }},
        {"commit",
         [](const std::string& h, const THostileObjects& x) {
             // The view and the cell give two separate texts: the cell command comes first, even
             // though the view is passed first. true adds "-keeplock" to both texts.
             return TText{gBuildCommitCommands({x.view, x.cell}, h, true),
                          {{"cell", "commit", "-cells", L({L({x.o, x.o})}), "-description", h, "-keeplock"},
                           {"view", "commit", "-views", L({L({x.o, x.o, x.o})}), "-description", h, "-keeplock"}}};
         }},
        {"manage",
         [](const std::string& h, const THostileObjects& x) {
             // With false, the expected command ends at "-description", without "-keeplock".
             return TText{gBuildManageCommands({x.file}, h, false),
                          {{"dmfile", "manage", "-libfiles", L({L({x.o, x.o})}), "-description", h}}};
         }},
        {"export",
         [](const std::string& h, const THostileObjects& x) {
             // "-version" is always written, even for an empty h, while "-name" is written only
             // for a non-empty h. "-overwrite" comes last.
             return One(
                 gBuildExportCommand(x.view, h, h, true),
                 Then(WithIf({"view", "export", "-view", L({x.o, x.o, x.o}), "-version", h}, !h.empty(), {"-name", h}),
                      {"-overwrite"}));
         }},
        {"revert",
         [](const std::string& h, const THostileObjects& x) {
             // true becomes "-force" after the version word.
             return One(gBuildRevertCommand(x.file, h, true),
                        {"dmfile", "revert", "-libfile", L({x.o, x.o}), "-version", h, "-force"});
         }},
        {"rename one",
         [](const std::string& h, const THostileObjects& x) {
             // true adds "-replaceinstances", and the library list {h, h} follows as
             // "-inlibraries".
             return One(gBuildRenameCommand(x.cell, h, true, {h, h}),
                        {"cell", "rename", "-cell", L({x.o, x.o}), "-newname", h, "-replaceinstances", "-inlibraries",
                         L({h, h})});
         }},
        {"rename maps",
         [](const std::string& h, const THostileObjects& x) {
             // One cell mapped to the new name h gives a single "-cellmaps" word that nests the
             // cell's names with h. The flags then follow in the order "-replaceinstances",
             // "-inlibraries", "-overwrite".
             return TText{gBuildRenameCommands({{x.cell, h}}, true, {h}, true),
                          {{"cell", "rename", "-cellmaps", L({L({L({x.o, x.o}), h})}), "-replaceinstances",
                            "-inlibraries", L({h}), "-overwrite"}}};
         }},
        {"rename cell views",
         [](const std::string& h, const THostileObjects& x) {
             // The true and {h} passed second and third add no word to the expected text, which
             // holds only the map and "-overwrite".
             return TText{gBuildRenameCellViewsCommands({{x.view, {h, h}}}, true, {h}, true),
                          {{"view", "rename", "-cellviewmaps", L({L({L({x.o, x.o, x.o}), L({h, h})})}), "-overwrite"}}};
         }},
        {"delete",
         [](const std::string& h, const THostileObjects& x) {
             // With the arguments (true, {h}, true, false, {h}), the command gets "-hierarchy",
             // "-skiplibraries", "-deleteinstances" and "-inlibraries". The false adds nothing.
             return TText{gBuildDeleteCommands({x.cell}, true, {h}, true, false, {h}),
                          {{"cell", "delete", "-cells", L({L({x.o, x.o})}), "-hierarchy", "-skiplibraries", L({h}),
                            "-deleteinstances", "-inlibraries", L({h})}}};
         }},
        {"copy library",
         [](const std::string& h, const THostileObjects& x) {
             // Every option is set, so the expected words show the fixed order in which the
             // builder writes them, from "-hierarchy" through "-manage".
             return One(gBuildCopyLibraryCommand(x.lib, h, h,
                                                 {.hierarchy = true,
                                                  .skipLibraries = {h},
                                                  .replaceInstances = true,
                                                  .inLibraries = {h},
                                                  .overwrite = true,
                                                  .manage = true}),
                        {"library", "copy", "-library", x.o, "-newname", h, "-path", h, "-hierarchy", "-skiplibraries",
                         L({h}), "-replaceinstances", "-inlibraries", L({h}), "-overwrite", "-manage"});
         }},
        {"copy cells",
         [](const std::string& h, const THostileObjects& x) {
             // "-suffix" is expected only for a non-empty h, and it sits between the cell list and
             // "-tolibrary".
             TWords words = WithIf({"cell", "copy", "-cells", L({L({x.o, x.o})})}, !h.empty(), {"-suffix", h});
             words.insert(words.end(),
                          {"-tolibrary", h, "-hierarchy", "-skiplibraries", L({h}), "-replaceinstances", "-inlibraries",
                           L({h}), "-viewstocopy", L({h}), "-viewtypestocopy", L({h}), "-incopiedcells"});
             // overwrite and manage are not set here, so neither word appears after
             // "-incopiedcells".
             return TText{gBuildCopyCellsCommands({x.cell}, h, h,
                                                  {.hierarchy = true,
                                                   .skipLibraries = {h},
                                                   .viewsToCopy = {h},
                                                   .viewTypesToCopy = {h},
                                                   .replaceInstances = true,
                                                   .inLibraries = {h},
                                                   .inCopiedCells = true}),
                          {words}};
         }},
        {"copy cell",
         [](const std::string& h, const THostileObjects& x) {
             // "-newname" is written only for a non-empty h, and it comes before "-tolibrary".
             TWords words = WithIf({"cell", "copy", "-cell", L({x.o, x.o})}, !h.empty(), {"-newname", h});
             words.insert(words.end(), {"-tolibrary", h});
             // Although skip, view and instance options are set, the expected words end at
             // "-tolibrary". For these options this builder writes none of them.
             return One(gBuildCopyCellCommand(x.cell, h, h,
                                              {.skipLibraries = {h},
                                               .viewsToCopy = {h},
                                               .viewTypesToCopy = {h},
                                               .inLibraries = {h},
                                               .inCopiedCells = true}),
                        words);
         }},
        {"copy views",
         [](const std::string& h, const THostileObjects& x) {
             // skipLibraries is set, yet the expected words carry no "-skiplibraries". Only
             // "-replaceinstances" and "-incopiedviews" follow the target cell.
             TWords words = WithIf({"view", "copy", "-views", L({L({x.o, x.o, x.o})})}, !h.empty(), {"-suffix", h});
             words.insert(words.end(), {"-tocell", L({h, h}), "-replaceinstances", "-incopiedviews"});
             return TText{
                 gBuildCopyViewsCommands({x.view}, h, h, h,
                                         {.skipLibraries = {h}, .replaceInstances = true, .inCopiedViews = true}),
                 {words}};
         }},
        {"copy view",
         [](const std::string& h, const THostileObjects& x) {
             TWords words = WithIf({"view", "copy", "-view", L({x.o, x.o, x.o})}, !h.empty(), {"-newname", h});
             words.insert(words.end(), {"-tocell", L({h, h}), "-manage"});
             // Only manage is set, so the single flag after the target cell is "-manage".
             return One(gBuildCopyViewCommand(x.view, h, h, h, {.manage = true}), words);
         }},
        {"copy cells with maps",
         [](const std::string& h, const THostileObjects& x) {
             // Of all the options set here, only "-overwrite" reaches the expected words, after
             // the map and the target library.
             return One(gBuildCopyCellsWithMapsCommand({{x.cell, h}}, h,
                                                       {.hierarchy = true,
                                                        .skipLibraries = {h},
                                                        .viewsToCopy = {h},
                                                        .viewTypesToCopy = {h},
                                                        .replaceInstances = true,
                                                        .inLibraries = {h},
                                                        .inCopiedCells = true,
                                                        .overwrite = true}),
                        {"cell", "copy", "-cellmaps", L({L({L({x.o, x.o}), h})}), "-tolibrary", h, "-overwrite"});
         }},
        {"copy views with maps",
         [](const std::string& h, const THostileObjects& x) {
             // None of the options set here reaches the expected words, which end with the target
             // cell.
             return One(
                 gBuildCopyViewsWithMapsCommand({{x.view, {h, h}}}, h, h,
                                                {.hierarchy = true,
                                                 .skipLibraries = {h},
                                                 .replaceInstances = true,
                                                 .inLibraries = {h},
                                                 .inCopiedViews = true}),
                 {"view", "copy", "-cellviewmaps", L({L({L({x.o, x.o, x.o}), L({h, h})})}), "-tocell", L({h, h})});
         }},
        {"libdefs open",
         [](const std::string& h, const THostileObjects&) {
             return One(gBuildLibDefsOpenCommand(h), {"libdefs", "open", "-path", h});
         }},
        {"libdefs new",
         [](const std::string& h, const THostileObjects&) {
             return One(gBuildLibDefsNewCommand(h, h), {"libdefs", "new", "-path", h, "-name", h});
         }},
        {"libdefs add",
         [](const std::string& h, const THostileObjects&) {
             return One(gBuildLibDefsAddCommand(h, h), {"libdefs", "add", "-namealias", h, "-path", h});
         }},
        {"libdefs include",
         [](const std::string& h, const THostileObjects&) {
             return One(gBuildLibDefsIncludeCommand(h), {"libdefs", "include", "-path", h});
         }},
        {"libdefs swap",
         [](const std::string& h, const THostileObjects&) {
             // Both names of the pair go into one "-itempair" word.
             return One(gBuildLibDefsSwapCommand(h, h), {"libdefs", "swap", "-itempair", L({h, h})});
         }},
        {"libdefs remove",
         [](const std::string& h, const THostileObjects&) {
             // Two builders share one case: texts and words are listed in the same order, library
             // removal first, then include removal.
             return TText{{gBuildLibDefsRemoveLibraryCommand(h), gBuildLibDefsRemoveIncludeCommand(h)},
                          {{"libdefs", "remove", "-namealias", h}, {"libdefs", "remove", "-path", h}}};
         }},
        {"workingcopy new",
         [](const std::string& h, const THostileObjects&) {
             // The same three names give an svn command with "-url" and "-username", and a sos
             // command with "-server" and "-project".
             return TText{{gBuildWorkingCopyNewSvnCommand(h, h, h), gBuildWorkingCopyNewSosCommand(h, h, h)},
                          {{"workingcopy", "new", "-path", h, "-vcstype", "svn", "-url", h, "-username", h},
                           {"workingcopy", "new", "-path", h, "-vcstype", "sos", "-server", h, "-project", h}}};
         }},
        {"replace instances",
         [](const std::string&, const THostileObjects& x) {
             // Cell pairs and view pairs go into separate options. Each pair nests two of the
             // object's name lists.
             return TText{gBuildReplaceInstancesCommands({x.lib}, {{x.cell, x.cell}, {x.view, x.view}}),
                          {{"library", "replaceinstances", "-inlibraries", L({x.o}), "-cellpairs",
                            L({L({L({x.o, x.o}), L({x.o, x.o})})}), "-viewpairs",
                            L({L({L({x.o, x.o, x.o}), L({x.o, x.o, x.o})})})}}};
         }},
    };
    return cases;
}

// Every builder is run against every hostile name, and each resulting text must read back as
// exactly the expected words.
TEST(HostileNames, EveryBuilderWritesExactlyTheIntendedWords)
{
    for (const std::string& name : gHostileNames()) {
        // The objects are built once per name and shared by all the cases, which only read them.
        const THostileObjects objects(name);
        for (const auto& [builder, build] : gCases()) {
            // The trace names the case and the name inside brackets, so that an empty name or
            // surrounding spaces stay visible in a failure.
            SCOPED_TRACE(std::string(builder) + " with name [" + name + "]");
            const TText text = build(name, objects);
            // ASSERT returns from the whole test, so a size mismatch skips all the remaining cases
            // and names, not just this one.
            ASSERT_EQ(text.texts.size(), text.words.size());
            // A failing text is reported with EXPECT, which lets the other texts of the same case
            // still be checked.
            for (std::size_t i = 0; i < text.texts.size(); ++i)
                EXPECT_TRUE(gIsCommandWithWords(S(text.texts[i]), text.words[i]));
        }
    }
}

} // namespace
} // namespace cmdtext
