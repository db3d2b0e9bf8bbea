#pragma once
/// @file MainFrame.h
/// @brief The application's main window: status bar, the central tabs, the
/// four docking panes, the command-state map, the look, the window settings in
/// the profile, and the hand-back of every message the log receives.

#include "app/frame/FileSystemChange.h"
#include "command/WindowRegistry.h"
#include "foundation/CStringU.h"
#include "panes/GuiContext.h"
#include "platform/log/LogViewer.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QTabWidget;
class TProfile;

namespace qlog {
class TLog;
}

namespace qor::gui {

class TAppStateMachine;
class TBackstage;
class TCommandInput;
class TCommandMessageListener;
class TCommandTable;
class TDockingPane;
class TFrameHost;
class TFrameListenerHost;
class TTabsView;
class TRibbon;

class TMainFrame : public QMainWindow, public qlog::TLogViewer {
public:
    /// @brief Constructs the frame object without its contents: look 32913,
    /// command states 207, 209, 210 on and the others off.
    /// @param host evaluates actions and runs commands; must outlive the frame
    /// @param profile where the settings live; must outlive the frame
    /// @param log shown by the Command Line pane; may be null
    TMainFrame(TFrameHost& host, TProfile& profile, qlog::TLog* log);
    ~TMainFrame() override;

    /// @brief Builds status bar, central tabs and the four panes (each named by
    /// its id), restores the pane layout "NormalLayout", fills the panes,
    /// applies look 32913 and then the stored settings.
    /// @return false when a part could not be made (the frame is unusable).
    bool Create();

    /// @brief The first-start placement on a screen's work area: most of it,
    /// centred; the side panes a fifth and a quarter of its width, the
    /// Command Line a quarter of its height.
    void PlaceForFirstStart(const QRect& area);

    /// @brief The tables keep at least this width and height while panes
    /// beside or under them can still give way.
    static constexpr int cTablesMinimumWidth = 420;
    static constexpr int cTablesMinimumHeight = 160;
    /// @brief The width a side pane needs for its whole toolbar and title (tabbed
    /// panes: all their titles side by side); the height the Command Line
    /// needs for a few lines of the log and its input.
    int NeededPaneWidth(const TDockingPane& pane) const;
    int NeededCommandLineHeight() const;

    /// @brief Stores the window rectangle, look, Show Files and the pane layout
    /// in the profile. Runs once; later calls do nothing.
    void Destroy();

    /// @brief Log hand-back: an action is evaluated at once; a warning or error
    /// opens a closed Command Line pane; then the pane is redrawn.
    void OnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId) override;

    /// @brief Applies a look (32905..32916); any other id is ignored.
    /// fromCombos: chosen in the ribbon's combos, which then stay as they are;
    /// otherwise the combos show the look.
    void OnApplicationLook(unsigned look, bool fromCombos = false);
    unsigned GetLook() const { return m_look; }
    /// @brief True while the dark look (32914) is applied.
    bool OnQueryDarkLook() const;

    /// @brief Switches Show Files (command state 1049).
    void SetShowFiles(bool show);

    /// @brief Empties every view of the open design.
    void ResetViews();

    /// @brief A pane notification; code 3 (closed by the user) clears the
    /// command state of pane 207, 209 or 210. Everything else is ignored.
    void OnDockingPaneNotify(unsigned paneId, int code);

    /// @brief A change in the watched folder of the library definition
    /// file. Only a modification (eFileModified) of the loaded file itself, whose time
    /// text differs from the last one seen, offers to reload it; OK reloads with
    /// "libdefs open -path".
    void OnFileSystemChange(const CStringU& path, EFileSystemChange kind);

    /// @brief Who opens the library definition files dropped on the window
    /// (local files only, in the order of the drop).
    void SetFileDropHandler(std::function<void(const QStringList&)> handler) { m_dropHandler = std::move(handler); }

    /// @brief The command state of id; false for an id the map does not hold.
    bool GetCommandState(unsigned id) const;
    /// @brief Sets a command state of the fixed set; other ids are ignored.
    void SetCommandState(unsigned id, bool on);

    /// @brief The ribbon; null before Create.
    TRibbon* GetRibbon() const { return m_ribbon; }
    /// @brief The window's command table (ribbon, menus, enable rules).
    TCommandTable& GetCommandTable() const { return *m_commands; }
    /// @brief Where the window parts register what the listener and the
    /// `window` commands ask of them (see command/WindowRegistry.h).
    TWindowRegistry& GetWindows() { return m_windows; }
    /// @brief The application state machine the listener feeds; may be null.
    TAppStateMachine* GetStateMachine() const { return m_stateMachine; }
    void SetStateMachine(TAppStateMachine* machine) { m_stateMachine = machine; }
    TFrameHost& GetHost() const { return m_host; }
    /// @brief What the frame hands to its panes, dialogs and command handlers:
    /// the host's command road, the model, and the current table's selection.
    const TGuiContext& GetContext() const { return m_context; }
    qlog::TLog* GetLog() const { return m_log; }
    /// @brief A command ended: the model, and with it what the selection
    /// holds, may have changed; the commands' states follow when the loop
    /// next waits.
    void OnCommandEnded();
    /// @brief Tcl's events ran (a timer, a channel handler): only what the
    /// model announced meanwhile counts as a change; a script that changed
    /// nothing costs the rules nothing.
    void OnTclEventsServed();

