// The command message listener with a recording host and recording window
// parts: which calls each reaction makes, in order; the notice throttle on
// an injected clock; the selection's command states; missing parts.
#include "AppTestSupport.h"

#include "app/backstage/EditPageTarget.h"
#include "app/commands/ServiceTargets.h"
#include "app/frame/AppStateEvents.h"
#include "app/frame/CommandMessageListener.h"
#include "app/frame/ListenerHost.h"
#include "command/TclQuoting.h"
#include "command/WindowRegistry.h"
#include "foundation/Paths.h"
#include "panes/PaneTargets.h"
#include "platform/cmd/DeferredWork.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Notices.h"

#include <QIcon>

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace qor::gui::test {
namespace {

using qor::core::TCore;
using TCalls = std::vector<std::string>;

// Returns the object's name bytes, or "null" for an empty pointer, so a call made with no object
// still records a line; "edit null" in the file-change test comes from this.
std::string gName(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName().GetBytes() : std::string("null");
}

// Every call of the listener on host and parts lands in one list.
struct TRecorder {
    // Entries stay in the order the listener made its calls across the host and every fake, and
    // the tests compare whole lists, so order is part of each expectation.
    TCalls calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// The current tab and the selected objects are public fields that a test sets before sending a
// selection message; GetSelectedObjects hands back the `selection` field.
class TFakeTabs : public TTabsViewTarget {
public:
    explicit TFakeTabs(TRecorder& r) : m_r(r) {}
    void AddObject(const std::shared_ptr<qor::core::TBaseObject>& o) override { m_r.Add("tabs add " + gName(o)); }
    void RemoveObject(const std::shared_ptr<qor::core::TBaseObject>& o) override { m_r.Add("tabs remove " + gName(o)); }
    void RefreshTables(const TLibraryList& l) override { m_r.Add("tabs refresh " + std::to_string(l.size())); }
    TTableTab GetCurrentTab() const override { return tab; }
    TSharedObjectList GetSelectedObjects() const override { return selection; }
    // Starts on the Libraries tab until a test moves it.
    TTableTab tab = eLibrariesTab;
    TObjectList selection;

private:
    TRecorder& m_r;
};

class TFakeLibraries : public TLibrariesPaneTarget {
public:
    explicit TFakeLibraries(TRecorder& r) : m_r(r) {}
    // Besides recording the count, the list is stored in `all`, so GetAllLibraries and
    // GetSelectedLibraries reflect it afterwards.
    void SetLibraries(const TLibraryList& l) override
    {
        m_r.Add("libraries set " + std::to_string(l.size()));
        all = l;
    }
    void AddLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& l) override
    {
        m_r.Add("libraries add " + gName(l));
    }
    void RemoveLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& l) override
    {
        m_r.Add("libraries remove " + gName(l));
    }
    void ReplaceLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& l) override
    {
        m_r.Add("libraries replace " + gName(l));
    }
    void Clear() override { m_r.Add("libraries clear"); }
    // With nothing in `selected`, every library counts as selected; the library-filter test relies
    // on this when it sends a created cell before choosing any library.
    TLibraryList GetSelectedLibraries() const override { return selected.empty() ? all : selected; }
    const TLibraryList& GetAllLibraries() const override { return all; }
    bool HasSelection() const override { return !selected.empty(); }
    TLibraryOrder GetSortOrder() const override { return eLibraryOrderDescending; }
    // The mode is recorded as its integer value, which is why the file-change test expects
    // "libraries sort 2".
    void SetSortOrder(TLibraryOrder mode) override { m_r.Add("libraries sort " + std::to_string(mode)); }
    TLibraryList all, selected;

private:
    TRecorder& m_r;
};

