#pragma once
/// @file CopyDialogs.h
/// @brief The copy dialogs of a library (262), cells (260) and views (261).
/// OK runs the copy commands through the command road, then closes.

#include "dialogs/DialogHelpers.h"
#include "foundation/Dialog.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qor::gui {

class TBrowseEdit;
class TMultiChoiceControl;
struct TCopyOptions;

using TObjectVector = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

/// @brief What every copy offers: hierarchy with libraries to skip, update
/// instances with the libraries to update them in, overwrite, manage.
class TCopyDlg : public TDialog {
public:
    TCopyDlg(const TGuiContext& context, unsigned templateId, const TObjectVector& objects, QWidget* parent);

    /// @brief The texts OK ran (for those who look back).
    const std::vector<CStringU>& GetRunTexts() const { return m_ran; }
    QPushButton* OkButton() const { return m_ok; }
    TMultiChoiceControl* SkipLibraries() const { return m_skip; }
    TMultiChoiceControl* InLibraries() const { return m_inLibraries; }

    void accept() override;
    /// @brief The texts OK would run now.
    virtual std::vector<CStringU> CommandTexts() const = 0;
    virtual void UpdateOkButton() = 0;

protected:
    bool OnInitDialog() override;
    /// @brief Adds the Hierarchy and Options groups; derived dialogs put their
    /// own rows into the groups before or after.
    void BuildCommonGroups(QVBoxLayout& column, QCheckBox* inCopiedOnly);
    virtual void OnHierarchy();
    virtual void OnUpdateInstances();
    void RunTexts(const std::vector<CStringU>& texts);
    std::vector<CStringU> InLibrariesForCommand() const;
    /// @brief Hierarchy with the libraries to skip, update instances,
    /// overwrite and manage as checked; the lists of each dialog left empty.
    TCopyOptions CommonOptions() const;

    TGuiContext m_context;
    /// The objects to copy, held by the dialog: the caller's list may go
    /// before the dialog does.
    const TObjectVector m_objects;
    TLibraryMap m_libraries;
    QCheckBox* m_hierarchy;
    QLabel* m_skipLabel;
    TMultiChoiceControl* m_skip;
    QCheckBox* m_overwrite;
    QCheckBox* m_update;
    QCheckBox* m_inCopiedOnly = nullptr;
    QLabel* m_inLabel;
    TMultiChoiceControl* m_inLibraries;
    QCheckBox* m_manage;
    QGroupBox* m_hierarchyGroup;
    QPushButton* m_ok = nullptr;
    std::vector<CStringU> m_ran;
};

class TCopyLibraryDlg : public TCopyDlg {
public:
    TCopyLibraryDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;
    /// @brief The new name left its field: an empty in-libraries text takes it.
    void OnNewNameDone();

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_newName;
    TBrowseEdit* m_path;
};

class TCopyCellsDlg : public TCopyDlg {
public:
    TCopyCellsDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;
    TMultiChoiceControl* ViewsToCopy() const { return m_views; }
    TMultiChoiceControl* ViewTypesToCopy() const { return m_viewTypes; }

protected:
    bool OnInitDialog() override;
    void OnHierarchy() override;

private:
    /// @brief The user settled on a destination: an empty in-libraries text
    /// (while that list is enabled) takes it.
    void OnDestinationChosen();

    QComboBox* m_destination;
    QLabel* m_suffixLabel;
    QLineEdit* m_suffix;
    QLabel* m_viewsLabel;
    TMultiChoiceControl* m_views;
    QLabel* m_viewTypesLabel;
    TMultiChoiceControl* m_viewTypes;
};

class TCopyCellViewsDlg : public TCopyDlg {
public:
    TCopyCellViewsDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent = nullptr);
    std::vector<CStringU> CommandTexts() const override;
    void UpdateOkButton() override;

protected:
    bool OnInitDialog() override;

private:
    /// @brief The destination text changed: the cell list follows it.
    void OnDestinationChanged();
    /// @brief The user settled on a destination: an empty in-libraries text
    /// takes it.
    void OnDestinationChosen();

    QComboBox* m_destination;
    QComboBox* m_cell;
    QLabel* m_suffixLabel;
    QLineEdit* m_suffix;
};

} // namespace qor::gui
