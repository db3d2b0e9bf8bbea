#pragma once
/// @file MultiChoice.h
/// @brief A field for choosing several names out of a known set: an edit
/// field with the chosen names separated by "; " and a "..." button that
/// opens a check list of all names with a search field.

#include "foundation/CStringU.h"
#include "foundation/Dialog.h"

#include <QWidget>

#include <map>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace qor::gui {

/// @brief Names with their chosen state, in CStringU order.
using TChoiceMap = std::map<CStringU, bool>;

/// @brief Joins names with "; ".
CStringU gJoinChoices(const std::vector<CStringU>& names);

/// @brief Reads an edit text against the known names: every name is first
/// unchosen, then each token (split at ';' and ' ') that is a known name is
/// chosen. Unknown tokens are skipped and returned, in text order.
std::vector<CStringU> gParseChoices(const CStringU& text, TChoiceMap& names);

/// @brief The edit field (child 1223) and the browse button (child 1224).
class TMultiChoiceControl : public QWidget {
public:
    explicit TMultiChoiceControl(QWidget* parent = nullptr);

    /// @brief Replaces the names, each with the given state; when chosen the
    /// field shows them joined by "; ", else the field keeps its text.
    void SetChoices(const std::vector<CStringU>& names, bool chosen);
    /// @brief The chosen names in CStringU order.
    std::vector<CStringU> GetCheckedNames() const;
    /// @brief Sets the field's text only when it is empty.
    void SetTextIfEmpty(const CStringU& text);
    void SetText(const CStringU& text);
    CStringU GetText() const;
    const TChoiceMap& GetChoices() const { return m_names; }

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_button; }

    /// @brief Opens the choice dialog; OK writes the chosen names into the field.
    void OnBrowse();

private:
    void OnEditUpdate();

    QLineEdit* m_edit;
    QToolButton* m_button;
    TChoiceMap m_names;
};

/// @brief A choice field with its id, wide enough to show a few names.
TMultiChoiceControl* gMakeChoice(QWidget* parent, int id);

/// @brief The "Select" dialog (271): search field 1225 and check list 1226
/// whose first item "(Select All)" checks or unchecks every shown name.
class TMultiChoiceDlg : public TResizeDialog {
public:
    TMultiChoiceDlg(const TChoiceMap& names, QWidget* parent);

    /// @brief Every name with its state; after OK the states chosen in the list.
    const TChoiceMap& GetAllNames() const { return m_all; }
    QLineEdit* SearchField() const { return m_search; }
    QListWidget* List() const { return m_list; }

    void accept() override;

private:
    void Refill();
    void ReadBackStates();
    void OnItemChanged(QListWidgetItem* item);
    void OnSearchChanged();
    void UpdateRootState();

    QLineEdit* m_search;
    QListWidget* m_list;
    TChoiceMap m_all;
    bool m_filling = false;
};

} // namespace qor::gui
