#pragma once
/// @file DeleteRenameDialogs.h
/// @brief The delete dialog (263) and the rename dialogs of a library (264),
/// one cell or view (1220) and several cells or views (266). OK runs the
/// commands through the command road, then closes.

#include "dialogs/DialogHelpers.h"
#include "foundation/Dialog.h"

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace qor::gui {

class TMultiChoiceControl;

using TObjectVector = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

class TDeleteDlg : public TDialog {
public:
    TDeleteDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent = nullptr);
    /// @brief The texts OK would run now.
    std::vector<CStringU> CommandTexts() const;
    const std::vector<CStringU>& GetRunTexts() const { return m_ran; }
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void UpdateStates();

    TGuiContext m_context;
    const TObjectVector m_objects; // its own: the caller's list may change while the dialog is open
    QCheckBox* m_hierarchy;
    QCheckBox* m_withInstances;
    QCheckBox* m_preserve;
    QLabel* m_inLabel;
    TMultiChoiceControl* m_inLibraries;
    QLabel* m_skipLabel;
    TMultiChoiceControl* m_skip;
    std::vector<CStringU> m_ran;
};

/// @brief The delete dialog of each tab; they differ in nothing but their kind.
class TDeleteLibraryDlg : public TDeleteDlg {
public:
    using TDeleteDlg::TDeleteDlg;
};
class TDeleteCellsDlg : public TDeleteDlg {
public:
    using TDeleteDlg::TDeleteDlg;
};
class TDeleteCellViewsDlg : public TDeleteDlg {
public:
    using TDeleteDlg::TDeleteDlg;
};

/// @brief Shared by every rename: the in-libraries list (all libraries,
/// checked, enabled with Update instances), overwrite where it applies, and
/// running the texts on OK.
class TRenameDlgBase : public TResizeDialog {
public:
    TRenameDlgBase(const TGuiContext& context, unsigned templateId, bool resizable, QWidget* parent);
    std::vector<CStringU> virtual CommandTexts() const = 0;
    virtual void UpdateOkButton() = 0;
    const std::vector<CStringU>& GetRunTexts() const { return m_ran; }
    QPushButton* OkButton() const { return m_ok; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    /// @brief The options below the dialog's own rows; overwriteText null:
    /// no overwrite box.
    void BuildOptions(QVBoxLayout& column, const char* overwriteText);
    void OnUpdateInstances();

    TGuiContext m_context;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_update;
    QLabel* m_inLabel;
    TMultiChoiceControl* m_inLibraries;
    QPushButton* m_ok = nullptr;
    bool m_resizable;
    std::vector<CStringU> m_ran;
};

class TRenameLibraryDlg : public TRenameDlgBase {
public:
    TRenameLibraryDlg(const TGuiContext& context, std::shared_ptr<qor::core::TBaseObject> library,
                      QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;

protected:
    bool OnInitDialog() override;

private:
    std::shared_ptr<qor::core::TBaseObject> m_library;
    QLineEdit* m_name;
};

/// @brief One cell (TRenameCellDlg) or one view (TRenameCellViewDlg).
class TRenameSingleDlg : public TRenameDlgBase {
public:
    TRenameSingleDlg(const TGuiContext& context, std::shared_ptr<qor::core::TBaseObject> object,
                     QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;

protected:
    bool OnInitDialog() override;

private:
    std::shared_ptr<qor::core::TBaseObject> m_object;
    QLineEdit* m_name;
};

class TRenameCellDlg : public TRenameSingleDlg {
public:
    using TRenameSingleDlg::TRenameSingleDlg;
};
class TRenameCellViewDlg : public TRenameSingleDlg {
public:
    using TRenameSingleDlg::TRenameSingleDlg;
};

/// @brief Several cells (TRenameCellsDlg) or views (TRenameCellViewsDlg): a
/// grid of new names made from a suffix, editable by hand.
class TRenameMultiDlg : public TRenameDlgBase {
public:
    TRenameMultiDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;
    /// @brief The suffix goes onto the selected rows, or onto every row when
    /// none is selected.
    void OnApplyOnSelection();
    QTableWidget* Grid() const { return m_grid; }

protected:
    bool OnInitDialog() override;

private:
    void BuildGrid();
    bool IsCellKind() const;

    const TObjectVector m_objects; // its own: the caller's list may change while the dialog is open
    QLineEdit* m_suffix;
    QTableWidget* m_grid;
};

class TRenameCellsDlg : public TRenameMultiDlg {
public:
    using TRenameMultiDlg::TRenameMultiDlg;
};
class TRenameCellViewsDlg : public TRenameMultiDlg {
public:
    using TRenameMultiDlg::TRenameMultiDlg;
};

} // namespace qor::gui
