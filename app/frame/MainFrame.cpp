#include "app/frame/MainFrame.h"

#include "foundation/CStringUQt.h"

#include "panes/TabsView.h"

#include "app/backstage/Backstage.h"
#include "app/backstage/BackstagePageEdit.h"
#include "app/commands/CommandIds.h"
#include "app/commands/CommandSite.h"
#include "app/commands/CommandTexts.h"
#include "app/commands/ModelAccess.h"
#include "app/commands/ObjectCommands.h"
#include "app/commands/VcsFrameCommands.h"
#include "app/commands/VersionControlService.h"
#include "app/frame/CommandInput.h"
#include "app/frame/CommandMessageListener.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FileDrop.h"
#include "app/frame/FrameHost.h"
#include "app/frame/FrameIds.h"
#include "app/frame/FrameListenerHost.h"
#include "app/frame/LookPalette.h"
#include "app/frame/LookTables.h"
#include "app/frame/PaneWindows.h"
#include "app/frame/ViewTabCommands.h"
#include "app/frame/WindowPlacement.h"
#include "command/LibDefsCommandTexts.h"
#include "foundation/FileVersion.h"
#include "foundation/Format.h"
#include "foundation/Profile.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <algorithm>

namespace qor::gui {

namespace {

struct TPaneDescription {
    unsigned id;
    const char* caption;
    Qt::DockWidgetArea area;
    bool closable;
};

// 206 and 207 have no close button; 207 shares the place of 206 as a tab.
constexpr TPaneDescription cPanes[] = {
    {cPaneLibraries, "Available Libraries", Qt::LeftDockWidgetArea, false},
    {cPaneCategories, "Categories", Qt::LeftDockWidgetArea, false},
    {cPaneProperties, "Properties", Qt::RightDockWidgetArea, true},
    {cPaneCommandLine, "Command Line", Qt::BottomDockWidgetArea, true},
};

} // namespace

TMainFrame::TMainFrame(TFrameHost& host, TProfile& profile, qlog::TLog* log)
    : m_host(host), m_profile(profile), m_log(log), m_look(cDefaultLook),
      // The fixed set of command states: the panes shown, Show Files, and what
      // the selection allows.
      m_commandStates{{cPaneCategories, true},   {cPaneCommandLine, true}, {cPaneProperties, true},
                      {cmd::cShowFiles, false},  {cmd::cOpen, false},      {cmd::cRepoLock, false},
                      {cmd::cRepoUnlock, false}, {cmd::cManage, false},    {cmd::cUnmanage, false},
                      {cmd::cCommit, false},     {cmd::cDiscard, false}},
      m_context([this](const CStringU& command, TResultDisplay mode) { return m_host.ExecuteCommand(command, mode); },
                gModel(), [this] { return CurrentSelection(); }, [this] { return m_selectionStamp; })
{
    setObjectName(QStringLiteral("TMainFrame"));
    setWindowTitle(QStringLiteral("Cellarium ") + QLatin1String(gProgramVersionText()));
    m_commands = std::make_unique<TCommandTable>(gCommandTexts(), this);
    CreateCommandMessageListener();
}

// Deleting the listener unregisters its message types. The window goes out
// of sight first, while the members its focus and activation handlers use
// still exist.
TMainFrame::~TMainFrame()
{
    hide();
    delete m_listener;
    m_listener = nullptr;
}

TTableSelection TMainFrame::CurrentSelection() const
{
    const TTabsViewTarget* tabs = m_windows.Find<TTabsViewTarget>();
    if (tabs == nullptr)
        return {};
    return {tabs->GetCurrentTab(), tabs->GetSelectedObjects()};
}

void TMainFrame::OnSelectionChanged()
{
    ++m_selectionStamp;
    m_broadcastsAtStamp = qor::core::gGetBroadcastCount();
    if (m_commands)
        m_commands->Invalidate();
}

void TMainFrame::OnCommandEnded() { OnSelectionChanged(); }

void TMainFrame::OnTclEventsServed()
{
    if (qor::core::gGetBroadcastCount() != m_broadcastsAtStamp)
        OnSelectionChanged();
}

void TMainFrame::CreateCommandMessageListener()
{
    m_listenerHost = std::make_unique<TFrameListenerHost>(*this);
    m_listener = new TCommandMessageListener(*m_listenerHost, m_windows);
}

bool TMainFrame::Create()
{
    setAcceptDrops(true);
    if (m_created)
        return true;

    m_tabsView = new TTabsView(this);
    setCentralWidget(m_tabsView);
    m_tabsView->SetSelectionHandler([this](int, const TTabsView::TObjects&) {
        OnSelectionChanged();
        UpdateStatusIndicators();
    });
    m_tabsView->SetRowsChangedHandler([this] {
        OnSelectionChanged();
        UpdateStatusIndicators();
    });
    m_tabsView->Register(m_windows);
    new TViewTabCommands(*this, *m_tabsView);

    if (!CreateStatusBar() || !CreateRibbon() || !CreateDockingPanes())
        return false;
    CreateBackstage();

    const QByteArray layout = m_profile.GetSectionBinary(QStringLiteral("Settings"), QStringLiteral("NormalLayout"));
    FillPanes();
    // A first start has no stored rectangle: take most of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceForFirstStart(screen->availableGeometry());
    if (!layout.isEmpty())
        restoreState(layout); // an unreadable layout leaves the default arrangement
    for (unsigned id : {cPaneCommandLine, cPaneCategories, cPaneProperties})
        SetCommandState(id, m_panes.count(id) != 0 && !m_panes[id]->IsClosed());

    m_created = true;
    OnApplicationLook(cDefaultLook);
    LoadSettings();
    UpdateStatusIndicators();
    m_listener->EnableSelectionReaction();
    const TCommandSite site{m_context, *m_commands, [this](unsigned id) { return GetCommandState(id); }, *this};
    gAttachObjectCommands(site);
    m_versionControl = m_windows.Register<TVersionControlTarget>(gVersionControlService());
    gAttachVcsCommands(site);
    m_commands->StartIdleUpdates();
    return true;
}

void TMainFrame::PlaceForFirstStart(const QRect& area)
{
    const QRect rect = gFirstStartRect(area);
    setGeometry(rect);
    // The side panes get a fifth and a quarter of the width: on a small
    // screen the tables keep their share, and the panes' toolbars fold.
    resizeDocks({m_panes[cPaneLibraries], m_panes[cPaneProperties]}, {rect.width() / 5, rect.width() / 4},
                Qt::Horizontal);
    resizeDocks({m_panes[cPaneCommandLine]}, {rect.height() / 4}, Qt::Vertical);
}

bool TMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    OnSetMessageString(QString());
    for (unsigned id : {cIndicatorPrimaryVc, cIndicatorSpacer, cIndicatorSelection}) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::number(id));
        bar->addPermanentWidget(label);
        m_indicators[id] = label;
    }
    return true;
}

