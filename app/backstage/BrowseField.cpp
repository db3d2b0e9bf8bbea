/*
 * Combines a line edit and a "..." tool button in one row. Clicking the button runs OnBrowse,
 * which opens a file or folder dialog that starts at the edit's current text and writes the chosen
 * path back into the edit. A cancelled dialog leaves the text as it was.
 */
#include "app/backstage/BrowseField.h"

#include "platform/ctrl/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace qor::gui {

TBrowseField::TBrowseField(unsigned id, TKind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(id));
    m_button = new QToolButton(this);
    m_button->setObjectName(QString::number(id) + QStringLiteral("Browse"));
    m_button->setText(QStringLiteral("..."));
    auto* layout = new QHBoxLayout(this);
    // Zero margins and the edit's stretch factor of 1 let the pair fill its given width, while the
    // button keeps its natural size.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { OnBrowse(); });
}

QString TBrowseField::GetText() const { return m_edit->text(); }

void TBrowseField::SetText(const QString& text) { m_edit->setText(text); }

void TBrowseField::OnBrowse()
{
    QString chosen;
    if (m_kind == TKind::File) {
        qctrl::TOpenFileRequest request;
        request.filters = m_filters;
        request.initialFolder = m_edit->text();
        request.fileMustExist = true;
        const std::optional<QString> answer = qctrl::gGetOpenFileName(request, this);
        // A cancelled file dialog returns here, before the edit is touched.
        if (!answer)
            return;
        chosen = *answer;
    } else {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return; // nobody to ask
        chosen = QFileDialog::getExistingDirectory(this, QString(), m_edit->text());
        // getExistingDirectory returns an empty string on cancel, so the old text is kept.
        if (chosen.isEmpty())
            return;
    }
    m_edit->setText(chosen);
}

} // namespace qor::gui
