#pragma once
/// @file RibbonLayout.h
/// @brief What the ribbon holds, as data: tabs, their groups and the
/// controls of each group in order, by command id. The ribbon is built from
/// this table and the command table; tests read it back from the widgets.

#include <vector>

namespace qor::gui {

enum class TRibbonControlKind { eLargeButton, eLargePopup, eCheckBox, eComboBox };

struct TRibbonControlEntry {
    unsigned id;
    TRibbonControlKind kind;
    std::vector<unsigned> menu = {}; ///< popup items, in order
    int width = 0;                   ///< combo boxes: width in pixels
};

struct TRibbonGroupEntry {
    unsigned id;
    const char* caption;
    std::vector<TRibbonControlEntry> controls;
};

struct TRibbonTabEntry {
    unsigned id;
    const char* caption;
    std::vector<TRibbonGroupEntry> groups;
};

/// @brief Home, Version Control and View, in this order.
const std::vector<TRibbonTabEntry>& gRibbonLayout();

/// @brief Style combo items (index = look family) and each family's variants
/// with their look ids.
struct TLookVariant {
    const char* caption;
    unsigned look;
};
const std::vector<const char*>& gLookFamilyNames();
const std::vector<TLookVariant>& gLookVariants(int family);

} // namespace qor::gui