// Member additions and removals record only their kind, not the category or member names.
class TFakeCategories : public TCategoriesPaneTarget {
public:
    explicit TFakeCategories(TRecorder& r) : m_r(r) {}
    void OnObjectCreated(const std::shared_ptr<qor::core::TBaseObject>& o) override
    {
        m_r.Add("categories created " + gName(o));
    }
    void OnCategoryCreated(const std::shared_ptr<qor::core::TCategory>& c) override
    {
        m_r.Add("categories category " + gName(c));
    }
    void OnMemberAdded(const std::shared_ptr<qor::core::TCategory>& c,
                       const std::shared_ptr<qor::core::TBaseObject>& m) override
    {
        m_r.Add("categories member added");
    }
    void OnMemberRemoved(const std::shared_ptr<qor::core::TCategory>& c,
                         const std::shared_ptr<qor::core::TBaseObject>& m) override
    {
        m_r.Add("categories member removed");
    }
    void RemoveCategory(const std::shared_ptr<qor::core::TCategory>& c) override
    {
        m_r.Add("categories remove " + gName(c));
    }
    void OnObjectDestroyed(const std::shared_ptr<qor::core::TBaseObject>& o) override
    {
        m_r.Add("categories destroyed " + gName(o));
    }

private:
    TRecorder& m_r;
};

class TFakeProperties : public TPropertiesPaneTarget {
public:
    explicit TFakeProperties(TRecorder& r) : m_r(r) {}
    // Only the size of the list is recorded; "properties 1" means one refill with one object.
    void Refill(const TSharedObjectList& objects) override { m_r.Add("properties " + std::to_string(objects.size())); }

private:
    TRecorder& m_r;
};

class TFakeEditPage : public TEditPageTarget {
public:
    explicit TFakeEditPage(TRecorder& r) : m_r(r) {}
    void SetLibDefs(const std::shared_ptr<qor::core::TLibDefs>& l) override { m_r.Add("edit " + gName(l)); }

private:
    TRecorder& m_r;
};

class TFakeWatcher : public TDirectoryWatcherTarget {
public:
    explicit TFakeWatcher(TRecorder& r) : m_r(r) {}
    // Only the file name is recorded, so expectations such as "watch lib.defs" do not depend on
    // the fixture's folder.
    void WatchFolderOf(const CStringU& path) override { m_r.Add("watch " + gGetFileName(path).GetBytes()); }

private:
    TRecorder& m_r;
};

class TFakeVersionControl : public TVersionControlTarget {
public:
    explicit TFakeVersionControl(TRecorder& r) : m_r(r) {}
    // Whatever path is asked about, the name is "svn", which is where "primary svn" and "vc
    // primary svn" in the open test come from.
    CStringU GetVcsName(const CStringU&) const override { return CStringU("svn"); }
    void SetPrimaryVersionControl(const CStringU& n) override { m_r.Add("vc primary " + n.GetBytes()); }
    // Records the last path component only: the fixture's "d" folder gives "vc root d".
    void SetWorkAreaRoot(const CStringU& d) override { m_r.Add("vc root " + gGetFileName(d).GetBytes()); }
    qvcs::TToolSpecificVcsObjects ToVcsObjects(const TObjectList& objects) const override
    {
        qvcs::TToolSpecificVcsObjects result;
        // Each object is added in order; nothing is recorded for this conversion.
        for (const auto& o : objects)
            result.Add(o);
        return result;
    }

private:
    TRecorder& m_r;
};

