/*
 * Reacts to model and command messages by driving the application state machine through the host
 * and by updating whichever window parts the registry holds at that moment. Opening a file resets
 * the views and sends a load event at its begin message, then fills the panes and sends a finished
 * event at its end message. Creating a file sends a request event, sets m_creating and defers a
 * failure check to the end of the command; a created-file or failure message clears the flag
 * first, so the check then does nothing. Object, category and library-definition messages add,
 * remove or refresh entries in the tabs view, the Libraries and Categories panes and the Edit
 * page; the tabs view only takes objects whose library the Libraries pane lets through. Property
 * changes are merged into one deferred Properties refill per command, load notices are throttled
 * with the injected clock, and every reaction runs inside Guarded so that a failure is logged
 * instead of thrown.
 */
#include "app/frame/CommandMessageListener.h"

#include "app/backstage/EditPageTarget.h"
#include "app/commands/CommandIds.h"
#include "app/commands/ModelAccess.h"
#include "app/commands/OpenIcon.h"
#include "app/commands/OpenRule.h"
#include "app/commands/ServiceTargets.h"
#include "app/frame/AppStateEvents.h"
#include "app/frame/ListenerHost.h"
#include "command/LibDefsCommandTexts.h"
#include "command/ResultDisplay.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"
#include "panes/PaneSupport.h"
#include "panes/PaneTargets.h"
#include "platform/cmd/DeferredWork.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Notices.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <QIcon>

#include <chrono>
#include <exception>