bool TMainFrame::CreateDockingPanes()
{
    setDockNestingEnabled(true);
    for (const TPaneDescription& description : cPanes) {
        auto* pane = new TDockingPane(description.id, qlang::gTranslate(description.caption), this,
                                      [this](unsigned id) { OnDockingPaneNotify(id, cPaneNotifyClosed); });
        QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
        if (description.closable)
            features |= QDockWidget::DockWidgetClosable;
        pane->setFeatures(features);
        addDockWidget(description.area, pane);
        m_panes[description.id] = pane;
    }
    tabifyDockWidget(m_panes[cPaneLibraries], m_panes[cPaneCategories]);
    m_panes[cPaneLibraries]->raise();
    return m_panes.size() == std::size(cPanes);
}

void TMainFrame::FillPanes()
{
    new TPaneWindows(*this); // panes 206, 207 and 210; a child of the frame
    m_commandInput = new TCommandInput(m_log, m_panes[cPaneCommandLine]);
    m_panes[cPaneCommandLine]->setWidget(m_commandInput);
    // The command line has the focus when the window first shows, so a
    // command can be typed at once.
    m_commandInput->setFocus(Qt::OtherFocusReason);
    m_panes[cPaneLibraries]->raise();
}

void TMainFrame::Destroy()
{
    if (m_destroyed || !m_created)
        return;
    m_destroyed = true;
    SaveSettings();
}

void TMainFrame::closeEvent(QCloseEvent* event)
{
    Destroy(); // the settings describe the window as it was, not as it closes
    QMainWindow::closeEvent(event);
}