class TFakeHost : public TListenerHost {
public:
    explicit TFakeHost(TRecorder& r) : m_r(r) {}
    // Names the event by trying each known type in turn with dynamic_cast; an event of any other
    // type is recorded as "event " with no name.
    void ProcessEvent(const boost::statechart::event_base& event) override
    {
        std::string text = "event ";
        if (const auto* load = dynamic_cast<const TLoadLibDefsEvent*>(&event))
            text += "Load " + gGetFileName(load->path).GetBytes();
        else if (const auto* create = dynamic_cast<const TNewLibDefsRequestedEvent*>(&event))
            text += "NewRequested " + create->path.GetBytes();
        else if (dynamic_cast<const TFinishedLoadLibDefsEvent*>(&event))
            text += "Finished";
        else if (dynamic_cast<const TNewLibDefsFailedEvent*>(&event))
            text += "NewFailed";
        else if (dynamic_cast<const TNewLibDefsReadyEvent*>(&event))
            text += "NewReady";
        m_r.Add(text);
    }
    void ResetViews() override { m_r.Add("reset"); }
    // Besides recording, the latest state per id is kept in `states`, which UpdateOpenButton reads
    // back.
    void SetCommandState(unsigned id, bool on) override
    {
        m_r.Add("state " + std::to_string(id) + (on ? " on" : " off"));
        states[id] = on;
    }
    void SetPrimaryVcName(const CStringU& name) override { m_r.Add("primary " + name.GetBytes()); }
    // Records only whether the time text is empty, so expectations do not depend on real file
    // times.
    void SetLibDefsTime(const CStringU& time) override { m_r.Add(time.IsEmpty() ? "time empty" : "time"); }
    CStringU GetFileTimeText(const CStringU&) const override { return CStringU("t1"); }
    // Records the command text and reports 0 without running anything.
    int ExecuteCommand(const CStringU& command, TResultDisplay) override
    {
        m_r.Add("run " + command.GetBytes());
        return 0;
    }
    void UpdateOpenButton(const QIcon& icon) override
    {
        // Records the last state stored for id 229 together with whether the icon is null, so
        // "open button off default" means state 229 was last set off and an empty icon was passed;
        // the text only matches if the listener sets that state before updating the button.
        m_r.Add(std::string("open button ") + (states[229] ? "on" : "off") + (icon.isNull() ? " default" : " icon"));
    }
    void LogError(const CStringU& text) override { m_r.Add("error " + text.GetBytes()); }
    std::map<unsigned, bool> states;

private:
    TRecorder& m_r;
};

class ListenerTest : public ::testing::Test {
protected:
    // Builds folder d holding library alpha with cell inv and its schematic view and an empty
    // beta, and writes lib.defs defining both; each test starts and ends with a fresh core
    // instance.
    void SetUp() override
    {
        TCore::ResetInstance();
        std::filesystem::create_directories(m_fixture.Path("d/alpha/inv/schematic"));
        std::filesystem::create_directories(m_fixture.Path("d/beta"));
        m_libDefs = m_fixture.WriteFile("d/lib.defs", "DEFINE alpha ./alpha\nDEFINE beta ./beta\n");
        // The clock lambda returns m_now, so a test moves time by assigning that field before
        // sending a message. No parts are registered yet, and the test without window parts shows
        // that only the host is called then.
        m_listener = std::make_unique<TCommandMessageListener>(m_host, m_windows, [this] { return m_now; });
    }
    void TearDown() override
    {
        // The listener is destroyed before the core instance is reset.
        m_listener.reset();
        TCore::ResetInstance();
    }
    // Each fake is registered under its own target interface; the handles stay in m_attached for
    // the rest of the test.
    void AttachAll()
    {
        m_attached.push_back(m_windows.Register<TTabsViewTarget>(m_tabs));
        m_attached.push_back(m_windows.Register<TLibrariesPaneTarget>(m_libraries));
        m_attached.push_back(m_windows.Register<TCategoriesPaneTarget>(m_categories));
        m_attached.push_back(m_windows.Register<TPropertiesPaneTarget>(m_properties));
        m_attached.push_back(m_windows.Register<TEditPageTarget>(m_edit));
        m_attached.push_back(m_windows.Register<TDirectoryWatcherTarget>(m_watcher));
        m_attached.push_back(m_windows.Register<TVersionControlTarget>(m_vc));
    }
    // Opens through the core directly, not through a command; tests call Take() afterwards to drop
    // whatever the open set off.
    void OpenModel() { ASSERT_TRUE(TCore::GetInstance().OpenLibDefs(CStringU(m_libDefs)).opened); }
    TCalls Take()
    {
        // The list is cleared after the move because a moved-from vector is valid but of
        // unspecified contents; the next Take then sees only calls made since.
        TCalls calls = std::move(m_r.calls);
        m_r.calls.clear();
        return calls;
    }
    template <class T>
    void Send(const T& message)
    {
        // Broadcasting reaches the listener at once, which is why tests call Take() right after
        // Send; only work the listener defers waits for gRunDeferredWork.
        qor::core::TMessageBroadcaster<T>::BroadcastMessage(message);
    }