namespace qor::gui {

using qor::core::TCore;

namespace {

// Default clock: steady-clock milliseconds since that clock's own epoch, so only the difference
// between two readings means anything, and Throttle only ever uses differences.
std::int64_t gSteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The commands whose states follow the selection, in the order they are set.
constexpr unsigned cVcsSelectionStates[] = {cmd::cManage,  cmd::cUnmanage, cmd::cCommit,
                                            cmd::cDiscard, cmd::cRepoLock, cmd::cRepoUnlock};

} // namespace

// An empty clock argument is replaced with gSteadyMilliseconds, so m_clock can always be called;
// the selection base starts disabled through its false argument.
TCommandMessageListener::TCommandMessageListener(TListenerHost& host, TWindowRegistry& windows, TClock clock)
    : qor::core::TMessageListener<TReportControlSelectionChangedMsg>(false), m_host(host), m_windows(windows),
      m_clock(clock ? std::move(clock) : TClock(gSteadyMilliseconds))
{}

TCommandMessageListener::~TCommandMessageListener()
{
    // Both deferred lambdas capture this; each is keyed by the address it was deferred under, this
    // for the create fallback and &m_propertiesRefill for the refill, and both keys are cancelled
    // here.
    qor::cmd::gCancelDeferredWork(this);
    qor::cmd::gCancelDeferredWork(&m_propertiesRefill);
}

template <class Reaction>
void TCommandMessageListener::Guarded(const char* what, Reaction reaction)
{
    // The message comes from inside a model operation; a failing window part
    // must not unwind through it.
    try {
        reaction();
    } catch (const std::exception& failure) {
        // A std::exception is logged as the label followed by its what() text, for example "create
        // failed: " and the text; any other thrown type is logged with the label and a fixed
        // phrase. In both cases the handler returns normally.
        m_host.LogError(gFormat(CStringU("%s: %s"), what, failure.what()));
    } catch (...) {
        m_host.LogError(gFormat(CStringU("%s: unexpected failure"), what));
    }
}

// ---- helpers ----------------------------------------------------------------

bool TCommandMessageListener::IsOpenFile(const std::shared_ptr<qor::core::TLibDefs>& libDefs) const
{
    // True only when a file is loaded and its path equals the given file's path exactly. A null
    // argument or no loaded file gives false before any path is read.
    const TCore& core = gModel();
    if (!libDefs || !core.IsLibDefsLoaded())
        return false;
    const auto current = core.GetLibDefs();
    // Linux paths differ when their letters' case differs.
    return current && current->GetPath() == libDefs->GetPath();
}

bool TCommandMessageListener::PassesLibraryFilter(const CStringU& libraryName) const
{
    TLibraryList libraries;
    // With the Libraries pane registered, the filter is that pane's selection; without the pane,
    // every library of the model is checked, so any known library name passes.
    if (const TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>()) {
        libraries = pane->GetSelectedLibraries(); // every library when none is selected
    } else {
        libraries = gModel().GetLibraries(true);
    }
    // Names are compared in their slash-separated form: a library passes only when its formatted
    // name equals libraryName exactly. Null entries are skipped, and an empty list lets nothing
    // through.
    const qvcs::TVcsObjectNameFormatter formatter(CStringU("/"));
    for (const auto& library : libraries)
        if (library && library->GetName(formatter) == libraryName)
            return true;
    return false;
}

void TCommandMessageListener::BroadcastNoSelectionWhenNoneSelected()
{
    // Sends the whole library list as a no-selection message only when the pane exists and has no
    // selection; with a selection, or without the pane, nothing is sent.
    const TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>();
    if (pane != nullptr && !pane->HasSelection())
        TNoLibrariesSelectionMsg::Broadcast(pane->GetAllLibraries());
}

void TCommandMessageListener::RefreshEditPage()
{
    if (TEditPageTarget* page = m_windows.Find<TEditPageTarget>()) {
        // The page is given null and then the current file, which can be the same object it
        // already holds; without a loaded file it ends up holding null.
        page->SetLibDefs(nullptr);
        page->SetLibDefs(gModel().GetLibDefs());
    }
}

void TCommandMessageListener::RefillProperties()
{
    // A command that changes the properties of thousands of objects sends a
    // message for each: the pane is refilled once, when the command ends.
    qor::cmd::gDeferUntilCommandEnd(&m_propertiesRefill, [this] {
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TPropertiesPaneTarget* properties = m_windows.Find<TPropertiesPaneTarget>();
        if (properties == nullptr)
            return;
        // Without a tabs view the pane is refilled from an empty list; file objects are taken out
        // of the selection before the refill.
        const TSharedObjectList selection = tabs ? tabs->GetSelectedObjects() : TSharedObjectList();
        properties->Refill(gFilterOutFiles(selection));
    });
}

void TCommandMessageListener::StoreTimeOfOpenFile(const std::shared_ptr<qor::core::TLibDefs>& libDefs)
{
    // Only a message about the file that is open updates the displayed time; a message about a
    // file with any other path, or about null, changes nothing.
    if (IsOpenFile(libDefs))
        m_host.SetLibDefsTime(m_host.GetFileTimeText(gModel().GetLibDefs()->GetPath()));
}

void TCommandMessageListener::AddLibraryResorted(const std::shared_ptr<qor::core::TContainerDmObject>& library)
{
    if (TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>()) {
        pane->AddLibrary(library);
        // Setting the sort order to the value it already has re-sorts the pane, so the added
        // library lands in sorted place instead of at the end.
        pane->SetSortOrder(pane->GetSortOrder());
    }
    // Runs even when the pane is missing, in which case it sends nothing.
    BroadcastNoSelectionWhenNoneSelected();
}

bool TCommandMessageListener::Throttle(std::int64_t& last)
{
    const std::int64_t now = m_clock();
    // With cNoticeInterval 500: last 1000 and now 1500 differ by 500, which is not above the
    // interval, so the notice is dropped and last stays 1000; at now 1501 it passes and last
    // becomes 1501. A dropped call never moves last, so a steady stream still passes about once
    // per interval.
    if (now - last <= cNoticeInterval)
        return false;
    last = now;
    return true;
}

// ---- opening and creating ---------------------------------------------------

void TCommandMessageListener::OnMessage(const qor::cmd::TBeginOpenLibDefsMsg& message)
{
    Guarded("begin of open", [&] {
        // Both stamps start when the open begins, so neither a wait nor a refresh notice appears
        // during its first cNoticeInterval milliseconds.
        m_lastWaitNotice = m_clock();
        m_lastRefreshNotice = m_clock();
        // The views are reset before the event goes out, so this happens in every state, including
        // states where the machine drops the event.
        m_host.ResetViews();
        m_host.ProcessEvent(TLoadLibDefsEvent(message.GetPath()));
    });
}

void TCommandMessageListener::OnMessage(const qor::cmd::TEndOpenLibDefsMsg& message)
{
    Guarded("end of open", [&] {
        const auto libDefs = gModel().GetLibDefs();
        // A success without a loaded file has nothing to show: only the event goes out.
        if (message.IsSuccessful() && libDefs) {
            TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
            TLibrariesPaneTarget* libraries = m_windows.Find<TLibrariesPaneTarget>();
            TEditPageTarget* editPage = m_windows.Find<TEditPageTarget>();
            TDirectoryWatcherTarget* watcher = m_windows.Find<TDirectoryWatcherTarget>();
            TVersionControlTarget* versionControl = m_windows.Find<TVersionControlTarget>();
            if (libraries != nullptr)
                libraries->SetLibraries(message.GetLibraries());
            if (tabs != nullptr)
                tabs->RefreshTables(libDefs->GetLibraries(true));
            if (editPage != nullptr)
                editPage->SetLibDefs(libDefs);
            // The name is empty when no version-control part is registered; the host is given the
            // name and the file's time either way.
            const CStringU path = libDefs->GetPath();
            const CStringU vcsName = versionControl ? versionControl->GetVcsName(path) : CStringU();
            m_host.SetPrimaryVcName(vcsName);
            m_host.SetLibDefsTime(m_host.GetFileTimeText(path));
            // The work-area root is the file's directory in native form, while the watcher is
            // given the full path of the file.
            const CStringU directory = gGetDirectory(path);
            if (watcher != nullptr)
                watcher->WatchFolderOf(path);
            if (versionControl != nullptr) {
                versionControl->SetPrimaryVersionControl(vcsName);
                versionControl->SetWorkAreaRoot(gToNativePath(directory));
            }
        }
    });
    // The finished event is sent from a Guarded call of its own, so the machine still gets it when
    // filling the panes threw, when the open failed, or when no file is loaded.
    Guarded("end of open", [&] { m_host.ProcessEvent(TFinishedLoadLibDefsEvent()); });
}

void TCommandMessageListener::OnMessage(const qor::cmd::TBeginCreateLibDefsMsg& message)
{
    Guarded("begin of create", [&] {
        // The requested path joins the message's folder and name. The event goes out before
        // m_creating is set, so if ProcessEvent throws, the flag stays false and no fallback is
        // deferred.
        m_host.ProcessEvent(TNewLibDefsRequestedEvent(gCombinePath(message.GetPath(), message.GetName())));
        m_creating = true;
        // A create that ends without its file or a failure message must not
        // leave the window waiting for a file that never comes.
        qor::cmd::gDeferUntilCommandEnd(this, [this] {
            if (!m_creating)
                return;
            m_creating = false;
            m_host.ProcessEvent(TNewLibDefsFailedEvent());
        });
    });
}

void TCommandMessageListener::OnMessage(const qor::cmd::TCreateLibDefsFailedMsg&)
{
    Guarded("create failed", [&] {
        // Clearing the flag makes the deferred fallback return early, so a create that fails sends
        // the failure event once, not twice.
        m_creating = false;
        m_host.ProcessEvent(TNewLibDefsFailedEvent());
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibDefs>& message)
{
    // A file created while no creation is pending, or a null object, is ignored. The flag is
    // cleared before opening, so the deferred fallback does not also report a failure.
    if (!m_creating || !message.GetObject())
        return;
    m_creating = false;
    Guarded("opening the new file",
            [&] { m_host.ExecuteCommand(gBuildLibDefsOpenCommand(message.GetObject()->GetPath()), eResultLogged); });
    // Sent in its own Guarded call, so the ready event still goes out when executing the open
    // command throws.
    Guarded("new file ready", [&] { m_host.ProcessEvent(TNewLibDefsReadyEvent()); });
}

// ---- objects ----------------------------------------------------------------

void TCommandMessageListener::OnMessage(const qor::core::TPostCreateMessage<qor::core::TDmObject>& message)
{
    Guarded("object created", [&] {
        const auto& object = message.GetObject();
        if (!object)
            return;
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        const auto kind = gObjectKind(object);
        // A library read again replaces the old object the pane holds before
        // anything asks the pane which libraries to show.
        if (kind == qvcs::eVcsLibrary)
            if (TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>())
                if (auto container = std::dynamic_pointer_cast<qor::core::TContainerDmObject>(object))
                    pane->ReplaceLibrary(container);
        // Only objects that carry a Library attribute reach the tabs view, and only when that
        // library passes the filter.
        const auto library = object->GetAttributes().Get(CStringU("Library"));
        if (library && tabs != nullptr && PassesLibraryFilter(library->GetValue()))
            tabs->AddObject(object);
        // A library shows in the Categories pane only while the Libraries pane
        // lets it through: one read again from disk passes, a new one waits
        // for the library definitions message that lists it.
        const bool shown =
            kind == qvcs::eVcsCell || (kind == qvcs::eVcsLibrary && PassesLibraryFilter(gSlashName(object)));
        if (shown && categories != nullptr)
            categories->OnObjectCreated(object);
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPostCreateMessage<qor::core::TCategory>& message)
{
    Guarded("category created", [&] {
        const auto& category = message.GetObject();
        if (!category)
            return;
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        // Every new category goes to the Categories pane; the tabs view takes only the categories
        // whose library passes the filter.
        if (categories != nullptr)
            categories->OnCategoryCreated(category);
        if (tabs != nullptr && PassesLibraryFilter(category->GetLibraryName()))
            tabs->AddObject(category);
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibraryCategories>& message)
{
    Guarded("library categories created", [&] {
        const auto& object = message.GetObject();
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        // A null object, a missing tabs view or a filtered-out library leaves the tabs view
        // unchanged.
        if (object && tabs != nullptr && PassesLibraryFilter(object->GetLibraryName()))
            tabs->AddObject(object);
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>&)
{
    // Attribute, contents and property changes all lead to the same deferred refill, so a mix of
    // them in one command still ends in one refill.
    Guarded("properties refill", [&] { RefillProperties(); });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>&)
{
    Guarded("properties refill", [&] { RefillProperties(); });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TProperty, qor::core::ePropertiesChanged>&)
{
    Guarded("properties refill", [&] { RefillProperties(); });
}

// ---- the library definitions file -----------------------------------------

void TCommandMessageListener::OnMessage(
    const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& message)
{
    Guarded("library leaves", [&] {
        // Runs before the removal, while the library is still part of the file. The pane may lose
        // the library that was selected, so the no-selection broadcast follows.
        if (TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>())
            pane->RemoveLibrary(message.GetLibrary());
        BroadcastNoSelectionWhenNoneSelected();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& message)
{
    Guarded("included file leaves", [&] {
        // Every library of the included file that is leaving is taken out of the pane; with a null
        // file or no pane nothing is removed, but the broadcast still runs.
        if (TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>(); pane && message.GetLibDefs())
            for (const auto& library : message.GetLibDefs()->GetLibraries(true))
                pane->RemoveLibrary(library);
        BroadcastNoSelectionWhenNoneSelected();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>& message)
{
    Guarded("library added", [&] {
        // Each library-definition change stores the open file's new time first and refreshes the
        // Edit page last, after the Libraries pane has changed.
        StoreTimeOfOpenFile(message.GetObject());
        AddLibraryResorted(message.GetLibrary());
        RefreshEditPage();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>& message)
{
    Guarded("included file added", [&] {
        StoreTimeOfOpenFile(message.GetObject());
        // Each library of the added file is added and re-sorted on its own, and the no-selection
        // broadcast runs once per library.
        if (message.GetLibDefs())
            for (const auto& library : message.GetLibDefs()->GetLibraries(true))
                AddLibraryResorted(library);
        RefreshEditPage();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& message)
{
    Guarded("library removed", [&] {
        // The pane was already updated by the pre-modify message, so only the time and the Edit
        // page are left to do here.
        StoreTimeOfOpenFile(message.GetObject());
        RefreshEditPage();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& message)
{
    Guarded("included file removed", [&] {
        StoreTimeOfOpenFile(message.GetObject());
        RefreshEditPage();
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>& message)
{
    Guarded("member list changed", [&] {
        StoreTimeOfOpenFile(message.GetObject());
        if (TLibrariesPaneTarget* pane = m_windows.Find<TLibrariesPaneTarget>()) {
            // The pane is cleared and refilled from the model's whole library list instead of
            // being patched entry by entry.
            pane->Clear();
            pane->SetLibraries(gModel().GetLibraries(true));
        }
        RefreshEditPage();
    });
}

// ---- categories ---------------------------------------------------------------

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberAdded>& message)
{
    Guarded("member added", [&] {
        if (TCategoriesPaneTarget* pane = m_windows.Find<TCategoriesPaneTarget>())
            pane->OnMemberAdded(message.GetObject(), message.GetMember());
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberRemoved>& message)
{
    Guarded("member removed", [&] {
        if (TCategoriesPaneTarget* pane = m_windows.Find<TCategoriesPaneTarget>())
            pane->OnMemberRemoved(message.GetObject(), message.GetMember());
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPreModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& message)
{
    // A rename is handled as a removal before it and an addition after it: the category leaves
    // both views here and returns in the post-modify message with its new name.
    Guarded("category renamed", [&] {
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        if (tabs != nullptr)
            tabs->RemoveObject(message.GetObject());
        if (categories != nullptr)
            categories->RemoveCategory(message.GetObject());
    });
}

void TCommandMessageListener::OnMessage(
    const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& message)
{
    Guarded("category renamed", [&] {
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        // Unlike a newly created category, the renamed one is added to the tabs view without the
        // library filter.
        if (tabs != nullptr)
            tabs->AddObject(message.GetObject());
        if (categories != nullptr)
            categories->OnCategoryCreated(message.GetObject());
    });
}

// ---- destruction ------------------------------------------------------------

void TCommandMessageListener::OnMessage(const qor::core::TPreDestroyMessage<qor::core::TDmObject>& message)
{
    Guarded("object destroyed", [&] {
        const auto& object = message.GetObject();
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        const auto kind = gObjectKind(object);
        // Only libraries and cells are passed to the Categories pane; every destroyed object is
        // removed from the tabs view.
        if ((kind == qvcs::eVcsLibrary || kind == qvcs::eVcsCell) && categories != nullptr)
            categories->OnObjectDestroyed(object);
        if (tabs != nullptr)
            tabs->RemoveObject(object);
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibDefs>& message)
{
    Guarded("file closed", [&] {
        // Only closing the open file resets the views and blanks the displayed time; destroying
        // any other file, or a null one, changes nothing.
        if (!IsOpenFile(message.GetObject()))
            return;
        m_host.ResetViews();
        m_host.SetLibDefsTime(CStringU());
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPreDestroyMessage<qor::core::TCategory>& message)
{
    Guarded("category destroyed", [&] {
        TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        TCategoriesPaneTarget* categories = m_windows.Find<TCategoriesPaneTarget>();
        if (categories != nullptr)
            categories->RemoveCategory(message.GetObject());
        if (tabs != nullptr)
            tabs->RemoveObject(message.GetObject());
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibraryCategories>& message)
{
    Guarded("library categories destroyed", [&] {
        if (TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>())
            tabs->RemoveObject(message.GetObject());
    });
}

// ---- loading notices --------------------------------------------------------

void TCommandMessageListener::OnMessage(const qor::core::TPreLoadObjectMessage& message)
{
    Guarded("wait notice", [&] {
        // At most one wait text per cNoticeInterval, named after the object about to load. Wait
        // and refresh notices keep separate stamps, so one kind never suppresses the other.
        if (Throttle(m_lastWaitNotice))
            qctrl::TNoticeBroadcaster::BroadcastMessage(
                qctrl::TWaitMessage{gFormat(CStringU("Loading '%s'..."), message.GetName())});
    });
}

void TCommandMessageListener::OnMessage(const qor::core::TPostLoadObjectMessage&)
{
    Guarded("refresh notice", [&] {
        if (Throttle(m_lastRefreshNotice))
            qctrl::TNoticeBroadcaster::BroadcastMessage(qctrl::TRefreshMessage{});
    });
}

// ---- selection --------------------------------------------------------------

void TCommandMessageListener::OnMessage(const TReportControlSelectionChangedMsg& message)
{
    Guarded("selection changed", [&] {
        const TObjectList& objects = message.GetObjects();
        // The states ask whether some object is a version-control object:
        // the first that is answers, and a large selection is not converted.
        const TVersionControlTarget* vc = m_windows.Find<TVersionControlTarget>();
        bool anyVcs = false;
        for (auto it = objects.begin(); it != objects.end() && !anyVcs; ++it) {
            qvcs::TToolSpecificVcsObjects one;
            // Without version control the object is added unconverted, so IsEmpty decides on the
            // object as it is.
            if (vc != nullptr)
                one = vc->ToVcsObjects({*it});
            else
                one.Add(*it);
            anyVcs = !one.IsEmpty();
        }
        // All six commands get the same state, in the array's order; an empty selection disables
        // all of them.
        for (unsigned id : cVcsSelectionStates)
            m_host.SetCommandState(id, anyVcs);
        // The message carries the current table's selection: it is not read again.
        const TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
        // Open needs a tabs view and a selection that the current tab can open.
        const bool canOpen = tabs != nullptr && gCanOpenSelection(tabs->GetCurrentTab(), objects);
        m_host.SetCommandState(cmd::cOpen, canOpen);
        // An empty selection clears the button's icon; otherwise the icon is the one found for the
        // first object alone.
        m_host.UpdateOpenButton(objects.empty() ? QIcon() : gFindOpenIcon(objects.front()));
    });
}

} // namespace qor::gui
