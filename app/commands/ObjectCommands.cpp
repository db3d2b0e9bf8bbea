/*
 * Connects the frame's object commands (open, new, copy, rename, delete, replace instances) to the
 * window's command table. gAttachObjectCommands builds one TObjectCommands, shared by every
 * handler and update lambda it registers. The update lambdas read TObjectFacts, which DeriveFacts
 * computes from the current selection and the model's loaded flag. Handlers pick objects from the
 * selection, run a modal dialog and hand the accepted command texts to the context. Copy, rename
 * and delete share OnTabObjects, which clears the name-conflict storage before their dialog and
 * resolves conflicts after an accepted one.
 */
#include "app/commands/ObjectCommands.h"

#include "app/commands/CommandIds.h"
#include "app/commands/CommandSite.h"
#include "app/commands/ObjectCommandRules.h"
#include "app/commands/OpenRule.h"
#include "command/ReplaceInstancesCommandTexts.h"
#include "command/VersionControlCommandTexts.h"
#include "dialogs/ConflictRunner.h"
#include "dialogs/CopyDialogs.h"
#include "dialogs/DeleteRenameDialogs.h"
#include "dialogs/NewObjectDialogs.h"
#include "dialogs/ReplaceInstancesDlg.h"
#include "panes/CommandTable.h"
#include "platform/cmd/NameConflictStorage.h"

#include <QDialog>

#include <memory>

namespace qor::gui {

namespace {

/// What the rules read of the selection.
struct TObjectFacts {
    bool canOpen = false; ///< by the selection; the command state comes on top
    bool canCopyOrRename = false;
    bool canDelete = false;
    bool canReplaceInstances = false;
};

class TObjectCommands {
public:
    // The deriving lambda captures this, so the facts always come from this instance;
    // gAttachObjectCommands keeps it behind a shared_ptr and never copies it.
    TObjectCommands(const TGuiContext& context, QWidget& parent)
        : m_parent(parent), m_context(context), m_facts([this] { return DeriveFacts(); })
    {}

    TTableSelection Selection() const { return m_context.Selection(); }
    bool Loaded() const { return m_context.Model().IsLibDefsLoaded(); }
    const TObjectFacts& Facts() { return m_facts.Get(m_context); }

    TObjectFacts DeriveFacts() const
    {
        const TTableSelection s = Selection();
        const bool loaded = Loaded();
        // The values follow the field order of TObjectFacts. Open and Replace instances are judged
        // on the selection alone; only copy, rename and delete also need a loaded design.
        return {gCanOpenSelection(s.tab, s.objects), gCanCopyOrRename(loaded, s.tab, s.objects),
                gCanDelete(loaded, s.tab, s.objects), gCanReplaceInstances(s.tab, s.objects)};
    }

    void Run(const std::vector<CStringU>& texts) { m_context.RunAll(texts); }

    void OnOpen()
    {
        const TTableSelection s = Selection();
        // Open acts only on files and cell views. On the Cells tab with a cell and a file
        // selected, only the file reaches gBuildOpenCommands.
        Run(gBuildOpenCommands(gGetSelectedObjectsOfTypes(s.tab, s.objects, {qvcs::eVcsFile, qvcs::eVcsCellView})));
    }

    template <class TDlg>
    void OnNew()
    {
        TDlg dialog(m_context, &m_parent);
        // A cancelled dialog runs nothing; only an accepted one passes its command texts on.
        if (dialog.DoModal() == QDialog::Accepted)
            Run(dialog.CommandTexts());
    }

    // Runs a dialog of the frame on its argument; true when it ended with OK.
    template <class TDlg, class TArg>
    bool Modal(const TArg& argument)
    {
        TDlg dialog(m_context, argument, &m_parent);
        return dialog.DoModal() == QDialog::Accepted;
    }

    // Copy, rename and delete run their dialog on the current tab's own
    // objects. With cells or views they may meet existing names: the commands
    // store them while the dialog runs, and the resolution follows.
    template <class TRunDialog>
    void OnTabObjects(TRunDialog runDialog)
    {
        const TTableSelection s = Selection();
        const TObjectList objects = gObjectsOfCurrentTab(s.tab, s.objects);
        // With nothing of the tab's kind selected, no dialog opens and the conflict storage is
        // left as it was.
        if (objects.empty())
            return;
        qor::cmd::TNameConflictStorage& storage = qor::cmd::TNameConflictStorage::GetInstance();
        // Cleared first, so that HasConflicts afterwards reflects only what this dialog's commands
        // stored.
        storage.ClearConflicts();
        bool accepted = false;
        {
            // The scope ends before the check below, when the dialog has returned.
            const qor::cmd::TNameConflictScope scope;
            accepted = runDialog(s.tab, objects);
        }
        // Conflicts are resolved only after an accepted dialog and never on the Libraries tab.
        if (accepted && s.tab != eLibrariesTab && storage.HasConflicts())
            gResolveNameConflicts(m_context);
    }

