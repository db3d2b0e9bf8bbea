#pragma once
/// @file NewObjectDialogs.h
/// @brief The dialogs that create a library (259), a cell (256) and a view
/// (258). They only collect input: after OK the caller runs CommandTexts().

#include "dialogs/DialogHelpers.h"
#include "foundation/Dialog.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::gui {

class TBrowseEdit;

/// @brief The entry of a view-type word in the view-type table (exact,
/// case-sensitive), or -1.
int gFindViewType(const CStringU& word);

class TNewLibraryDlg : public TDialog {
public:
    explicit TNewLibraryDlg(const TGuiContext& context, QWidget* parent = nullptr);
    void UpdateOkButton();
    /// @brief "library new ..." of the fields.
    std::vector<CStringU> CommandTexts() const;
    QPushButton* OkButton() const { return m_ok; }

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    void OnTechnology(int choice);

    QLineEdit* m_name;
    TBrowseEdit* m_path;
    QButtonGroup* m_choice;
    QLabel* m_techLabel;
    QComboBox* m_techLibrary;
    QCheckBox* m_manage;
    QPushButton* m_ok;
};

class TNewCellDlg : public TDialog {
public:
    explicit TNewCellDlg(const TGuiContext& context, QWidget* parent = nullptr);
    void UpdateOkButton();
    /// @brief "cell new ..." of the fields.
    std::vector<CStringU> CommandTexts() const;
    QPushButton* OkButton() const { return m_ok; }

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    QComboBox* m_library;
    QLineEdit* m_cell;
    QCheckBox* m_manage;
    QPushButton* m_ok;
};

class TNewCellViewDlg : public TDialog {
public:
    explicit TNewCellViewDlg(const TGuiContext& context, QWidget* parent = nullptr);
    void UpdateOkButton();
    void OnLibraryChanged();
    /// @brief The user settled on a view type: an empty view name takes it.
    void OnViewTypeChanged();
    /// @brief "cell new ..." first when the cell does not exist, then "view new ...".
    std::vector<CStringU> CommandTexts() const;
    QPushButton* OkButton() const { return m_ok; }

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    struct TFields {
        CStringU library, cell, view, type;
    };
    TFields ReadFields() const;

    TLibraryMap m_libraries;
    QComboBox* m_library;
    QComboBox* m_cell;
    QComboBox* m_type;
    QLineEdit* m_view;
    QCheckBox* m_manage;
    QPushButton* m_ok;
};

} // namespace qor::gui
