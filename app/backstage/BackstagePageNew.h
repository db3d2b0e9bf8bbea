#pragma once
/// @file BackstagePageNew.h
/// @brief The New page: a file name and a folder; Create runs
/// "libdefs new -path FOLDER -name NAME" and resets both fields. Opening the
/// new file belongs to the command message listener.

#include "app/backstage/BackstagePage.h"

class QLineEdit;
class QPushButton;

namespace qor::gui {

class TBrowseEdit;

class TBackstagePageNewLibDefs : public TBackstagePageWithCaption {
public:
    static constexpr unsigned cId = 1076;
    static constexpr unsigned cCaptionId = 1097;
    static constexpr unsigned cSeparatorId = 1099;
    static constexpr unsigned cNameLabelId = 1100;
    static constexpr unsigned cPathLabelId = 1101;
    static constexpr unsigned cCreateId = 1094;
    static constexpr unsigned cNameId = 1095;
    static constexpr unsigned cPathId = 1096;

    explicit TBackstagePageNewLibDefs(TRunCommand run, QWidget* parent = nullptr);

    /// @brief Create: the name (or "lib.defs" when empty) and the folder, both
    /// quoted, with the result shown (eResultShown); then the fields are reset.
    void OnCreateButton();

    QLineEdit* GetNameField() const { return m_name; }
    TBrowseEdit* GetPathField() const { return m_path; }
    QPushButton* GetCreateButton() const { return m_create; }

private:
    void OnPathChange();
    void ResetFields();

    TRunCommand m_run;
    QLineEdit* m_name = nullptr;
    TBrowseEdit* m_path = nullptr;
    QPushButton* m_create = nullptr;
};

} // namespace qor::gui
