#pragma once
/// @file BackstagePageEdit.h
/// @brief The Edit page: the members of the open library definitions file
/// in file order, and the commands that change it (add a library, include a
/// file, move a member up or down, remove it). The page never edits its list
/// itself: each change is a "libdefs" command text, and the new content comes
/// back through SetLibDefs.

#include "app/backstage/BackstagePage.h"
#include "app/backstage/EditPageTarget.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qor::core {
class TLibDefs;
}

namespace qor::gui {

class TBrowseEdit;

class TBackstagePageEditLibDefs : public TBackstagePageWithCaption, public TEditPageTarget {
public:
    static constexpr unsigned cId = 1078;
    static constexpr unsigned cCaptionId = 1102;
    static constexpr unsigned cSeparatorId = 1098;
    static constexpr unsigned cAddGroupId = 1114;
    static constexpr unsigned cAliasLabelId = 1109;
    static constexpr unsigned cFolderLabelId = 1110;
    static constexpr unsigned cIncludeGroupId = 1267;
    static constexpr unsigned cIncludeLabelId = 1112;
    static constexpr unsigned cMembersGroupId = 1268;
    static constexpr unsigned cMembersId = 1103;
    static constexpr unsigned cAliasId = 1104;
    static constexpr unsigned cAddId = 1105;
    static constexpr unsigned cMoveUpId = 1106;
    static constexpr unsigned cMoveDownId = 1107;
    static constexpr unsigned cFolderId = 1108;
    static constexpr unsigned cIncludeFieldId = 1113;
    static constexpr unsigned cIncludeId = 1115;
    static constexpr unsigned cRemoveId = 1125;

    TBackstagePageEditLibDefs(TRunCommand run, QWidget* parent = nullptr);

    /// @brief Shows a file's members (rows #, Name, Path relative to the
    /// file's folder); null empties the list. The entry point through which
    /// the program refills the page after every change of the open file.
    void SetLibDefs(const std::shared_ptr<qor::core::TLibDefs>& libDefs) override;
    const std::shared_ptr<qor::core::TLibDefs>& GetLibDefs() const { return m_libDefs; }

    /// @brief "libdefs add -namealias ALIAS -path FOLDER", both quoted; the
    /// fields are emptied when it succeeds and kept for mending when not.
    void OnAdd();
    /// @brief "libdefs include -path FILE"; the field is emptied when it succeeds.
    void OnInclude();
    /// @brief "libdefs swap -itempair {SELECTED NEIGHBOUR}", then the
    /// neighbour's row is selected.
    void OnMoveUp() { MoveMember(true); }
    void OnMoveDown() { MoveMember(false); }
    /// @brief "libdefs remove -namealias NAME" for a library, "-path FILE"
    /// for an included file.
    void OnRemove();
    /// @brief Selects a row (-1: none) as the user's click does.
    void SelectRow(int row);

    QTreeWidget* GetMembers() const { return m_members; }
    void SetTheme(unsigned theme) override;
    void Retranslate() override;
    /// @brief The paint theme of the members table for the control theme.
    static int gReportTheme(unsigned theme);
    int GetReportTheme() const { return m_reportTheme; }

private:
    void TranslateHeaders();
    void MoveMember(bool up);
    void UpdateButtons();
    void OnAddFieldsChange();
    void OnIncludeFieldChange();
    int SelectedRow() const;
    /// @brief The open file's folder, where relative paths lead; empty without a file.
    QString LibDefsFolder() const;

    TRunCommand m_run;
    std::shared_ptr<qor::core::TLibDefs> m_libDefs;
    QLineEdit* m_alias = nullptr;
    TBrowseEdit* m_folder = nullptr;
    TBrowseEdit* m_include = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_includeButton = nullptr;
    QPushButton* m_moveUp = nullptr;
    QPushButton* m_moveDown = nullptr;
    QPushButton* m_remove = nullptr;
    QTreeWidget* m_members = nullptr;
    int m_reportTheme = 10;
};

} // namespace qor::gui
