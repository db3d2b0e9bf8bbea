#pragma once
/// @file CategoryDialogs.h
/// @brief The dialogs of the Categories pane: New (1204) and Edit (1205),
/// which move cells and categories between two pairs of lists, Copy (1206)
/// and Rename (1207). They only gather names and options; the pane builds
/// and runs the command texts.

#include "foundation/CStringU.h"
#include "foundation/Dialog.h"
#include "panes/GuiContext.h"
#include "panes/categories/CategoryDialogsInterface.h"

#include <memory>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qor::core {
class TCategory;
class TContainerDmObject;
} // namespace qor::core

namespace qor::gui {

/// @brief The two pairs of lists of New and Edit: available cells (1236) and
/// categories (1237) on the left, chosen ones (1238, 1239) on the right, and
/// the move buttons 1240 to 1243.
class TCategoryEditNewBaseDlg : public TResizeDialog {
public:
    TCategoryEditNewBaseDlg(unsigned templateId, QWidget* parent, const char* rightTitle, bool withName);

    /// @brief Moves the selected items of one list to its partner.
    void MoveSelected(QListWidget* from, QListWidget* to);
    /// @brief The names held by a list, in list order.
    static std::vector<CStringU> Names(const QListWidget* list);

protected:
    /// @brief Adds an item "library/name" that reads back as name.
    static void AddItem(QListWidget* list, const CStringU& library, const CStringU& name);
    void UpdateMoveButtons();

    QLineEdit* m_name = nullptr;   ///< 1235, New only
    QCheckBox* m_manage = nullptr; ///< 1003, New only
    QListWidget* m_availableCells;
    QListWidget* m_availableCategories;
    QListWidget* m_chosenCells;
    QListWidget* m_chosenCategories;
    QPushButton* m_moves[4];
    QPushButton* m_ok;
};

class TCategoryNewDlg : public TCategoryEditNewBaseDlg {
public:
    TCategoryNewDlg(const TGuiContext& context, std::shared_ptr<qor::core::TContainerDmObject> library,
                    QWidget* parent = nullptr);
    const TCategoryNewResult& GetResult() const { return m_result; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    std::shared_ptr<qor::core::TContainerDmObject> m_library;
    TCategoryNewResult m_result;
};

class TCategoryEditDlg : public TCategoryEditNewBaseDlg {
public:
    TCategoryEditDlg(const TGuiContext& context, std::shared_ptr<qor::core::TCategory> category,
                     QWidget* parent = nullptr);
    const TCategoryEditResult& GetResult() const { return m_result; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    std::shared_ptr<qor::core::TCategory> m_category;
    std::set<CStringU> m_memberCells;
    std::set<CStringU> m_memberCategories;
    TCategoryEditResult m_result;
};

class TCategoryCopyDlg : public TDialog {
public:
    TCategoryCopyDlg(const TGuiContext& context, std::shared_ptr<qor::core::TCategory> category,
                     QWidget* parent = nullptr);
    const TCategoryCopyResult& GetResult() const { return m_result; }
    /// @brief The destination as chosen or typed.
    CStringU GetDestinationLibrary() const { return m_result.library; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    TGuiContext m_context;
    std::shared_ptr<qor::core::TCategory> m_category;
    QComboBox* m_library;
    QLineEdit* m_newName;
    QCheckBox* m_overwrite;
    QCheckBox* m_manage;
    TCategoryCopyResult m_result;
};

class TCategoryRenameDlg : public TDialog {
public:
    TCategoryRenameDlg(std::shared_ptr<qor::core::TCategory> category, QWidget* parent = nullptr);
    const TCategoryRenameResult& GetResult() const { return m_result; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    std::shared_ptr<qor::core::TCategory> m_category;
    QLineEdit* m_newName;
    QCheckBox* m_overwrite;
    TCategoryRenameResult m_result;
};

/// @brief The four dialogs as the Categories pane asks for them.
class TCategoryDialogsImpl final : public TCategoryDialogs {
public:
    explicit TCategoryDialogsImpl(const TGuiContext& context) : m_context(context) {}
    bool RunNew(QWidget* parent, const std::shared_ptr<qor::core::TContainerDmObject>& library,
                TCategoryNewResult& result) override;
    bool RunEdit(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                 TCategoryEditResult& result) override;
    bool RunCopy(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                 TCategoryCopyResult& result) override;
    bool RunRename(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                   TCategoryRenameResult& result) override;

private:
    TGuiContext m_context;
};

} // namespace qor::gui