    /// @brief The pane with the id, or null.
    TDockingPane* FindPane(unsigned paneId) const;
    /// @brief The Command Line view; null when the pane is missing.
    TCommandInput* GetCommandInput() const { return m_commandInput; }
    /// @brief The tab control of the central tabs view.
    QTabWidget* GetTabs() const;
    /// @brief The central tabs view with the three object tables.
    TTabsView* GetTabsView() const { return m_tabsView; }

    /// @brief Modification-time text of the loaded library definition file as
    /// last seen by the program.
    const CStringU& GetLibDefsTime() const { return m_libDefsTime; }
    void SetLibDefsTime(const CStringU& time) { m_libDefsTime = time; }
    /// @brief The command message listener the frame owns.
    TCommandMessageListener* GetListener() const { return m_listener; }

    /// @brief Shows a status prompt in the status bar's message pane: the
    /// prompt translated, or the idle prompt "Ready" when it is empty.
    void OnSetMessageString(const QString& prompt);

    /// @brief Opens (true) or closes the backstage view of the File button; it
    /// covers the whole window.
    void ShowBackstage(bool show);
    bool IsBackstageShown() const;
    /// @brief The backstage and its pages; null before Create.
    TBackstage* GetBackstage() const { return m_backstage.get(); }

    /// @brief Name of the primary version control of the open file.
    const CStringU& GetPrimaryVcName() const { return m_primaryVcName; }
    void SetPrimaryVcName(const CStringU& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// A narrower window takes width from the panes first; a wider one gives
    /// them back what they need, up to their first-start share (FitPanesToWindow).
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Status tips of the widgets reach the status bar through OnSetMessageString.
    bool event(QEvent* event) override;

private:
    void CreateCommandMessageListener();
    bool CreateRibbon();
    void RegisterLookCommands();
    bool CreateStatusBar();
    bool CreateDockingPanes();
    void CreateBackstage();
    void FillPanes();
    void LoadSettings();
    void RestoreWindowRectangle();
    void SaveSettings();
    /// Also when the window first shows: pane sizes stored while a small
    /// window squeezed them are no choice of the user's.
    void FitPanesToWindow();
    void UpdateStatusIndicators();
    /// While a command runs the status bar says which, so nobody takes the
    /// window for idle.
    void ShowRunningCommand(std::uint64_t actionId);
    TTableSelection CurrentSelection() const;
    /// The selection, the current table or its rows changed.
    void OnSelectionChanged();

    TFrameHost& m_host;
    TProfile& m_profile;
    qlog::TLog* m_log;
    unsigned m_look;
    std::unique_ptr<TCommandTable> m_commands;
    TRibbon* m_ribbon = nullptr; ///< a child of the frame
    TWindowRegistry m_windows;
    TWindowRegistry::TRegistration m_versionControl; ///< the service, for the listener
    TWindowRegistry::TRegistration m_editPage;       ///< the backstage's Edit page, for the listener
    TAppStateMachine* m_stateMachine = nullptr;
    std::unique_ptr<TFrameListenerHost> m_listenerHost;
    TCommandMessageListener* m_listener = nullptr; ///< owned
    bool m_backstageShown = false;
    bool m_lookApplied = false;
    std::map<unsigned, bool> m_commandStates;
    std::map<unsigned, TDockingPane*> m_panes;
    TCommandInput* m_commandInput = nullptr;
    TTabsView* m_tabsView = nullptr;
    std::map<unsigned, QLabel*> m_indicators;
    CStringU m_primaryVcName;
    CStringU m_libDefsTime;
    std::function<void(const QStringList&)> m_dropHandler;
    bool m_fileChangeShown = false; ///< a reload offer is on screen
    int m_runningActions = 0;       ///< actions being evaluated (nested)
    std::unique_ptr<TBackstage> m_backstage;
    bool m_created = false;
    bool m_destroyed = false;
    std::uint64_t m_selectionStamp = 1;    ///< see TSelectionStamp
    std::uint64_t m_broadcastsAtStamp = 0; ///< the model's broadcasts when the stamp last moved
    TGuiContext m_context;                 ///< after the members its selection reads
};

} // namespace qor::gui