    TAppFixture m_fixture;
    std::string m_libDefs;
    // Declared before the fakes, which keep a reference to it: members are built in declaration
    // order and destroyed in reverse, so the recorder outlives every fake.
    TRecorder m_r;
    TFakeHost m_host{m_r};
    TFakeTabs m_tabs{m_r};
    TFakeLibraries m_libraries{m_r};
    TFakeCategories m_categories{m_r};
    TFakeProperties m_properties{m_r};
    TFakeEditPage m_edit{m_r};
    TFakeWatcher m_watcher{m_r};
    TFakeVersionControl m_vc{m_r};
    // The clock starts at 10000, the time both notice clocks count from in the throttle test.
    std::int64_t m_now = 10000;
    // The registry comes after the fakes and before the registrations, so registrations are
    // destroyed before the registry and the fakes after both.
    TWindowRegistry m_windows;
    std::vector<TWindowRegistry::TRegistration> m_attached;
    std::unique_ptr<TCommandMessageListener> m_listener;
};

TEST_F(ListenerTest, OpeningClearsFillsAndMovesTheMachine)
{
    AttachAll();
    Send(qor::cmd::TBeginOpenLibDefsMsg(CStringU(m_libDefs)));
    // The views are reset before the state machine gets its Load event, which carries the file's
    // name.
    EXPECT_EQ(Take(), (TCalls{"reset", "event Load lib.defs"}));

    OpenModel();
    Take();
    Send(qor::cmd::TEndOpenLibDefsMsg(true, TCore::GetInstance().GetLibraries(true)));
    // Panes, edit page, host and watcher are all filled before the Finished event, which comes
    // last.
    EXPECT_EQ(Take(), (TCalls{"libraries set 2", "tabs refresh 2", "edit lib.defs", "primary svn", "time",
                              "watch lib.defs", "vc primary svn", "vc root d", "event Finished"}));
}

TEST_F(ListenerTest, AFailedOrEmptyOpenOnlyMovesTheMachine)
{
    AttachAll();
    Send(qor::cmd::TEndOpenLibDefsMsg(false, {}));
    // A failed open touches no pane, only moves the machine.
    EXPECT_EQ(Take(), (TCalls{"event Finished"}));
    // Success reported while no file is open: nothing is dereferenced.
    Send(qor::cmd::TEndOpenLibDefsMsg(true, {}));
    EXPECT_EQ(Take(), (TCalls{"event Finished"}));
}

TEST_F(ListenerTest, WithoutWindowPartsOnlyTheHostIsCalled)
{
    OpenModel();
    Take();
    Send(qor::cmd::TEndOpenLibDefsMsg(true, TCore::GetInstance().GetLibraries(true)));
    // With no version control part registered the host gets an empty primary name, hence "primary
    // " with nothing after it.
    EXPECT_EQ(Take(), (TCalls{"primary ", "time", "event Finished"}));
    Send(qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>(
        TCore::GetInstance().GetLibDefs(), nullptr, nullptr));
    // A change of the file's library list still updates the stored time when no pane is
    // registered.
    EXPECT_EQ(Take(), (TCalls{"time"}));
}

