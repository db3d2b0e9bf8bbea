// The main frame's settings in the profile, section "Settings": the window
// rectangle, the look, Show Files, the current tab and the pane layout
// "NormalLayout".
#include "app/frame/MainFrame.h"

#include "app/commands/CommandIds.h"
#include "app/frame/LookTables.h"
#include "foundation/Profile.h"
#include "panes/TabsView.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace qor::gui {

namespace {

const QString cSection = QStringLiteral("Settings");
constexpr int cIconSize = 32; // keeps a restored window reachable on a smaller screen

} // namespace

void TMainFrame::LoadSettings()
{
    const int look = m_profile.GetSectionInt(cSection, QStringLiteral("ApplicationLook"), 0);
    if (look != 0 && static_cast<unsigned>(look) != m_look)
        OnApplicationLook(static_cast<unsigned>(look)); // ignored unless it is a known look
    SetShowFiles(m_profile.GetSectionInt(cSection, QStringLiteral("ShowFiles"), 0) != 0);
    if (m_tabsView)
        m_tabsView->LoadLayout(m_profile);
    RestoreWindowRectangle();
    const int tab = m_profile.GetSectionInt(cSection, QStringLiteral("ActiveTab"), -1);
    if (m_tabsView && gIsTableTab(tab)) // anything else leaves the Libraries tab
        m_tabsView->SetCurrentTab(static_cast<TTableTab>(tab));
}

// The rectangle is stored relative to the work area; it is applied only when
// all four values are present, moved back onto the screen when needed.
void TMainFrame::RestoreWindowRectangle()
{
    int values[4];
    const char* names[4] = {"MainWindowTop", "MainWindowLeft", "MainWindowBottom", "MainWindowRight"};
    for (int i = 0; i < 4; ++i) {
        values[i] = m_profile.GetSectionInt(cSection, QString::fromLatin1(names[i]), -1);
        if (values[i] == -1)
            return;
    }
    const int top = values[0], left = values[1], bottom = values[2], right = values[3];
    if (right <= left || bottom <= top)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect whole = screen->geometry();
    const int newLeft = std::min(whole.width() - cIconSize, left + area.x());
    const int newTop = std::min(whole.height() - cIconSize, top + area.y());
    const int newRight = right + (newLeft - (left + area.x()));
    const int newBottom = bottom + (newTop - (top + area.y()));
    setGeometry(QRect(QPoint(newLeft, newTop), QPoint(newRight - 1, newBottom - 1)));
}

void TMainFrame::SaveSettings()
{
    const QRect rect = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    QRect area;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    m_profile.WriteSectionInt(cSection, QStringLiteral("MainWindowTop"), rect.top() - area.y());
    m_profile.WriteSectionInt(cSection, QStringLiteral("MainWindowLeft"), rect.left() - area.x());
    m_profile.WriteSectionInt(cSection, QStringLiteral("MainWindowBottom"), rect.bottom() + 1 - area.y());
    m_profile.WriteSectionInt(cSection, QStringLiteral("MainWindowRight"), rect.right() + 1 - area.x());
    if (m_tabsView)
        m_profile.WriteSectionInt(cSection, QStringLiteral("ActiveTab"), m_tabsView->GetCurrentTab());
    m_profile.WriteSectionInt(cSection, QStringLiteral("ApplicationLook"), static_cast<int>(m_look));
    m_profile.WriteSectionInt(cSection, QStringLiteral("ShowFiles"), GetCommandState(cmd::cShowFiles) ? 1 : 0);
    m_profile.WriteSectionBinary(cSection, QStringLiteral("NormalLayout"), saveState());
    if (m_tabsView)
        m_tabsView->SaveLayout(m_profile);
    m_profile.Flush();
}

} // namespace qor::gui
