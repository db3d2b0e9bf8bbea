#pragma once
/// @file Ribbon.h
/// @brief The window's ribbon: the kit's ribbon bar filled from the ribbon
/// layout and the command table, the File button that opens the backstage,
/// and the style and variant combos of the looks.
///
/// Combo rule: choosing a style shows that style's variant combo with no
/// variant chosen and changes nothing, except Windows 7 Scenic, which has no
/// variants and is applied at once; choosing a variant applies its look. A
/// look applied any other way (start-up, saved setting, a look command) is
/// shown by the combos: its style chosen, its variant combo shown and its
/// variant chosen.

#include <QObject>

#include <functional>

class QComboBox;
class QMenu;

namespace kit {
class TRibbonBar;
}

namespace qor::gui {

class TCommandTable;

class TRibbon : public QObject {
public:
    /// @brief Builds the bar (parented to parentWidget) from the layout; the
    /// controls show the table's actions. applyLook is called with the look id
    /// chosen in the combos; openBackstage when File is clicked.
    TRibbon(TCommandTable& commands, QWidget* parentWidget, std::function<void(unsigned)> applyLook,
            std::function<void()> openBackstage);

    kit::TRibbonBar* GetBar() const { return m_bar; }
    QComboBox* GetStyleCombo() const { return m_styleCombo; }
    /// @brief The variant combo of a family (0..3), or null.
    QComboBox* GetSubstyleCombo(int family) const;
    /// @brief The variant combo shown now; null before the first look.
    QComboBox* GetVisibleSubstyleCombo() const { return m_visibleSubstyle; }

    /// @brief Shows the variant combo of the style combo's selection with no
    /// variant chosen (nothing when there is no selection or it is shown).
    void ShowSubstyleCombo();
    /// @brief The ribbon's part of a look change; fromCombos: the user chose it
    /// in the combos, which then stay as the user left them.
    void ApplyLook(unsigned look, bool fromCombos);
    /// @brief Whether the variant combos can be used: not for Windows 7 Scenic.
    bool IsSubstyleEnabled() const;

private:
    void OnStyleChosen(int family);
    void OnVariantChosen(QComboBox* combo, int index);

    TCommandTable& m_commands;
    kit::TRibbonBar* m_bar = nullptr;
    QComboBox* m_styleCombo = nullptr;
    QComboBox* m_substyleCombos[4] = {nullptr, nullptr, nullptr, nullptr};
    QComboBox* m_visibleSubstyle = nullptr;
    std::function<void(unsigned)> m_applyLook;
    bool m_syncing = false;
};

} // namespace qor::gui