TEST_F(ListenerTest, CreatingOpensTheNewFileOnceThenReportsReady)
{
    AttachAll();
    // A file object that arrives without an announced creation is not opened.
    OpenModel();
    Take();
    Send(qor::core::TPostCreateMessage<qor::core::TLibDefs>(TCore::GetInstance().GetLibDefs()));
    // Without a preceding begin-create message, a created file object makes no call at all.
    EXPECT_TRUE(Take().empty());

    Send(qor::cmd::TBeginCreateLibDefsMsg(CStringU("/w/x"), CStringU("n.defs")));
    // The requested path joins folder and file name: "/w/x" and "n.defs" give "/w/x/n.defs".
    EXPECT_EQ(Take(), (TCalls{"event NewRequested /w/x/n.defs"}));
    EXPECT_TRUE(m_listener->IsCreating());
    Send(qor::core::TPostCreateMessage<qor::core::TLibDefs>(TCore::GetInstance().GetLibDefs()));
    // The created file is opened through a command with its path quoted by gTclSanitizeInputU;
    // here that is the fixture's lib.defs, the file object that was sent. NewReady follows it.
    EXPECT_EQ(Take(), (TCalls{"run libdefs open -path " + gTclSanitizeInputU(CStringU(m_libDefs)).GetBytes(),
                              "event NewReady"}));
    EXPECT_FALSE(m_listener->IsCreating());
    qor::cmd::gRunDeferredWork(); // the create command returns
    // Once creation has ended, running the deferred work adds no second report.
    EXPECT_TRUE(Take().empty());
}

TEST_F(ListenerTest, AFailedOrAbandonedCreateReportsFailureOnce)
{
    Send(qor::cmd::TBeginCreateLibDefsMsg(CStringU("/w"), CStringU("n.defs")));
    Send(qor::cmd::TCreateLibDefsFailedMsg());
    qor::cmd::gRunDeferredWork();
    // The deferred work after an explicit failure adds no second NewFailed.
    EXPECT_EQ(Take(), (TCalls{"event NewRequested /w/n.defs", "event NewFailed"}));

    // A create command that returns with neither its file nor a failure.
    Send(qor::cmd::TBeginCreateLibDefsMsg(CStringU("/w"), CStringU("m.defs")));
    qor::cmd::gRunDeferredWork();
    // With no file and no failure message, the deferred work alone reports the failure and ends
    // the creation.
    EXPECT_EQ(Take(), (TCalls{"event NewRequested /w/m.defs", "event NewFailed"}));
    EXPECT_FALSE(m_listener->IsCreating());
}

TEST_F(ListenerTest, NoticesAreThrottledEachOnItsOwnClock)
{
    TCalls notices;
    // Collects each wait notice's text and each refresh into `notices`, one entry per notice
    // received.
    struct TNotices : qctrl::TNoticeReceiver {
        TCalls* out;
        void OnWaitMessage(const qctrl::TWaitMessage& m) override { out->push_back("wait " + m.text.GetBytes()); }
        void OnRefreshMessage(const qctrl::TRefreshMessage&) override { out->push_back("refresh"); }
    } receiver;
    receiver.out = &notices;

    Send(qor::cmd::TBeginOpenLibDefsMsg(CStringU(m_libDefs))); // both clocks start at 10000
    struct TStep {
        std::int64_t at;
        bool wait;
        std::vector<std::string> expected;
    };
    // A notice passes only when strictly more than 500 ms have gone by since its own clock last
    // let one through: 10500 - 10000 = 500 is held back, 10501 passes and moves the wait clock to
    // 10501, so 11001 (500) is held and 11002 (501) passes. Refresh passes at 10600 and restarts
    // there, so 11100 is held and 11101 passes.
    const TStep steps[] = {
        {10500, true, {}},                        // 500 ms: too soon
        {10501, true, {"wait Loading 'a/b'..."}}, // 501 ms: passes, the wait clock restarts
        {10600, false, {"refresh"}},              // the refresh clock still counts from 10000
        {11001, true, {}},                        // 500 ms after the last wait notice
        {11002, true, {"wait Loading 'a/b'..."}},
        {11100, false, {}},
        {11101, false, {"refresh"}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.at);
        // Set before sending, since the listener reads the clock through the lambda when the
        // message arrives.
        m_now = step.at;
        notices.clear();
        // A pre-load message gives a wait notice, a post-load message a refresh.
        if (step.wait)
            Send(qor::core::TPreLoadObjectMessage(CStringU("a/b")));
        else
            Send(qor::core::TPostLoadObjectMessage(CStringU("a/b")));
        EXPECT_EQ(notices, step.expected);
    }
}

