#pragma once
/// @file EditPageTarget.h
/// @brief What the command message listener asks of the backstage's Edit
/// page; the frame registers the page in its window registry.

#include <memory>

namespace qor::core {
class TLibDefs;
}

namespace qor::gui {

/// @brief The Edit page of the backstage.
class TEditPageTarget {
public:
    virtual ~TEditPageTarget() = default;
    /// @brief The file the page edits; null empties the page.
    virtual void SetLibDefs(const std::shared_ptr<qor::core::TLibDefs>& libDefs) = 0;
};

} // namespace qor::gui
