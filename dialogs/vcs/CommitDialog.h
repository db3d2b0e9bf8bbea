#pragma once
/// @file CommitDialog.h
/// @brief The dialog of commit, manage and unmanage: the objects, a log
/// message and the keep-lock choice. The texts it gives come from the
/// customisation, so the commands are those of the program's generators.
/// Ids: dialog 1400, object list 1401, message 1402, keep lock 1403.

#include "foundation/CStringU.h"
#include "foundation/Dialog.h"

#include <memory>
#include <vector>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;

namespace qor::core {
class TBaseObject;
}

namespace qvcs_ctrl {

using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

class CCommitDialog : public qor::gui::TResizeDialog {
public:
    /// @brief What the program decides: the title, the keep-lock label and
    /// the command texts of each action.
    class CustomizationIfc {
    public:
        virtual ~CustomizationIfc() = default;
        virtual CStringU GetTitle(const CStringU& caption, const TObjects& objects) const = 0;
        virtual CStringU GetKeepLockLabel() const = 0;
        virtual std::vector<CStringU> GenerateCommitCommands(const TObjects& objects, const CStringU& message,
                                                             bool keepLock) const = 0;
        virtual std::vector<CStringU> GenerateManageCommands(const TObjects& objects, const CStringU& message,
                                                             bool keepLock) const = 0;
        virtual std::vector<CStringU> GenerateUnmanageCommands(const TObjects& objects) const = 0;
    };

    enum TAction { eCommit = 0, eManage = 1, eUnmanage = 2 };
    static constexpr unsigned cTemplateId = 1400;

    CCommitDialog(TObjects objects, int action, QWidget* parent = nullptr);
    void SetCustomizationIfc(std::shared_ptr<CustomizationIfc> customization);

    /// @brief The command texts of the fields (after OK).
    std::vector<CStringU> GenerateCommands() const;

    QPlainTextEdit* MessageEdit() const { return m_message; }
    QCheckBox* KeepLockCheck() const { return m_keepLock; }

protected:
    bool OnInitDialog() override;

private:
    TObjects m_objects;
    int m_action;
    std::shared_ptr<CustomizationIfc> m_customization;
    QListWidget* m_list;
    QPlainTextEdit* m_message;
    QCheckBox* m_keepLock;
};

} // namespace qvcs_ctrl

namespace qor::gui {

/// @brief The program's customisation: the title names the objects, the
/// keep-lock box reads "Keep Repo Lock", and the texts are those of the
/// commit, manage and unmanage generators.
class TCommitDialogCustomization : public qvcs_ctrl::CCommitDialog::CustomizationIfc {
public:
    CStringU GetTitle(const CStringU& caption, const qvcs_ctrl::TObjects& objects) const override;
    CStringU GetKeepLockLabel() const override;
    std::vector<CStringU> GenerateCommitCommands(const qvcs_ctrl::TObjects& objects, const CStringU& message,
                                                 bool keepLock) const override;
    std::vector<CStringU> GenerateManageCommands(const qvcs_ctrl::TObjects& objects, const CStringU& message,
                                                 bool keepLock) const override;
    std::vector<CStringU> GenerateUnmanageCommands(const qvcs_ctrl::TObjects& objects) const override;
};

} // namespace qor::gui
