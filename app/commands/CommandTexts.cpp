// The texts and icons of every command id: "tooltip\ncaption" as the
// translators see them, and the icon's freedesktop name (or our own picture).
#include "app/commands/CommandTexts.h"
#include "app/commands/CommandIds.h"

namespace qor::gui {

// Returns one table built on the first call and shared by every caller. Each row pairs a command
// id with a text and an icon name. Some rows, such as the view toggles, the ordering choices and
// the looks, add a fourth value set to true, while the others leave it out.
const std::vector<TCommandText>& gCommandTexts()
{
    using namespace cmd;
    // Each text keeps its "__$$Translatable$$_" prefix, the same prefix that qlang::gTranslate is
    // given in the open dialog, so the strings here are stored untranslated. In texts with a line
    // break, the part before it is the tooltip and the part after it the caption; popup items such
    // as Library, Cell, View and the ordering choices, and the look names, have only one part.
    // Icon names starting with ":/" are resource pictures, other non-empty ones are theme names,
    // and an empty string gives no icon. The look rows use the literal ids 32905..32916, the same
    // range that cLookFirstCommand and cLookLastCommand bound.
    static const std::vector<TCommandText> texts = {
        // Home
        {cOpen, "__$$Translatable$$_Open selected object(s) in associated viewer.\n&Open", "document-open"},
        {cNew, "__$$Translatable$$_Create new object.\n&New", "document-new"},
        {cNewLibrary, "__$$Translatable$$_Library", ":/icons/library.svg"},
        {cNewCell, "__$$Translatable$$_Cell", ":/icons/cell.svg"},
        {cNewView, "__$$Translatable$$_View", ":/icons/view.svg"},
        {cCopy, "__$$Translatable$$_Copy selected object(s).\n&Copy", "edit-copy"},
        {cRename, "__$$Translatable$$_Rename selected object.\nRename", "edit-rename"},
        {cDelete, "__$$Translatable$$_Delete selected object(s).\nDelete", "edit-delete"},
        {cReplaceInstances, "__$$Translatable$$_Replaces instances of selected object.\nReplace instances",
         "edit-find-replace"},
        // Version Control
        {cManage, "__$$Translatable$$_Manage selected object(s).\nManage", "list-add"},
        {cUnmanage, "__$$Translatable$$_Unmanage selected object(s).\nUnmanage", "list-remove"},
        {cRepoLock, "__$$Translatable$$_Obtain repository lock(s) for selected object(s).\nRepo Lock", "object-locked"},
        {cRepoUnlock, "__$$Translatable$$_Release repository lock(s) for selected object(s).\nRepo Unlock",
         "object-unlocked"},
        {cCommit, "__$$Translatable$$_Commit local changes of selected object(s) to repository.\nCommit", "vcs-commit"},
        {cDiscard, "__$$Translatable$$_Discard local modifications of selected object(s).\nDiscard", "document-revert"},
        {cVcsUpdate, "__$$Translatable$$_Bring latest changes from repository for selected object(s).\nUpdate",
         "vcs-pull"},
        {cVcsRefresh, "__$$Translatable$$_Refresh VC-related fields for selected object(s).\nRefresh", "view-refresh"},
        {cHistory, "__$$Translatable$$_Show version history of selected object.\nHistory", "view-history"},
        {cRevert, "__$$Translatable$$_Revert selected object to the contents of specified version.\nRevert",
         "edit-undo"},
        {cExport,
         "__$$Translatable$$_Export specified version of selected object into local working directory.\nExport",
         "document-export"},
        {cNewWorkingCopy, "__$$Translatable$$_Create new working copy.\nNew", ":/icons/working-copy.svg"},
        {cVcsUpdateAll, "__$$Translatable$$_Bring all the latest changes from repository.\nUpdate", "vcs-pull"},
        {cVcsRefreshAll, "__$$Translatable$$_Refresh VC-related fields.\nRefresh", "view-refresh"},
        // View
        {cToggleCategories, "__$$Translatable$$_Show/hide Categories window.\nCategories", "", true},
        {cToggleProperties, "__$$Translatable$$_Show/hide Properties window.\nProperties", "", true},
        {cToggleCommandLine, "__$$Translatable$$_Show/hide Command Line window.\nCommand", "", true},
        {cShowFiles, "__$$Translatable$$_Show files along with the design objects.\nShow Files", "", true},
        {cShowOnlySelected, "__$$Translatable$$_Keep visible only selected items.\nShow only selected", "view-filter"},
        {cClearColumnFilters, "__$$Translatable$$_Clear filters applied to columns.\nClear column filters",
         "edit-clear"},
        {cClearAllFilters, "__$$Translatable$$_Clear all applied filters.\nClear all filters", "edit-clear-all"},
        {cStyleCombo, "__$$Translatable$$_Choose the style of the application.\nStyle", ""},
        {cSubstyleCombo, "__$$Translatable$$_Choose the colour variant of the style.\nVariant", ""},
        {cOrderLibraries, "__$$Translatable$$_Order of libraries in \"Available Libraries\" pane.\nAvailable Libraries",
         "view-sort-ascending"},
        {cOrderByFile, "__$$Translatable$$_File", "", true},
        {cOrderAscending, "__$$Translatable$$_Ascending", "", true},
        {cOrderDescending, "__$$Translatable$$_Descending", "", true},
        // Looks
        {32905, "__$$Translatable$$_Office 2010 Blue", "", true},
        {32906, "__$$Translatable$$_Office 2010 Silver", "", true},
        {32907, "__$$Translatable$$_Office 2010 Black", "", true},
        {32908, "__$$Translatable$$_Office 2013 Word", "", true},
        {32909, "__$$Translatable$$_Office 2013 Excel", "", true},
        {32910, "__$$Translatable$$_Office 2013 Access", "", true},
        {32911, "__$$Translatable$$_Office 2013 PowerPoint", "", true},
        {32912, "__$$Translatable$$_Office 2013 OneNote", "", true},
        {32913, "__$$Translatable$$_Visual Studio 2015 Blue", "", true},
        {32914, "__$$Translatable$$_Visual Studio 2015 Dark", "", true},
        {32915, "__$$Translatable$$_Visual Studio 2015 Light", "", true},
        {32916, "__$$Translatable$$_Windows 7 Scenic", "", true},
        // File button and backstage
        {cBackstageNew, "__$$Translatable$$_Create new *.defs file.\n&New *.defs ...", "document-new"},
        {cBackstageOpen, "__$$Translatable$$_Browse and open *.defs file.\n&Open *.defs ...", "document-open"},
        {cBackstageEdit, "__$$Translatable$$_Edit *.defs file.\n&Edit *.defs ...", "document-edit"},
        {cBackstageOptions, "__$$Translatable$$_View and modify application options.\nOptions...", "configure"},
        {cBackstageHelp, "__$$Translatable$$_Show application information.\nHelp...", "help-about"},
        {cAppExit, "__$$Translatable$$_Quit the application; prompts to save documents\nExit", "application-exit"},
    };
    // As a function-local static, the vector is initialised once, in a thread-safe way as the
    // language requires, and the returned reference stays valid until the program ends.
    return texts;
}

} // namespace qor::gui