TEST_F(ListenerTest, SelectionSetsTheVersionControlAndOpenStates)
{
    AttachAll();
    OpenModel();
    const auto cell = TCore::GetInstance().FindCell(CStringU("alpha"), CStringU("inv"));
    const auto view = TCore::GetInstance().FindView(CStringU("alpha"), CStringU("inv"), CStringU("schematic"));
    ASSERT_TRUE(cell && view);
    Take();

    // Disabled until the frame's window is complete.
    Send(TReportControlSelectionChangedMsg(TObjectList{cell}));
    // Until EnableSelectionReaction is called, selection messages make no call.
    EXPECT_TRUE(Take().empty());
    m_listener->EnableSelectionReaction();

    struct TCase {
        TTableTab tab;
        TObjectList selection;
        bool open;
    };
    const TCase cases[] = {
        {eCellsTab, {cell}, false},     // only cells on the Cells tab
        {eViewsTab, {view}, true},      // a view on the Views tab
        {eLibrariesTab, {cell}, false}, // the Libraries tab never opens
        {eNoTable, {view}, false},      // no tab
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tab);
        m_tabs.tab = c.tab;
        m_tabs.selection = c.selection;
        Send(TReportControlSelectionChangedMsg(c.selection));
        const std::string open = c.open ? "on" : "off";
        const TCalls calls = Take();
        // Six states follow whether anything is selected, then state 229 follows the tab rule;
        // calls.back() stands in for the last entry so the list compares whatever it is, and the
        // next check tests its start.
        EXPECT_EQ(calls, (TCalls{"state 237 on", "state 238 on", "state 239 on", "state 240 on", "state 235 on",
                                 "state 236 on", "state 229 " + open, calls.back()}));
        // rfind with position 0 is a starts-with test, since the button's icon part may read
        // "icon" or "default".
        EXPECT_EQ(calls.back().rfind("open button " + open, 0), 0u) << calls.back();
    }

    m_tabs.selection.clear();
    Send(TReportControlSelectionChangedMsg());
    // An empty selection sets every state off and passes a null icon.
    EXPECT_EQ(Take(), (TCalls{"state 237 off", "state 238 off", "state 239 off", "state 240 off", "state 235 off",
                              "state 236 off", "state 229 off", "open button off default"}));
}

TEST_F(ListenerTest, ObjectsPassTheLibraryFilterOfTheLibrariesPane)
{
    AttachAll();
    OpenModel();
    const auto alpha = TCore::GetInstance().FindLibrary(CStringU("alpha"));
    const auto beta = TCore::GetInstance().FindLibrary(CStringU("beta"));
    const auto cell = TCore::GetInstance().FindCell(CStringU("alpha"), CStringU("inv"));
    m_libraries.all = {alpha, beta};
    Take();

    Send(qor::core::TPostCreateMessage<qor::core::TDmObject>(cell)); // nothing selected: all libraries count
    EXPECT_EQ(Take(), (TCalls{"tabs add inv", "categories created inv"}));
    m_libraries.selected = {beta};
    Send(qor::core::TPostCreateMessage<qor::core::TDmObject>(cell));
    // With only beta selected, a cell of alpha no longer reaches the tables, but the categories
    // pane still gets it.
    EXPECT_EQ(Take(), (TCalls{"categories created inv"}));
    // A library read again reaches the pane, whatever it lets through.
    Send(qor::core::TPostCreateMessage<qor::core::TDmObject>(alpha));
    EXPECT_EQ(Take(), (TCalls{"libraries replace alpha"}));

    Send(qor::core::TPreDestroyMessage<qor::core::TDmObject>(cell));
    // On destruction the categories pane hears of it before the tables.
    EXPECT_EQ(Take(), (TCalls{"categories destroyed inv", "tabs remove inv"}));
}

