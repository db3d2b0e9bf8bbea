#pragma once
/// @file BrowseEdit.h
/// @brief An edit field with a browse button, for a folder or a file path.

#include "foundation/CStringU.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace qor::gui {

/// @brief A path field: a line edit and a "..." button that opens a folder
/// or file dialog (through the answerable modal service) and writes the
/// chosen path back in native form. Cancel leaves the text as it was.
class TBrowseEdit : public QWidget {
public:
    enum EBrowseStyle { eNone = 0, eFolder = 1, eFile = 2 };

    explicit TBrowseEdit(QWidget* parent = nullptr);

    /// @brief Chooses what the button browses for.
    void Initialize(EBrowseStyle style);
    /// @brief Name filter of a file field, e.g. "Definitions (*.defs)".
    void SetDlgFilter(const QString& filter) { m_filter = filter; }
    /// @brief Where a browse starts when the field names no existing folder.
    void SetInitialFolder(const QString& folder) { m_initialFolder = folder; }
    /// @brief The browse dialog's title. Without one the dialog takes the
    /// field's label (the label whose buddy the field is, or its form row's
    /// label), else the window's title.
    void SetDialogTitle(const QString& title) { m_title = title; }
    QString DialogTitle() const;
    /// @brief The folder a relative text is read against and where a browse
    /// of an empty field starts (the open definitions file's folder); asked
    /// at each browse, since that file changes.
    void SetBaseFolderSource(std::function<QString()> source) { m_baseFolder = std::move(source); }
    /// @brief The text as a path: a relative text joined to the base folder.
    QString ResolvedPath() const;
    /// @brief Whether a file field asks for a file to save (may not exist).
    void SetSaveDialog(bool save) { m_save = save; }

    CStringU Text() const;
    void SetText(const CStringU& text);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_button; }
    /// @brief True only while a browse dialog is open.
    bool IsBrowsing() const { return m_browsing; }

    /// @brief Folder browse: starts in the field's folder when it names an
    /// existing one, else in the initial folder, else in the base folder.
    virtual void ChooseDirectory();
    /// @brief File browse: starts in the initial folder, else in the folder of
    /// the field's file, else in the base folder.
    virtual void ChooseFile();

private:
    void OnBrowse();
    QString BaseFolder() const { return m_baseFolder ? m_baseFolder() : QString(); }

    QLineEdit* m_edit;
    QToolButton* m_button;
    EBrowseStyle m_style = eNone;
    QString m_filter;
    QString m_initialFolder;
    QString m_title;
    std::function<QString()> m_baseFolder;
    bool m_save = false;
    bool m_browsing = false;
};

} // namespace qor::gui
