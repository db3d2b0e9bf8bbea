#pragma once
/// @file HistoryDialog.h
/// @brief The versions of one object (version, author, date, message). For
/// revert it adds "Force", for export "New name" and "Overwrite"; OK then runs
/// the generator's text through the command road. Viewing only: OK closes.
/// Ids: dialog 1410, versions 1411, force 1412, new name 1413, overwrite
/// 1414, error text 1415.

#include "foundation/CStringU.h"
#include "foundation/Dialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qor::core {
class TBaseObject;
}

namespace qvcs_ctrl {

class CHistoryDialog : public qor::gui::TResizeDialog {
public:
    class CommandGeneratorIfc {
    public:
        virtual ~CommandGeneratorIfc() = default;
        virtual CStringU GenerateRevertCommand(const std::shared_ptr<qor::core::TBaseObject>& object,
                                               const CStringU& version, bool force) const = 0;
        virtual CStringU GenerateExportCommand(const std::shared_ptr<qor::core::TBaseObject>& object,
                                               const CStringU& version, const CStringU& newName,
                                               bool overwrite) const = 0;
    };

    enum TAction { eView = 1, eRevert = 2, eExport = 3 };
    static constexpr unsigned cTemplateId = 1410;

    CHistoryDialog(std::shared_ptr<qor::core::TBaseObject> object, int action, QWidget* parent = nullptr);
    void SetCommandGeneratorIfc(std::shared_ptr<CommandGeneratorIfc> generator);

    /// @brief The command text of the fields for the chosen version (empty
    /// when viewing or when no version is chosen).
    CStringU GenerateCommand() const;

    QTableWidget* Versions() const { return m_versions; }

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void UpdateOk();

    std::shared_ptr<qor::core::TBaseObject> m_object;
    int m_action;
    std::shared_ptr<CommandGeneratorIfc> m_generator;
    QTableWidget* m_versions;
    QLabel* m_error;
    QCheckBox* m_force = nullptr;
    QLineEdit* m_newName = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QPushButton* m_ok;
};

} // namespace qvcs_ctrl

namespace qor::gui {

/// @brief The program's generator: the revert and export texts.
class THistoryCommandGenerator : public qvcs_ctrl::CHistoryDialog::CommandGeneratorIfc {
public:
    CStringU GenerateRevertCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                                   bool force) const override;
    CStringU GenerateExportCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                                   const CStringU& newName, bool overwrite) const override;
};

} // namespace qor::gui
