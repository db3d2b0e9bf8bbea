/*
 * Sets up the Command Line pane's log view with a flat look, and redraws it once whenever the look
 * crosses the dark-look border.
 */
#include "app/frame/CommandInput.h"

#include "app/frame/LookTables.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QTextBrowser>

namespace qor::gui {

TCommandInput::TCommandInput(qlog::TLog* log, QWidget* parent)
    : qlog::TLogView(log, parent), m_log(log), m_currentLook(cDefaultLook)
{
    setObjectName(QStringLiteral("TCommandInput"));
    GetDisplay()->setFrameShape(QFrame::NoFrame);
    GetDisplay()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GetDisplay()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TCommandInput::OnThemeChanged(unsigned look)
{
    // Compares only dark against not dark, so a switch between two non-dark looks returns here and
    // m_currentLook keeps its old value.
    if ((m_currentLook == cDarkLook) == (look == cDarkLook))
        return;
    if (m_log != nullptr)
        m_log->Add(qlog::TLogMessage(CStringU(), CStringU(), 1, qlog::eLogAction, CStringU(), 0, false));
    m_currentLook = look;
}

} // namespace qor::gui
