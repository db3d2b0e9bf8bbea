#include "panes/GuiContext.h"

#include <tcl.h>

#include <utility>

namespace qor::gui {

namespace {

// Selection passes alive, and the number of the outermost (the window's
// thread is the only one that asks for a selection).
int g_passDepth = 0;
unsigned g_pass = 0;

} // namespace

TSelectionPass::TSelectionPass()
{
    if (g_passDepth++ == 0 && ++g_pass == 0)
        g_pass = 1; // 0 marks an answer of no pass
}

TSelectionPass::~TSelectionPass() { --g_passDepth; }

TGuiContext::TGuiContext(TCommandRunner runner, qor::core::TCore& model, TSelectionSource selection,
                         TSelectionStamp stamp)
    : m_runner(std::move(runner)), m_model(&model), m_stamp(std::move(stamp))
{
    if (selection) {
        m_selection = std::make_shared<TSelectionMemo>();
        m_selection->source = std::move(selection);
    }
}

int TGuiContext::Run(const CStringU& command, TResultDisplay mode) const
{
    return m_runner ? m_runner(command, mode) : TCL_ERROR;
}

void TGuiContext::RunAll(const std::vector<CStringU>& commands) const
{
    for (const CStringU& command : commands)
        Run(command, eResultLogged);
}

TTableSelection TGuiContext::Selection() const
{
    if (!m_selection)
        return {};
    if (g_passDepth == 0)
        return m_selection->Read();
    if (m_selection->pass != g_pass) {
        m_selection->answer = m_selection->Read();
        m_selection->pass = g_pass;
    }
    return m_selection->answer;
}

} // namespace qor::gui
