#include "panes/GuiContext.h"

#include <tcl.h>

#include <utility>

namespace qor::gui {

TGuiContext::TGuiContext(TCommandRunner runner, qor::core::TCore& model, TSelectionSource selection)
    : m_runner(std::move(runner)), m_model(&model), m_selection(std::move(selection))
{}

int TGuiContext::Run(const CStringU& command, TResultDisplay mode) const
{
    return m_runner ? m_runner(command, mode) : TCL_ERROR;
}

void TGuiContext::RunAll(const std::vector<CStringU>& commands) const
{
    for (const CStringU& command : commands)
        Run(command, eResultLogged);
}

TTableSelection TGuiContext::Selection() const { return m_selection ? m_selection() : TTableSelection{}; }

} // namespace qor::gui
