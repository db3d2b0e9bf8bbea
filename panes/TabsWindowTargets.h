#pragma once
// The three tables of a tabs view as targets of the `window` commands.

#include "command/WindowTargets.h"

#include <array>
#include <functional>
#include <memory>

namespace qor::gui {

class TTabsView;

/// @brief Registers the Libraries, Cells and Views tables of a tabs view
/// with TWindowTargets while it lives (and unregisters them when it goes).
class TTabsWindowTargets {
public:
    /// @param showFiles the frame's Show Files switch (check state and tables)
    TTabsWindowTargets(TTabsView& view, std::function<void(bool)> showFiles);
    ~TTabsWindowTargets();
    TTabsWindowTargets(const TTabsWindowTargets&) = delete;
    TTabsWindowTargets& operator=(const TTabsWindowTargets&) = delete;

private:
    std::array<std::unique_ptr<TWindowTableTarget>, 3> m_tables;
};

} // namespace qor::gui