bool TMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        OnSetMessageString(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainFrame::OnSetMessageString(const QString& prompt)
{
    // Leaving a widget sends an empty tip: the idle prompt comes back.
    statusBar()->showMessage(prompt.isEmpty() ? qlang::gTranslate("Ready") : qlang::gTranslate(prompt));
}

void TMainFrame::OnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId)
{
    const bool alarm = type == qlog::eLogWarning || type == qlog::eLogError;
    if (type == qlog::eLogAction) {
        // The command is on the screen before it runs, also one that prints
        // nothing for a long time, and a box it raises is seen under it.
        if (m_commandInput != nullptr)
            m_commandInput->UpdateRightNow();
        const bool outermost = m_runningActions == 0;
        if (outermost)
            ShowRunningCommand(actionId);
        ++m_runningActions;
        struct TEnd {
            TMainFrame& frame;
            bool outermost;
            ~TEnd()
            {
                --frame.m_runningActions;
                frame.OnCommandEnded();
                if (outermost)
                    frame.OnSetMessageString(QString());
            }
        } end{*this, outermost};
        m_host.RunLogAction(actionId);
    } else if (alarm) {
        TDockingPane* pane = FindPane(cPaneCommandLine);
        if (pane != nullptr && pane->IsClosed()) {
            pane->show();
            SetCommandState(cPaneCommandLine, true);
        }
    }
    // Every message is on the screen at once, also while a long script still
    // runs. A refresh's many records come as one batch: one repaint. The
    // repaint also paints what else waits to be painted; marking the whole
    // window for it would repaint every pane for every line.
    if (m_commandInput != nullptr)
        m_commandInput->UpdateRightNow();
    m_host.OnLogMessageAdded();
}

void TMainFrame::ShowRunningCommand(std::uint64_t actionId)
{
    if (m_log == nullptr)
        return;
    // The stored copy: what the log shows, URL passwords masked.
    const qlog::TLogMessage action = m_log->GetMessage(static_cast<std::size_t>(actionId - 1));
    if (action.GetType() != qlog::eLogAction || action.GetText().IsEmpty())
        return;
    QString text = gToQString(action.GetText());
    const qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd >= 0)
        text = text.left(lineEnd) + QChar(0x2026);
    const QStatusBar* bar = statusBar();
    text = bar->fontMetrics().elidedText(text, Qt::ElideRight, std::max(200, bar->width() / 2));
    statusBar()->showMessage(
        gToQString(gFormat(qlang::gTranslateU("__$$Translatable$$_Running: %s"), CStringU(text.toStdU16String()))));
    statusBar()->repaint();
}

void TMainFrame::CreateBackstage()
{
    TBackstageContext context;
    context.run = [this](const CStringU& command, TResultDisplay mode) { return m_context.Run(command, mode); };
    context.closeBackstage = [this] { ShowBackstage(false); };
    context.reapplyLook = [this] {
        OnApplicationLook(m_look);
        // A new language: the view's buttons are made again in it; the pages
        // stay, with their state, and show their texts in it.
        m_backstage->Retranslate();
        m_backstage->CreateView(this, [this] { close(); });
    };
    context.profile = &m_profile;
    m_backstage = std::make_unique<TBackstage>(std::move(context));
    m_backstage->CreateView(this, [this] { close(); });
    if (TEditPageTarget* page = m_backstage->GetEditPage())
        m_editPage = m_windows.Register<TEditPageTarget>(*page); // the listener refills it
}

void TMainFrame::ShowBackstage(bool show)
{
    m_backstageShown = show;
    if (m_backstage == nullptr)
        return;
    m_backstage->Show(show);
    if (!show)
        repaint(); // the work area shows again at once, also before a long open
}

bool TMainFrame::IsBackstageShown() const { return m_backstage != nullptr ? m_backstage->IsShown() : m_backstageShown; }

bool TMainFrame::OnQueryDarkLook() const { return m_look == cDarkLook; }

void TMainFrame::SetShowFiles(bool show)
{
    SetCommandState(cmd::cShowFiles, show);
    if (m_tabsView) {
        // The first listing reads every folder of the design, which takes a
        // while on a large one: the window says so, as an open does.
        std::unique_ptr<qctrl::TGuiBlocker> busy;
        if (show && isVisible() && m_tabsView->GetLibraryCount() > 0)
            busy = std::make_unique<qctrl::TGuiBlocker>(
                gFormat(qlang::gTranslateU("__$$Translatable$$_Listing the files of %u libraries..."),
                        static_cast<unsigned>(m_tabsView->GetLibraryCount())));
        m_tabsView->SetShowFiles(show);
    }
    UpdateStatusIndicators();
}

