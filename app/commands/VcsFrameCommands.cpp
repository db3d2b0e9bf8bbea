/*
 * Connects the Version Control tab's commands to the window's command table. gAttachVcsCommands
 * builds one TVcsCommands shared by all handlers; every rule except New Working Copy's requires a
 * primary version control, combined with the listener's command state, a loaded design or the
 * selection facts. Most handlers first narrow the selection through the version-control interface
 * under a wait cursor, log a warning when nothing fits, and then run the commit dialog or command
 * texts. Unmanage reserves its objects before the dialog and unreserves them after it.
 */
#include "app/commands/VcsFrameCommands.h"

#include "app/commands/CommandIds.h"
#include "app/commands/CommandSite.h"
#include "command/VersionControlCommandTexts.h"
#include "dialogs/vcs/CommitDialog.h"
#include "dialogs/vcs/HistoryDialog.h"
#include "dialogs/vcs/NewWorkingCopyDialog.h"
#include "panes/CommandTable.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/vcs/TVcsPackage.h"
#include "platform/vcs/VcsHelpers.h"

#include <QApplication>
#include <QDialog>

#include <memory>

namespace qor::gui {

namespace {

/// The wait cursor while a long operation runs.
class TWaitCursor {
public:
    // Override cursors stack, so each instance pushes one and its destructor pops exactly that
    // one, even when an exception leaves the scope.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable: a copy would restore the cursor a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

class TVcsCommands {
public:
    explicit TVcsCommands(const TCommandSite& site)
        : m_window(site.window), m_context(site.context), m_facts([this] { return DeriveFacts(); })
    {}

    /// What the rules read of the selection.
    struct TFacts {
        // Some object is selected.
        bool any = false;
        // The selection is exactly one view or file; History, Export and Revert depend on this.
        bool oneViewOrFile = false;
    };

    TObjectList Selection() const { return m_context.Selection().objects; }
    const TFacts& Facts() { return m_facts.Get(m_context); }
    bool Loaded() const { return m_context.Model().IsLibDefsLoaded(); }
    static qvcs_ctrl::TVcsIfc& Vcs() { return qvcs_ctrl::TVcsPackage::GetInstance().GetVcsIfc(); }

    // One text goes through Run with its result logged; a list goes through RunAll.
    void Run(const CStringU& text) { m_context.Run(text, eResultLogged); }
    void Run(const std::vector<CStringU>& texts) { m_context.RunAll(texts); }

    static void Warn(const char* literal)
    {
        if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
            log->Add(qlog::TLogMessage(CStringU("VCS"), qlang::gTranslateU(literal), 1, 2, CStringU(), 0, false));
    }

    /// The objects a filter keeps; a failing look-up is a warning, not a crash.
    template <class F>
    TObjectList Filter(F&& filter)
    {
        try {
            // The cursor is restored during unwinding, before the catch logs the failure.
            TWaitCursor wait;
            return filter(Selection());
        } catch (const std::exception& failure) {
            if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
                log->Add(
                    qlog::TLogMessage(CStringU("VCS"), gFromStandardUtf8(failure.what()), 1, 3, CStringU(), 0, false));
            // An empty result makes the caller log its "no ... objects selected" warning even when
            // the look-up threw.
            return {};
        }
    }

    void RunCommitDialog(const TObjectList& objects, int action)
    {
        qvcs_ctrl::CCommitDialog dialog(objects, action, &m_window);
        dialog.SetCustomizationIfc(std::make_shared<TCommitDialogCustomization>());
        if (dialog.DoModal() == QDialog::Accepted) {
            // The wait cursor covers only the generated commands, not the time the dialog is open.
            TWaitCursor wait;
            Run(dialog.GenerateCommands());
        }
    }

    void OnManage()
    {
        const TObjectList objects = Filter([](const TObjectList& s) { return Vcs().ExtractUnmanaged(s); });
        if (objects.empty())
            return Warn("__$$Translatable$$_There are no unmanaged objects selected.");
        RunCommitDialog(objects, qvcs_ctrl::CCommitDialog::eManage);
    }

