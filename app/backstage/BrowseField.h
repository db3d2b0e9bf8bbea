#pragma once
/// @file BrowseField.h
/// @brief A text field with a browse button beside it that fills the field
/// with a chosen folder or file. The field's object name is the given id,
/// the button's the id followed by "Browse".

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qor::gui {

class TBrowseField : public QWidget {
public:
    enum class TKind { Folder, File };

    TBrowseField(unsigned id, TKind kind, QWidget* parent = nullptr);

    /// @brief Filters of the file kind's dialog ("Name (pattern)").
    void SetFilters(const QStringList& filters) { m_filters = filters; }
    QLineEdit* GetEdit() const { return m_edit; }
    QToolButton* GetButton() const { return m_button; }
    QString GetText() const;
    void SetText(const QString& text);

private:
    void OnBrowse();

    TKind m_kind;
    QStringList m_filters;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
};

} // namespace qor::gui