QTabWidget* TMainFrame::GetTabs() const { return m_tabsView ? m_tabsView->GetTabWidget() : nullptr; }

void TMainFrame::ResetViews()
{
    if (m_tabsView)
        m_tabsView->Reset();
    m_primaryVcName.Empty();
    UpdateStatusIndicators();
    repaint();
}

void TMainFrame::OnDockingPaneNotify(unsigned paneId, int code)
{
    if (code != cPaneNotifyClosed)
        return;
    if (paneId == cPaneCategories || paneId == cPaneCommandLine || paneId == cPaneProperties)
        SetCommandState(paneId, false);
}

void TMainFrame::OnFileSystemChange(const CStringU& path, EFileSystemChange kind)
{
    const CStringU loaded = m_host.GetLoadedLibDefsPath();
    if (loaded.IsEmpty() || kind != eFileModified || !(path == loaded))
        return;
    // A file gone for the moment (a writer replacing it) comes back with a
    // notice of its own (the watcher reports every write's end): that notice
    // is what is waited for, not a time on the clock.
    const CStringU time = m_host.GetFileTimeText(path);
    if (time.IsEmpty() || time.GetContent() == m_libDefsTime.GetContent() || m_fileChangeShown)
        return;
    // One offer at a time: notices that arrive while it is shown find the new
    // time already stored once it is answered.
    m_fileChangeShown = true;
    const CStringU question = qlang::gTranslateU(
        "__$$Translatable$$_Library definition file has been modified on the disk.\nPress OK to reload it.");
    const int answer = qctrl::gMessageBox(question, qctrl::MB_OK | qctrl::MB_ICONWARNING);
    m_fileChangeShown = false;
    if (answer != qctrl::IDOK)
        return;
    m_libDefsTime = time;
    m_context.Run(gBuildLibDefsOpenCommand(path), eResultLogged);
}

// Files are only ever copied in: the drop opens them and leaves them where they are.
static bool gAcceptFileDrop(QDropEvent* event, QStringList* files)
{
    const QStringList dropped = gDroppedLocalFiles(event->mimeData());
    const Qt::DropAction action = gFileDropAction(event->possibleActions());
    if (action == Qt::IgnoreAction || dropped.isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    if (files)
        *files = dropped;
    return true;
}

void TMainFrame::dragEnterEvent(QDragEnterEvent* event) { gAcceptFileDrop(event, nullptr); }

void TMainFrame::dragMoveEvent(QDragMoveEvent* event) { gAcceptFileDrop(event, nullptr); }

void TMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    if (gAcceptFileDrop(event, &files) && m_dropHandler)
        m_dropHandler(files);
}

bool TMainFrame::GetCommandState(unsigned id) const
{
    const auto it = m_commandStates.find(id);
    return it != m_commandStates.end() && it->second;
}

void TMainFrame::SetCommandState(unsigned id, bool on)
{
    const auto it = m_commandStates.find(id);
    if (it != m_commandStates.end() && it->second != on) { // the map holds a fixed set of ids
        it->second = on;
        if (m_commands)
            m_commands->Invalidate();
    }
}

TDockingPane* TMainFrame::FindPane(unsigned paneId) const
{
    const auto it = m_panes.find(paneId);
    return it == m_panes.end() ? nullptr : it->second;
}

void TMainFrame::SetPrimaryVcName(const CStringU& name)
{
    m_primaryVcName = name;
    UpdateStatusIndicators();
}

void TMainFrame::UpdateStatusIndicators()
{
    if (m_indicators.empty())
        return;
    const TTabsView::TCounts counts = m_tabsView ? m_tabsView->GetCounts() : TTabsView::TCounts();
    m_indicators[cIndicatorSelection]->setText(
        gToQString(gFormat(CStringU(qlang::gTranslateU("__$$Translatable$$_%u selected / %u visible / %u total")),
                           static_cast<unsigned>(counts.selected), static_cast<unsigned>(counts.visible),
                           static_cast<unsigned>(counts.total))));
    m_indicators[cIndicatorPrimaryVc]->setText(
        m_primaryVcName.IsEmpty() ? qlang::gTranslate("__$$Translatable$$_No VC")
                                  : gToQString(gFormat(qlang::gTranslateU("__$$Translatable$$_Primary VC: %s"),
                                                       gToUpperUtf8(m_primaryVcName))));
    m_indicators[cIndicatorSpacer]->setText(qlang::gTranslate("__$$Translatable$$_   "));
}

} // namespace qor::gui
