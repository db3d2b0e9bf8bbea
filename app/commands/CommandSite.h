#pragma once
/// @file CommandSite.h
/// @brief What the window's command handlers need of the window, and no
/// more: the context their texts run in (command road, model, selection), the
/// command table their rows go into, the window's command states and the
/// window their dialogs open over. The main frame makes it.

#include "panes/GuiContext.h"

#include <functional>

class QWidget;

namespace qor::gui {

class TCommandTable;

struct TCommandSite {
    TGuiContext context;
    TCommandTable& table;
    std::function<bool(unsigned id)> commandState; ///< the window's command-state map
    QWidget& window;                               ///< parent of the dialogs
};

} // namespace qor::gui
