#pragma once
/// @file ReplaceInstancesDlg.h
/// @brief The replace-instances dialog (268): pairs of masters picked with
/// six combo boxes (library, cell, view of source and replacement), removed,
/// loaded from and saved to a list file. After OK the caller builds the
/// commands from GetResult().

#include "dialogs/DialogHelpers.h"
#include "dialogs/ReplaceList.h"
#include "foundation/Dialog.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace qor::gui {

class TReplaceInstancesDlg : public TResizeDialog {
public:
    TReplaceInstancesDlg(const TGuiContext& context,
                         const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                         QWidget* parent = nullptr);

    /// @brief After OK: the pairs as objects, library pairs first.
    const std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>>&
    GetResult() const
    {
        return m_result;
    }
    const TReplacePairs& Pairs() const { return m_pairs; }

    void OnAdd();
    void OnRemove();
    /// @brief Asks for a file (through the modal service) and loads it; a
    /// failure is shown and keeps the pairs.
    void OnLoadList();
    /// @brief Asks for a file and saves the rows; asks before replacing a
    /// file; a failure is shown.
    void OnSaveList();

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void ReadCombos();
    void ResetCombos();
    void UpdateAddButton();
    void UpdateOkButton();
    void RefillGrid();
    void OnLibraryChanged(bool from);
    void OnCellChanged(bool from);
    void OnGridSelectionChanged();
    void ShowPairInCombos(const CStringU& text, bool from);

    TGuiContext m_context;
    std::vector<std::shared_ptr<qor::core::TBaseObject>> m_objects;
    TLibraryMap m_libraries;
    QComboBox* m_library[2];
    QComboBox* m_cell[2];
    QComboBox* m_view[2];
    CStringU m_libraryText[2], m_cellText[2], m_viewText[2];
    QTableWidget* m_grid;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_ok;
    TReplacePairs m_pairs;
    std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>> m_result;
    bool m_busy = false;
};

} // namespace qor::gui