TEST_F(ListenerTest, ChangesOfTheFileUpdateThePanesAndItsTime)
{
    AttachAll();
    OpenModel();
    const auto libDefs = TCore::GetInstance().GetLibDefs();
    const auto alpha = TCore::GetInstance().FindLibrary(CStringU("alpha"));
    m_libraries.all = {alpha};
    Take();

    Send(qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>(libDefs, alpha, nullptr));
    // The edit page is set to null and then to the file again, and the pane's sort is applied
    // after the library is added.
    EXPECT_EQ(Take(), (TCalls{"time", "libraries add alpha", "libraries sort 2", "edit null", "edit lib.defs"}));

    Send(qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>(libDefs, alpha, nullptr));
    EXPECT_EQ(Take(), (TCalls{"libraries remove alpha"}));
    Send(qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>(libDefs, nullptr, nullptr));
    // "set 2" counts the libraries of the core's file, not the fake's one-entry `all`.
    EXPECT_EQ(Take(), (TCalls{"time", "libraries clear", "libraries set 2", "edit null", "edit lib.defs"}));

    // Another file's change updates the panes but not the stored time.
    std::filesystem::create_directories(m_fixture.Path("e"));
    const std::string otherPath = m_fixture.WriteFile("e/other.defs", "");
    TCore::ResetInstance();
    ASSERT_TRUE(TCore::GetInstance().OpenLibDefs(CStringU(otherPath)).opened);
    Take();
    Send(
        qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>(libDefs, alpha, nullptr));
    // The message names the old file object, yet the edit page is set to the file now open, and no
    // time is recorded.
    EXPECT_EQ(Take(), (TCalls{"edit null", "edit other.defs"}));

    // The open file going away clears the views; another file does not.
    Send(qor::core::TPreDestroyMessage<qor::core::TLibDefs>(libDefs));
    // Destruction of a file other than the open one changes nothing.
    EXPECT_TRUE(Take().empty());
    Send(qor::core::TPreDestroyMessage<qor::core::TLibDefs>(TCore::GetInstance().GetLibDefs()));
    EXPECT_EQ(Take(), (TCalls{"reset", "time empty"}));
}

TEST_F(ListenerTest, ModificationsRefillThePropertiesWithoutFiles)
{
    AttachAll();
    OpenModel();
    const auto cell = TCore::GetInstance().FindCell(CStringU("alpha"), CStringU("inv"));
    m_tabs.selection = {cell};
    Take();
    // A command that changes many objects refills the pane once, when it ends.
    Send(qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>(cell));
    Send(qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>(cell));
    Send(qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>(cell));
    // Three modifications within one run make no call until deferred work runs; then the pane is
    // refilled once with the tab's one selected object.
    EXPECT_TRUE(Take().empty());
    qor::cmd::gRunDeferredWork();
    EXPECT_EQ(Take(), (TCalls{"properties 1"}));
}

TEST_F(ListenerTest, AFailingPartIsLoggedAndTheMachineStillMoves)
{
    struct TThrowingTabs : TFakeTabs {
        using TFakeTabs::TFakeTabs;
        // Registered after AttachAll under the same target, so the open reaches a refresh that
        // throws.
        void RefreshTables(const TLibraryList&) override { throw std::runtime_error("table broke"); }
    } tabs(m_r);
    AttachAll();
    m_attached.push_back(m_windows.Register<TTabsViewTarget>(tabs));
    OpenModel();
    Take();
    Send(qor::cmd::TEndOpenLibDefsMsg(true, TCore::GetInstance().GetLibraries(true)));
    const TCalls calls = Take();
    // Guards the indexing below, which reads the second-to-last entry.
    ASSERT_GE(calls.size(), 3u);
    // The exception is logged with the "end of open: " prefix and its text, and the Finished event
    // is still sent afterwards.
    EXPECT_EQ(calls[calls.size() - 2], "error end of open: table broke");
    EXPECT_EQ(calls.back(), "event Finished");
}

} // namespace
} // namespace qor::gui::test
