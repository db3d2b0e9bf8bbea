/*
 * Builds the backstage Open page. Two checkable tab buttons switch a stacked widget between the
 * recent-files list and the Computer sub-page, which puts a Browse button above the recent-folders
 * list. Theme and translation changes arrive at the Open page and are passed down to each
 * sub-page, because the recent lists rebuild their own rows. Browse and both lists run their
 * commands through the shared backstage context.
 */
#include "app/backstage/BackstagePageOpen.h"

#include "app/backstage/BackstagePageRecent.h"
#include "app/backstage/LibDefsOpenDialog.h"
#include "platform/ctrl/Translate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Makes a tab look like a left-aligned flat strip whose checked state is shown by the palette's
// midlight background; being checkable is what lets OnSwitchPage mark the current tab.
QPushButton* gTabButton(unsigned id, const char* caption, QWidget* parent)
{
    auto* button = gTranslatable(new QPushButton(parent), caption);
    gNamed(button, id);
    button->setCheckable(true);
    button->setFlat(true);
    button->setMinimumSize(180, 40);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 12px; }"
                                         "QPushButton:checked { background: palette(midlight); }"));
    return button;
}

} // namespace

TBackstagePageComputer::TBackstagePageComputer(const TBackstageContext& context, QWidget* parent)
    : TBackstagePage(cId, parent), m_context(context)
{
    m_browse = gTranslatable(new QPushButton(this), "__$$Translatable$$_Browse...");
    gNamed(m_browse, cBrowseId);
    m_browse->setMinimumSize(130, 40);
    // The folders list gets stretch 1 below the Browse button, so it takes all the height the
    // button leaves.
    m_folders = new TBackstagePageRecentFolders(context, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_browse, 0, Qt::AlignLeft);
    layout->addWidget(m_folders, 1);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

// An empty folder lets the open dialog choose its own starting place; its result is not used here,
// so the backstage stays as it is whatever the dialog returns.
void TBackstagePageComputer::OnBrowse() { gBrowseLibDefsFile(QString(), this, m_context.run); }

void TBackstagePageComputer::SetTheme(unsigned theme)
{
    TBackstagePage::SetTheme(theme);
    m_folders->SetTheme(theme);
}

TBackstagePageOpenLibDefs::TBackstagePageOpenLibDefs(const TBackstageContext& context, QWidget* parent)
    : TBackstagePageWithCaption(cId, cCaptionId, cSeparatorId, "__$$Translatable$$_Open library definition file",
                                parent)
{
    // Both tab buttons and the stack live in the caption page's body, laid out as tabs, a vertical
    // line, then the stack with stretch 1.
    m_recentTab = gTabButton(cRecentTabId, "__$$Translatable$$_Recent", GetBody());
    m_computerTab = gTabButton(cComputerTabId, "__$$Translatable$$_Computer", GetBody());
    auto* line = new QFrame(GetBody());
    gNamed(line, cLineId);
    line->setFrameShape(QFrame::VLine);

    m_stack = new QStackedWidget(GetBody());
    gNamed(m_stack, cSubPagesId);
    m_files = new TBackstagePageRecentFiles(context, m_stack);
    m_computer = new TBackstagePageComputer(context, m_stack);
    m_stack->addWidget(m_files);
    m_stack->addWidget(m_computer);
    m_stack->setCurrentWidget(m_files); // Recent shows first; no tab is current yet

    auto* tabs = new QVBoxLayout;
    tabs->addWidget(m_recentTab);
    tabs->addWidget(m_computerTab);
    tabs->addStretch(1);
    auto* layout = new QHBoxLayout(GetBody());
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(tabs);
    layout->addWidget(line);
    layout->addWidget(m_stack, 1);

    connect(m_recentTab, &QPushButton::clicked, this, [this] { OnSwitchPage(cRecentTabId); });
    connect(m_computerTab, &QPushButton::clicked, this, [this] { OnSwitchPage(cComputerTabId); });
    // Setting the check directly, not through OnSwitchPage, leaves m_current at 0, so
    // GetCurrentTab reports no switch yet.
    m_recentTab->setChecked(true);
}

void TBackstagePageOpenLibDefs::OnSwitchPage(unsigned tabId)
{
    // An id that is neither tab yields no button, and the call then does nothing.
    QPushButton* button = tabId == cRecentTabId ? m_recentTab : tabId == cComputerTabId ? m_computerTab : nullptr;
    // Qt unchecks a checkable button on a second click, so the current tab is checked again
    // instead of switching anything.
    if (button == nullptr || tabId == m_current) {
        if (button != nullptr)
            button->setChecked(true); // a second click keeps it pressed
        return;
    }
    // Exactly one tab stays checked after a switch, e.g. clicking Computer unchecks Recent.
    m_recentTab->setChecked(button == m_recentTab);
    m_computerTab->setChecked(button == m_computerTab);
    m_current = tabId;
    // Only two tabs exist, so any id that reaches here and is not Recent shows the Computer
    // sub-page.
    m_stack->setCurrentWidget(tabId == cRecentTabId ? static_cast<QWidget*>(m_files) : m_computer);
}

void TBackstagePageOpenLibDefs::SetTheme(unsigned theme)
{
    // The caption base gets the theme first, then each sub-page, so the recent lists regrey their
    // missing rows.
    TBackstagePageWithCaption::SetTheme(theme);
    m_files->SetTheme(theme);
    m_computer->SetTheme(theme);
}

// The recent lists build their rows from translated words too.
void TBackstagePageOpenLibDefs::Retranslate()
{
    TBackstagePageWithCaption::Retranslate();
    m_files->Retranslate();
    // The Computer sub-page's folder list is retranslated through its getter, since that list
    // builds its rows from translated words.
    m_computer->GetRecentFolders()->Retranslate();
}

} // namespace qor::gui
