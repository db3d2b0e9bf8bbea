/*
 * Builds the ribbon as a File button and tab bar above a stacked widget with one page per tab.
 * AddTab adds a page and a tab together, so tab index and page index stay equal. AddGroup packs
 * groups into a page's row and records them per page in m_groups. FitGroups uses those records to
 * expand every group of the current page, then collapse from the right until the row fits; it runs
 * on every resize and tab change.
 */
#include "platform/kit/RibbonBar.h"

#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

TRibbonBar::TRibbonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RibbonBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_fileButton = new QToolButton(this);
    m_fileButton->setObjectName(QStringLiteral("RibbonFileButton"));
    m_fileButton->setToolButtonStyle(Qt::ToolButtonTextOnly); // the File button shows its caption only
    m_fileButton->setAutoRaise(false);
    connect(m_fileButton, &QToolButton::clicked, this, [this] {
        if (m_fileHandler)
            m_fileHandler();
    });
    top->addWidget(m_fileButton);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    top->addWidget(m_tabs);
    top->addStretch(1);
    layout->addLayout(top);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("RibbonPages"));
    // The groups' widths never hold the window wide: groups collapse instead.
    m_pages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_pages);
    // Tab and page indices match because AddTab appends one of each together.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        FitGroups();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TRibbonBar::SetFileCaption(const QString& caption) { m_fileButton->setText(caption); }

QWidget* TRibbonBar::AddTab(unsigned id, const QString& caption)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QString::number(id));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // The trailing stretch keeps groups packed to the left; AddGroup inserts before it.
    row->addStretch(1);
    m_pages->addWidget(page);
    const int index = m_tabs->addTab(caption);
    m_tabs->setTabData(index, id);
    return page;
}

TRibbonGroup* TRibbonBar::AddGroup(QWidget* tabPage, unsigned id, const QString& caption)
{
    auto* group = new TRibbonGroup(id, caption, tabPage);
    m_groups[tabPage].append(group);
    // The page must come from AddTab, whose layout is a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(tabPage->layout());
    // Groups go before the stretch; a thin line separates neighbours.
    const int at = row->count() - 1;
    // Example: the first group sees count 1, so at is 0 and it goes before the stretch. The second
    // sees count 2, so the line goes at 1, the group at 2 and the stretch moves to 3.
    if (at > 0) {
        auto* line = new QFrame(tabPage);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->insertWidget(at, line);
        row->insertWidget(at + 1, group);
    } else {
        row->insertWidget(at, group);
    }
    return group;
}

void TRibbonBar::FitGroups()
{
    QWidget* page = m_pages->currentWidget();
    // A re-entrant call from the resize that collapsing causes returns here.
    if (page == nullptr || m_fitting)
        return;
    // Showing and hiding groups resizes the ribbon again: one pass decides.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    const auto it = m_groups.find(page);
    if (it == m_groups.end())
        return;
    const QList<TRibbonGroup*>& groups = it->second;
    QLayout* row = page->layout();
    const auto needed = [row] {
        // Invalidated so the minimum width reflects the groups just collapsed.
        row->invalidate();
        return row->minimumSize().width();
    };
    // Starting fully expanded lets a wider ribbon open groups again.
    for (TRibbonGroup* group : groups)
        group->SetCollapsed(false);
    const int available = m_pages->width();
    // Collapses from the rightmost group until the row fits or every group is collapsed.
    for (auto group = groups.rbegin(); group != groups.rend() && needed() > available; ++group)
        (*group)->SetCollapsed(true);
}

void TRibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitGroups();
}

int TRibbonBar::GetTabCount() const { return m_tabs->count(); }

unsigned TRibbonBar::GetTabId(int index) const { return m_tabs->tabData(index).toUInt(); }

QString TRibbonBar::GetTabCaption(int index) const { return m_tabs->tabText(index); }

QList<TRibbonGroup*> TRibbonBar::GetGroups(int index) const
{
    const auto it = m_groups.find(m_pages->widget(index));
    // An out-of-range index gives a null page, which is not in the map, so the list is empty.
    return it == m_groups.end() ? QList<TRibbonGroup*>() : it->second;
}

int TRibbonBar::GetCurrentTab() const { return m_tabs->currentIndex(); }

void TRibbonBar::SetCurrentTab(int index) { m_tabs->setCurrentIndex(index); }

TRibbonGroup* TRibbonBar::FindGroup(unsigned id) const
{
    // Pages are visited in pointer order, so with one id on two tabs the one found does not follow
    // tab order.
    for (const auto& [page, groups] : m_groups)
        for (TRibbonGroup* group : groups)
            if (group->GetId() == id)
                return group;
    return nullptr;
}

} // namespace kit