    void OnCommit()
    {
        const TObjectList objects = Filter([](const TObjectList& s) { return Vcs().ExtractUncommitted(s); });
        if (objects.empty())
            return Warn("__$$Translatable$$_There are no committable objects selected.");
        RunCommitDialog(objects, qvcs_ctrl::CCommitDialog::eCommit);
    }

    void OnUnmanage()
    {
        const TObjectList objects = Filter([](const TObjectList& s) { return Vcs().ExtractManaged(s); });
        if (objects.empty())
            return Warn("__$$Translatable$$_There are no managed objects selected.");
        const qvcs::TToolSpecificVcsObjects handles = gToToolSpecificVcsObjects(objects);
        qvcs::TVcsOperationResult reserved;
        const auto& operations = qvcs_ctrl::TVcsPackage::GetInstance().GetToolOperations();
        // When reservation fails, whatever was reserved is released and the failure text, if any,
        // goes to the operations log; no dialog opens.
        if (!qvcs_ctrl::gReserveObjects(handles, &reserved)) {
            // What was reserved goes back; the reason reaches the log.
            if (operations)
                operations->UnreserveOrDiskUnlock(handles, true);
            if (operations && !reserved.GetFailureText().IsEmpty())
                operations->LogMessage(reserved.GetFailureText(), true, 1, 1);
            return;
        }
        // The dialog runs while the objects are reserved; the release below runs however it ends.
        RunCommitDialog(objects, qvcs_ctrl::CCommitDialog::eUnmanage);
        // Cancelled, failed or done: the reservation ends here.
        if (operations)
            operations->UnreserveOrDiskUnlock(handles, true);
    }

    void OnDiscard()
    {
        // Discard uses the same filter as Commit, but runs its commands at once, without a dialog.
        const TObjectList objects = Filter([](const TObjectList& s) { return Vcs().ExtractUncommitted(s); });
        if (objects.empty())
            return Warn("__$$Translatable$$_There are no uncommitted objects selected.");
        TWaitCursor wait;
        Run(gBuildDiscardCommands(objects));
    }

    void OnHistory(int action)
    {
        const TObjectList objects = Selection();
        if (objects.empty())
            return;
        // Only the first object is checked; a look-up that throws leaves managed false and shows
        // the message below.
        bool managed = false;
        {
            TWaitCursor wait;
            try {
                managed = Vcs().HasVersionControl(objects.front());
            } catch (const std::exception&) {
            }
        }
        if (!managed) {
            qctrl::gMessageBox(qlang::gTranslateU("__$$Translatable$$_Object is not under version control."),
                               qctrl::MB_OK | qctrl::MB_ICONINFORMATION);
            return;
        }
        qvcs_ctrl::CHistoryDialog dialog(objects.front(), action, &m_window);
        // Viewing gets no command generator; Export and Revert do.
        if (action != qvcs_ctrl::CHistoryDialog::eView)
            dialog.SetCommandGeneratorIfc(std::make_shared<THistoryCommandGenerator>());
        // The dialog's result is ignored; any commands come through its generator.
        dialog.DoModal();
    }

    void OnNewWorkingCopy()
    {
        // The dialog runs with the context; its outcome is not read here.
        TNewWorkingCopyDialog dialog(m_context, &m_window);
        dialog.DoModal();
    }

    TFacts DeriveFacts() const
    {
        const TObjectList objects = Selection();
        TFacts facts;
        facts.any = !objects.empty();
        // Exactly one object, a view or a file.
        if (objects.size() == 1 && objects.front()) {
            const qvcs::TVcsObjectType kind = objects.front()->GetObjectPtr()->GetType();
            // Example: a single cell gives false, so History, Export and Revert stay disabled.
            facts.oneViewOrFile = kind == qvcs::eVcsFile || kind == qvcs::eVcsCellView;
        }
        return facts;
    }

