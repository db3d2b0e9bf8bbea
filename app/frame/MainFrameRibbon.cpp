// The main frame's ribbon and looks: the ribbon above everything, the look
// commands with their check marks, and the one place where a look is applied.
#include "app/frame/MainFrame.h"

#include "app/backstage/Backstage.h"
#include "app/commands/CommandIds.h"
#include "app/frame/CommandInput.h"
#include "app/frame/LookHook.h"
#include "app/frame/LookPalette.h"
#include "app/frame/LookTables.h"
#include "app/frame/Ribbon.h"
#include "panes/CommandTable.h"
#include "platform/core/TCore.h"
#include "platform/kit/RibbonBar.h"

#include "resources/ResourceInit.h"

#include <QApplication>

namespace qor::gui {

bool TMainFrame::CreateRibbon()
{
    gInitResources();
    m_ribbon = new TRibbon(
        *m_commands, this, [this](unsigned look) { OnApplicationLook(look, true); }, [this] { ShowBackstage(true); });
    setMenuWidget(m_ribbon->GetBar()); // the top of the window, never docked elsewhere
    RegisterLookCommands();
    // The Ordering popup runs nothing itself; its items need an open file.
    // (The New popup is the object commands'.)
    m_commands->SetHandler(
        cmd::cOrderLibraries, [] {},
        [this] {
            return TCommandUpdate{m_context.Model().IsLibDefsLoaded(), {}};
        });
    return true;
}

void TMainFrame::RegisterLookCommands()
{
    for (unsigned look = cmd::cLookFirstCommand; look <= cmd::cLookLastCommand; ++look)
        m_commands->SetHandler(
            look, [this, look] { OnApplicationLook(look); },
            [this, look] {
                return TCommandUpdate{true, m_look == look};
            });
}

void TMainFrame::OnApplicationLook(unsigned look, bool fromCombos)
{
    if (!gIsKnownLook(look))
        return; // a look without a row in the tables is never applied
    const bool darkChanged = gIsDarkLook(look) != gIsDarkLook(m_look) || !m_lookApplied;
    m_look = look;
    m_lookApplied = true;
    if (darkChanged) {
        gUseDarkIcons(gIsDarkLook(look));
        m_commands->RefreshIcons();
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setPalette(gLookPalette(look));
    setStyleSheet(gLookStyleSheet(look));
    if (m_ribbon != nullptr)
        m_ribbon->ApplyLook(look, fromCombos);
    gSetCurrentLook(look); // tables, grids and trees follow
    if (m_backstage != nullptr)
        if (const TLookThemeNumbers* numbers = gFindLookThemeNumbers(look))
            m_backstage->SetTheme(numbers->control);
    if (m_commandInput != nullptr) {
        m_commandInput->OnThemeChanged(look);
        m_commandInput->UpdateRightNow(); // the log again in the new look's colours
    }
    m_commands->UpdateNow(); // check marks of the look commands
    update();
}

} // namespace qor::gui
