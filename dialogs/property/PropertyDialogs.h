#pragma once
/// @file PropertyDialogs.h
/// @brief The dialogs of the Properties pane: New Property (1218) with a
/// name, a type of the four editable ones and a value checked against the
/// type's pattern, and the new-name dialog (272) of Duplicate, Paste As and
/// Rename. They gather input only; the pane builds the command texts.

#include "foundation/Dialog.h"
#include "panes/properties/PropertyDialogsInterface.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::gui {

class TPropertyNewDlg : public TDialog {
public:
    TPropertyNewDlg(const CStringU& title, QWidget* parent = nullptr);
    const TPropertyNewResult& GetResult() const { return m_result; }
    /// @brief OK is enabled exactly when the whole name and the whole value
    /// match their patterns; a refused text stays typed and is marked.
    void UpdateOkButton();

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnTypeChanged();

    CStringU m_title;
    QLineEdit* m_name;
    QComboBox* m_type;
    QLineEdit* m_value;
    QCheckBox* m_overwrite;
    QLabel* m_problem;
    QPushButton* m_ok;
    TPropertyNewResult m_result;
};

class TPropertyNewNameDialog : public TDialog {
public:
    TPropertyNewNameDialog(const CStringU& name, TPropertyNameMode mode, QWidget* parent = nullptr);
    const TPropertyNameResult& GetResult() const { return m_result; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CStringU m_givenName;
    TPropertyNameMode m_mode;
    QLineEdit* m_newName;
    QCheckBox* m_overwrite;
    TPropertyNameResult m_result;
};

/// @brief The two dialogs as the Properties pane asks for them.
class TPropertyDialogsImpl final : public TPropertyDialogs {
public:
    bool RunNew(QWidget* parent, const CStringU& title, TPropertyNewResult& result) override;
    bool RunNewName(QWidget* parent, const CStringU& name, TPropertyNameMode mode,
                    TPropertyNameResult& result) override;
};

} // namespace qor::gui
