#pragma once
// The Available Libraries, Categories and Properties panes as targets of the
// `window` commands: activate, select and dump.

#include "command/WindowTargets.h"

#include <memory>

namespace qor::gui {

class TLibrariesWnd;
class TCategoriesWnd;
class TPropertiesWnd;

/// @brief Registers the three panes with TWindowTargets while it lives.
class TPaneWindowTargets {
public:
    TPaneWindowTargets(TLibrariesWnd& libraries, TCategoriesWnd& categories, TPropertiesWnd& properties);
    ~TPaneWindowTargets();
    TPaneWindowTargets(const TPaneWindowTargets&) = delete;
    TPaneWindowTargets& operator=(const TPaneWindowTargets&) = delete;

private:
    std::unique_ptr<TWindowPaneTarget> m_libraries, m_categories, m_properties;
};

/// @brief The dump texts of the panes (no line feed after the last line;
/// nothing when the pane shows nothing).
std::optional<CStringU> gDumpAvailableLibraries(const TLibrariesWnd& pane);
std::optional<CStringU> gDumpCategories(const TCategoriesWnd& pane);
std::optional<CStringU> gDumpProperties(const TPropertiesWnd& pane);

} // namespace qor::gui