    QWidget& m_window; ///< of the dialogs
    TGuiContext m_context;
    TSelectionFacts<TFacts> m_facts;
};

} // namespace

void gAttachVcsCommands(const TCommandSite& site)
{
    auto commands = std::make_shared<TVcsCommands>(site);
    TCommandTable& table = site.table;
    // The buttons follow the status bar: with "No VC" (the open design lies
    // in no working copy) none but New Working Copy is enabled.
    auto versioned = [] { return !qvcs_ctrl::TVcsPackage::GetInstance().GetPrimaryVersionControl().IsEmpty(); };
    // state(id) builds the update rule for that command id; state(cmd::cCommit) enables Commit
    // only when versioned and the command state of cCommit is on.
    auto state = [commandState = site.commandState, versioned](unsigned id) {
        return [commandState, versioned, id] { return TCommandUpdate{versioned() && commandState(id)}; };
    };
    // Used by Update and Refresh of the selection: a loaded design and at least one selected
    // object.
    auto selected = [commands, versioned] {
        return TCommandUpdate{versioned() && commands->Loaded() && commands->Facts().any};
    };
    auto loaded = [commands, versioned] { return TCommandUpdate{versioned() && commands->Loaded()}; };
    // Does not check that a design is loaded; the one selected view or file is enough.
    auto single = [commands, versioned] { return TCommandUpdate{versioned() && commands->Facts().oneViewOrFile}; };

    table.SetHandler(
        cmd::cManage, [commands] { commands->OnManage(); }, state(cmd::cManage));
    table.SetHandler(
        cmd::cUnmanage, [commands] { commands->OnUnmanage(); }, state(cmd::cUnmanage));
    table.SetHandler(
        cmd::cRepoLock, [commands] { commands->Run(gBuildRepoLockCommands(commands->Selection())); },
        state(cmd::cRepoLock));
    table.SetHandler(
        cmd::cRepoUnlock, [commands] { commands->Run(gBuildRepoUnlockCommands(commands->Selection())); },
        state(cmd::cRepoUnlock));
    table.SetHandler(
        cmd::cCommit, [commands] { commands->OnCommit(); }, state(cmd::cCommit));
    table.SetHandler(
        cmd::cDiscard, [commands] { commands->OnDiscard(); }, state(cmd::cDiscard));
    table.SetHandler(
        cmd::cVcsUpdate,
        [commands] {
            TWaitCursor wait;
            commands->Run(gBuildUpdateCommands(commands->Selection()));
        },
        selected);
    table.SetHandler(
        cmd::cVcsRefresh,
        [commands] {
            TWaitCursor wait;
            commands->Run(gBuildRefreshCommands(commands->Selection()));
        },
        selected);
    // The working-copy-wide Update All and Refresh All need only a loaded design, not a selection.
    table.SetHandler(
        cmd::cVcsUpdateAll,
        [commands] {
            TWaitCursor wait;
            commands->Run(gBuildWorkingCopyUpdateCommand());
        },
        loaded);
    table.SetHandler(
        cmd::cVcsRefreshAll,
        [commands] {
            TWaitCursor wait;
            commands->Run(gBuildWorkingCopyRefreshCommand());
        },
        loaded);
    // No update rule is given here, so the versioned test does not apply to New Working Copy.
    table.SetHandler(cmd::cNewWorkingCopy, [commands] { commands->OnNewWorkingCopy(); });
    table.SetHandler(
        cmd::cHistory, [commands] { commands->OnHistory(qvcs_ctrl::CHistoryDialog::eView); }, single);
    table.SetHandler(
        cmd::cExport, [commands] { commands->OnHistory(qvcs_ctrl::CHistoryDialog::eExport); }, single);
    table.SetHandler(
        cmd::cRevert, [commands] { commands->OnHistory(qvcs_ctrl::CHistoryDialog::eRevert); }, single);
}

} // namespace qor::gui
