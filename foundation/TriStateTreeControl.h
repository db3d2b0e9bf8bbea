#pragma once
// A flat check-box list: "(Select All)" first, then one item per value, each
// unchecked, checked, partly checked or unavailable. Items carry their value,
// so the owner never has to read a value back from a shown text.

#include "foundation/CStringU.h"

#include <QTreeView>

#include <map>
#include <memory>

namespace qor::gui {

class TTriStateModel;

class TTriStateTreeControl : public QTreeView {
public:
    /// @brief Check states, numbered as the state pictures.
    enum TState : int { eNoBox = 0, eUnchecked = 1, eChecked = 2, ePartial = 3, eUnavailable = 4 };

    explicit TTriStateTreeControl(QWidget* parent = nullptr);
    ~TTriStateTreeControl() override;

    /// @brief Texts of the first item and of the empty value (translated by
    /// the owner). Take effect at the next SetItems.
    void SetCaptions(const QString& selectAll, const QString& blank);

    /// @brief Replaces all items: "(Select All)", then "(Blank)" for an empty
    /// value, then the other values in map order; checked where true.
    /// "(Select All)" is checked when all are (or there is none), partly
    /// checked when some are, else unchecked.
    void SetItems(const std::map<CStringU, bool>& values);

    /// @brief Number of items, "(Select All)" included.
    int GetItemCount() const;
    /// @brief State of item i (0 is "(Select All)").
    int GetState(int i) const;
    /// @brief Value of item i (i >= 1); empty for "(Blank)".
    const CStringU& GetValue(int i) const;
    QString GetText(int i) const;
    /// @brief Sets a state directly (no recomputation).
    void SetState(int i, int state);

    /// @brief Moves item i to its next state (1->2, 2->1, 3->2; 0 and 4
    /// stay). @return false when nothing changed.
    bool ToggleState(int i);
    /// @brief A click on item i's box: toggles it; for "(Select All)" every
    /// available item follows it, for a value "(Select All)" is recomputed.
    void ClickBox(int i);
    /// @brief Recomputes "(Select All)" from the values.
    void UpdateRootState();

private:
    std::unique_ptr<TTriStateModel> m_model;
};

} // namespace qor::gui
