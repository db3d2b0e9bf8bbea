#pragma once
/// @file ConflictResolutionDlg.h
/// @brief The conflict resolution dialog (1254): a tree of clashing
/// destinations with their sources, where the user chooses for each row what
/// happens (Resolution) and may type new names. OK stays disabled while any
/// row clashes or names a taken object. Only the Resolution and the new-name
/// cells can be edited, each also by keyboard.

#include "dialogs/ConflictCommands.h"
#include "dialogs/ConflictRules.h"
#include "foundation/Dialog.h"

#include <memory>

class QLabel;
class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

namespace qor::core {
class TInstancesAction;
}

namespace qor::gui {

class TConflictReportView;

class TConflictResolutionDlg : public TResizeDialog {
public:
    /// @param conflicts the clashes the command met
    /// @param action the conflicted action (its type and information decide
    ///        the words and the texts); may be null (a rename then)
    TConflictResolutionDlg(const qor::core::TNameConflicts& conflicts,
                           std::shared_ptr<qor::core::TInstancesAction> action, TNameFreeCheck nameFree,
                           QWidget* parent = nullptr);

    const TConflictRules& Rules() const { return m_rules; }
    /// @brief As the user would: choose a word in a row's Resolution list.
    void ChooseResolution(int rowId, const CStringU& word);
    /// @brief As the user would: type new names into a row's Cell (and View).
    void TypeNames(int rowId, const CStringU& cell, const CStringU& view = CStringU());
    /// @brief Back to the starting resolutions.
    void OnResetAll();

    /// @brief After OK: the decisions and the texts; empty after Cancel.
    const TConflictDecisions& GetDecisions() const { return m_decisions; }
    const std::vector<CStringU>& GetDestinationCommands() const { return m_texts.destinationCommands; }
    const std::vector<CStringU>& GetSourceCommands() const { return m_texts.sourceCommands; }

    /// @brief The report (control 1256) and its columns.
    enum EColumn : int { eName = 0, eInfo = 1, eResolution = 2, eLibrary = 3, eCell = 4, eView = 5 };
    TConflictReportView* Report() const { return m_report; }
    QPushButton* OkButton() const { return m_ok; }
    /// @brief The report cell of a row in a column.
    QModelIndex IndexOf(int rowId, int column) const;

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void BuildItems();
    void Refresh();
    void OnItemChanged(QStandardItem* item);
    QStandardItem* Item(int rowId, int column) const;

    qor::core::TNameConflicts m_conflicts;
    std::shared_ptr<qor::core::TInstancesAction> m_action;
    TConflictRules m_rules;
    QStandardItemModel* m_model;
    TConflictReportView* m_report;
    QLabel* m_count;
    QPushButton* m_ok;
    std::vector<QStandardItem*> m_rowItems; ///< column 0 of each row, by row id
    bool m_refreshing = false;
    TConflictDecisions m_decisions;
    TConflictCommandTexts m_texts;
};

} // namespace qor::gui