    void OnCopy()
    {
        OnTabObjects([this](TTableTab tab, const TObjectList& objects) {
            // Library copy needs exactly one library; with more, it returns false and no dialog
            // opens.
            if (tab == eLibrariesTab)
                return objects.size() == 1 && Modal<TCopyLibraryDlg>(objects);
            // Every tab other than Libraries and Cells gets the cell-view copy dialog.
            return tab == eCellsTab ? Modal<TCopyCellsDlg>(objects) : Modal<TCopyCellViewsDlg>(objects);
        });
    }

    void OnRename()
    {
        OnTabObjects([this](TTableTab tab, const TObjectList& objects) {
            // The library rename dialog takes the single object, not the list.
            if (tab == eLibrariesTab)
                return objects.size() == 1 && Modal<TRenameLibraryDlg>(objects.front());
            const bool cells = tab == eCellsTab;
            // One object opens the single-object rename dialog; two or more open the list dialog.
            if (objects.size() == 1)
                return cells ? Modal<TRenameCellDlg>(objects.front()) : Modal<TRenameCellViewDlg>(objects.front());
            return cells ? Modal<TRenameCellsDlg>(objects) : Modal<TRenameCellViewsDlg>(objects);
        });
    }

    void OnDelete()
    {
        OnTabObjects([this](TTableTab tab, const TObjectList& objects) {
            if (tab == eLibrariesTab)
                return Modal<TDeleteLibraryDlg>(objects);
            return tab == eCellsTab ? Modal<TDeleteCellsDlg>(objects) : Modal<TDeleteCellViewsDlg>(objects);
        });
    }

    void OnReplaceInstances()
    {
        const TTableSelection s = Selection();
        // Without a table the libraries are what is replaced in.
        const TObjectList objects = gSelectByKind(s.objects, gKindOfTable(s.tab).value_or(qvcs::eVcsLibrary));
        if (objects.empty())
            return;
        TReplaceInstancesDlg dialog(m_context, objects, &m_parent);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        // The commands are built from the same objects the dialog was shown.
        Run(gBuildReplaceInstancesCommands(objects, dialog.GetResult()));
    }

    QWidget& m_parent; ///< of the dialogs
    TGuiContext m_context;
    TSelectionFacts<TObjectFacts> m_facts;
};

// Sets only the enabled flag; the second member is left empty.
TCommandUpdate gEnabled(bool on) { return TCommandUpdate{on, std::nullopt}; }

} // namespace

void gAttachObjectCommands(const TCommandSite& site)
{
    // Every lambda below holds a copy of this pointer, so the commands live as long as the table
    // keeps any of them.
    auto commands = std::make_shared<TObjectCommands>(site.context, site.window);
    TCommandTable& table = site.table;
    auto loaded = [commands] { return gEnabled(commands->Loaded()); };
    // Open follows its command state, which the listener sets whenever the
    // selection changes, and the selection itself, so a state left from
    // before the tables changed cannot enable it.
    table.SetHandler(
        cmd::cOpen, [commands] { commands->OnOpen(); },
        [state = site.commandState, commands] { return gEnabled(state(cmd::cOpen) && commands->Facts().canOpen); });
    // cNew has an empty handler; only its enabled state, tied to a loaded design, matters here.
    table.SetHandler(
        cmd::cNew, [] {}, loaded);
    table.SetHandler(cmd::cNewLibrary, [commands] { commands->OnNew<TNewLibraryDlg>(); });
    table.SetHandler(cmd::cNewCell, [commands] { commands->OnNew<TNewCellDlg>(); });
    table.SetHandler(cmd::cNewView, [commands] { commands->OnNew<TNewCellViewDlg>(); });
    // Copy and Rename share one enable rule and so are always enabled together.
    auto copyRename = [commands] { return gEnabled(commands->Facts().canCopyOrRename); };
    table.SetHandler(
        cmd::cCopy, [commands] { commands->OnCopy(); }, copyRename);
    table.SetHandler(
        cmd::cRename, [commands] { commands->OnRename(); }, copyRename);
    table.SetHandler(
        cmd::cDelete, [commands] { commands->OnDelete(); },
        [commands] { return gEnabled(commands->Facts().canDelete); });
    table.SetHandler(
        cmd::cReplaceInstances, [commands] { commands->OnReplaceInstances(); },
        [commands] { return gEnabled(commands->Facts().canReplaceInstances); });
}

} // namespace qor::gui
