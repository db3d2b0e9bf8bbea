// How the docking panes and the tables share the window as it changes size:
// the panes give way first, down to their least size, and get back what
// their toolbars and titles need as soon as the window has room for it.
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"

#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace qor::gui {

namespace {

// One side of the tables: the pane shown there and what it needs.
struct TSide {
    TDockingPane* pane;
    int current;
    int needed;
    int least;
};

// New sizes of the sides for the room they may take beside the tables:
// what each needs when the room allows it (a side wider than its need by the
// user's choice keeps it while there is room), shares in proportion to the
// needs otherwise, never below what a side can shrink to.
std::vector<int> gShareRoom(const std::vector<TSide>& sides, int room)
{
    std::vector<int> sizes;
    int needed = 0, wanted = 0;
    for (const TSide& side : sides) {
        needed += side.needed;
        wanted += std::max(side.current, side.needed);
    }
    for (const TSide& side : sides) {
        int size;
        if (wanted <= room)
            size = std::max(side.current, side.needed);
        else if (needed <= room)
            size = side.needed +
                   (std::max(side.current, side.needed) - side.needed) * (room - needed) / std::max(1, wanted - needed);
        else
            size = side.needed * std::max(room, 0) / std::max(1, needed);
        sizes.push_back(std::max(size, side.least));
    }
    return sizes;
}

bool gIsDockedAndShown(const TDockingPane* pane) { return pane != nullptr && pane->isVisible() && !pane->isFloating(); }

} // namespace

int TMainFrame::NeededPaneWidth(const TDockingPane& pane) const
{
    // Tabbed panes show their titles side by side; a title bar also holds
    // its buttons.
    int content = 0, titles = 0;
    std::vector<const TDockingPane*> group{&pane};
    for (QDockWidget* other : tabifiedDockWidgets(const_cast<TDockingPane*>(&pane)))
        if (auto* docking = dynamic_cast<TDockingPane*>(other))
            group.push_back(docking);
    for (const TDockingPane* member : group) {
        if (member->widget() != nullptr)
            content = std::max(content, member->widget()->sizeHint().width());
        titles += member->fontMetrics().horizontalAdvance(member->windowTitle()) + 48;
    }
    return std::max(content, titles);
}

int TMainFrame::NeededCommandLineHeight() const
{
    const auto found = m_panes.find(cPaneCommandLine);
    if (found == m_panes.end() || found->second->widget() == nullptr)
        return 0;
    // Eight lines of the log over the input field.
    return found->second->fontMetrics().lineSpacing() * 8 + found->second->widget()->minimumSizeHint().height();
}

void TMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_created)
        FitPanesToWindow();
}

void TMainFrame::FitPanesToWindow()
{
    QWidget* tables = centralWidget();
    if (tables == nullptr)
        return;
    std::vector<TSide> sides;
    int total = tables->width();
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea})
        for (const auto& [id, pane] : m_panes)
            if (dockWidgetArea(pane) == area && gIsDockedAndShown(pane)) {
                sides.push_back({pane, pane->width(), NeededPaneWidth(*pane), pane->minimumSizeHint().width()});
                total += pane->width();
                break; // the pane shown in front stands for its tabs
            }
    // A side never claims more than the share the first start gives it (a
    // fifth left, a quarter right): on a small window the tables keep theirs.
    for (TSide& side : sides)
        side.needed =
            std::min(side.needed, dockWidgetArea(side.pane) == Qt::LeftDockWidgetArea ? total / 5 : total / 4);
    const std::vector<int> widths = gShareRoom(sides, total - cTablesMinimumWidth);
    QList<QDockWidget*> docks;
    QList<int> sizes;
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (widths[i] != sides[i].current) {
            docks.push_back(sides[i].pane);
            sizes.push_back(widths[i]);
        }
    if (!docks.isEmpty())
        resizeDocks(docks, sizes, Qt::Horizontal);

    TDockingPane* commandLine = FindPane(cPaneCommandLine);
    if (gIsDockedAndShown(commandLine) && dockWidgetArea(commandLine) == Qt::BottomDockWidgetArea) {
        const TSide side{commandLine, commandLine->height(), NeededCommandLineHeight(),
                         commandLine->minimumSizeHint().height()};
        const int height = gShareRoom({side}, tables->height() + side.current - cTablesMinimumHeight).front();
        if (height != side.current)
            resizeDocks({commandLine}, {height}, Qt::Vertical);
    }
}

} // namespace qor::gui
