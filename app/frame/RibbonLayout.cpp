/*
 * Holds the ribbon's content as function-local static tables, built on first call and returned by
 * reference for the rest of the program. gRibbonLayout lists three tabs, their groups and controls
 * by command id. gLookFamilyNames gives the style combo's items, whose index is the family.
 * gLookVariants gives each family's variant captions with their look ids. Captions are keys handed
 * to qlang::gTranslate by the ribbon. The family index ties the last two tables together and must
 * match the order in which the ribbon assigns its four variant combos.
 */
#include "app/frame/RibbonLayout.h"

#include "app/commands/CommandIds.h"

namespace qor::gui {

// The static is initialised once, and that initialisation is thread-safe since C++11.
const std::vector<TRibbonTabEntry>& gRibbonLayout()
{
    using namespace cmd;
    using K = TRibbonControlKind;
    // Popup entries list their menu items in order, and combo entries give a width in pixels. The
    // four cSubstyleCombo entries share one command id; the ribbon tells them apart only by their
    // order, giving them families 0 to 3. The Ordering popup holds the three ordering commands
    // that the pane windows bind.
    static const std::vector<TRibbonTabEntry> layout = {
        {cTabHome,
         "__$$Translatable$$_Home",
         {
             {cGroupDesign, "__$$Translatable$$_Design", {{cOpen, K::eLargeButton}}},
             {cGroupDesignOperations,
              "__$$Translatable$$_Design Operations",
              {{cNew, K::eLargePopup, {cNewLibrary, cNewCell, cNewView}},
               {cCopy, K::eLargeButton},
               {cRename, K::eLargeButton},
               {cDelete, K::eLargeButton}}},
             {cGroupReferences, "__$$Translatable$$_References", {{cReplaceInstances, K::eLargeButton}}},
         }},
        {cTabVersionControl,
         "__$$Translatable$$_Version Control",
         {
             {cGroupManaging,
              "__$$Translatable$$_Managing",
              {{cManage, K::eLargeButton}, {cUnmanage, K::eLargeButton}}},
             {cGroupLocking,
              "__$$Translatable$$_Locking",
              {{cRepoLock, K::eLargeButton}, {cRepoUnlock, K::eLargeButton}}},
             {cGroupChanges,
              "__$$Translatable$$_Changes",
              {{cCommit, K::eLargeButton},
               {cDiscard, K::eLargeButton},
               {cVcsUpdate, K::eLargeButton},
               {cVcsRefresh, K::eLargeButton}}},
             {cGroupVersion,
              "__$$Translatable$$_Version",
              {{cHistory, K::eLargeButton}, {cRevert, K::eLargeButton}, {cExport, K::eLargeButton}}},
             {cGroupWorkingCopy,
              "__$$Translatable$$_Working copy",
              {{cNewWorkingCopy, K::eLargeButton},
               {cVcsUpdateAll, K::eLargeButton},
               {cVcsRefreshAll, K::eLargeButton}}},
         }},
        {cTabView,
         "__$$Translatable$$_View",
         {
             {cGroupWindows,
              "__$$Translatable$$_Windows",
              {{cToggleCategories, K::eCheckBox},
               {cToggleProperties, K::eCheckBox},
               {cToggleCommandLine, K::eCheckBox}}},
             {cGroupFiltering,
              "__$$Translatable$$_Filtering",
              {{cShowFiles, K::eCheckBox},
               {cShowOnlySelected, K::eLargeButton},
               {cClearColumnFilters, K::eLargeButton},
               {cClearAllFilters, K::eLargeButton}}},
             {cGroupStyling,
              "__$$Translatable$$_Styling",
              {{cStyleCombo, K::eComboBox, {}, 150},
               {cSubstyleCombo, K::eComboBox, {}, 149},
               {cSubstyleCombo, K::eComboBox, {}, 149},
               {cSubstyleCombo, K::eComboBox, {}, 149},
               {cSubstyleCombo, K::eComboBox, {}, 149}}},
             {cGroupOrdering,
              "__$$Translatable$$_Ordering",
              {{cOrderLibraries, K::eLargePopup, {cOrderByFile, cOrderAscending, cOrderDescending}}}},
         }},
    };
    return layout;
}

const std::vector<const char*>& gLookFamilyNames()
{
    // The index is the family: the fourth entry is family 3, which the ribbon treats as having no
    // variants and disables the variant combos for.
    static const std::vector<const char*> names = {"__$$Translatable$$_Office 2010", "__$$Translatable$$_Office 2013",
                                                   "__$$Translatable$$_Visual Studio 2015",
                                                   "__$$Translatable$$_Windows 7 Scenic"};
    return names;
}

const std::vector<TLookVariant>& gLookVariants(int family)
{
    // One row per family, in the same order as the names. The fourth row is empty, so family 3's
    // combo gets no items.
    static const std::vector<TLookVariant> variants[] = {
        {{"__$$Translatable$$_Blue", 32905}, {"__$$Translatable$$_Silver", 32906}, {"__$$Translatable$$_Black", 32907}},
        {{"__$$Translatable$$_Word", 32908},
         {"__$$Translatable$$_Excel", 32909},
         {"__$$Translatable$$_Access", 32910},
         {"__$$Translatable$$_PowerPoint", 32911},
         {"__$$Translatable$$_OneNote", 32912}},
        {{"__$$Translatable$$_Blue", 32913}, {"__$$Translatable$$_Dark", 32914}, {"__$$Translatable$$_Light", 32915}},
        {},
    };
    // Returned for families outside 0 to 3, such as -1 for no selection.
    static const std::vector<TLookVariant> none;
    return family >= 0 && family < 4 ? variants[family] : none;
}

} // namespace qor::gui
