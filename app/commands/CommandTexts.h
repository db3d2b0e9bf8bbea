#pragma once
/// @file CommandTexts.h
/// @brief The texts and icons of the window's command ids, the rows of its
/// command table.

#include "panes/CommandTable.h"

#include <vector>

namespace qor::gui {

/// @brief The texts of every command id of the window, in id order of their rows.
const std::vector<TCommandText>& gCommandTexts();

} // namespace qor::gui
