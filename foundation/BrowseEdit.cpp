/*
 * Makes a path field from a line edit and a "..." tool button. Initialize picks folder or file
 * browsing and enables the button. OnBrowse sends a click to ChooseDirectory or ChooseFile. Each
 * one works out a start folder from the field text (read against the base folder when it is
 * relative), the initial folder, or the base folder. It opens a non-native QFileDialog through
 * gExecModal and writes the chosen path back in native form. m_browsing is true only while such a
 * dialog is open.
 */
#include "foundation/BrowseEdit.h"

#include "foundation/CStringUQt.h"
#include "foundation/ModalDialog.h"
#include "foundation/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace qor::gui {

namespace {

// Keeps the browsing flag set for one browse dialog, also on early return.
class TBrowsing {
public:
    // Set in the constructor and cleared in the destructor, so every return path out of a browse
    // method clears the flag.
    explicit TBrowsing(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TBrowsing() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

TBrowseEdit::TBrowseEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button->setObjectName(QStringLiteral("browse"));
    m_button->setText(QStringLiteral("..."));
    // Stays disabled until Initialize is given a style other than eNone.
    m_button->setEnabled(false);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &TBrowseEdit::OnBrowse);
}

void TBrowseEdit::Initialize(EBrowseStyle style)
{
    m_style = style;
    m_button->setEnabled(style != eNone);
}

CStringU TBrowseEdit::Text() const { return gFromQString(m_edit->text()); }

void TBrowseEdit::SetText(const CStringU& text) { m_edit->setText(gToQString(text)); }

void TBrowseEdit::OnBrowse()
{
    // With eNone a click does nothing.
    if (m_style == eFolder)
        ChooseDirectory();
    else if (m_style == eFile)
        ChooseFile();
}

QString TBrowseEdit::DialogTitle() const
{
    if (!m_title.isEmpty())
        return m_title;
    const QLabel* label = nullptr;
    // Searches every label in the window. If more than one label has this field or its inner edit
    // as buddy, the last one found wins.
    for (const QLabel* candidate : window()->findChildren<QLabel*>())
        if (candidate->buddy() == this || candidate->buddy() == m_edit)
            label = candidate;
    // Fallback: the label of this widget's row when the parent's layout is a QFormLayout.
    if (!label)
        if (const auto* form = parentWidget() ? qobject_cast<QFormLayout*>(parentWidget()->layout()) : nullptr)
            label = qobject_cast<const QLabel*>(form->labelForField(const_cast<TBrowseEdit*>(this)));
    if (label) {
        // "&Path:" reads "Path" as a title.
        QString text = label->text().remove(QLatin1Char('&')).trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (!text.isEmpty())
            return text;
    }
    // Reached when no label is found or the label's text becomes empty after stripping.
    return window()->windowTitle();
}

QString TBrowseEdit::ResolvedPath() const
{
    const QString text = m_edit->text();
    const QString base = BaseFolder();
    // Empty text, no base folder, or an absolute path is returned as typed. For example, base "/w"
    // with text "a/../b" gives "/w/b".
    if (text.isEmpty() || base.isEmpty() || !QDir::isRelativePath(text))
        return text;
    return QDir::cleanPath(QDir(base).filePath(text));
}

void TBrowseEdit::ChooseDirectory()
{
    TBrowsing browsing(m_browsing);
    QString start = ResolvedPath();
    // The field's text is used only when it names an existing folder; otherwise the initial folder
    // is tried, then the base folder.
    if (!QFileInfo(start).isDir())
        start = !m_initialFolder.isEmpty() ? m_initialFolder : BaseFolder();
    QFileDialog dialog(parentWidget(), DialogTitle(), start);
    dialog.setObjectName(QStringLiteral("folderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Cancel, or an accept with nothing selected, leaves the field text unchanged.
    if (gExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SetText(gToNativePath(gFromQString(dialog.selectedFiles().front())));
}

void TBrowseEdit::ChooseFile()
{
    TBrowsing browsing(m_browsing);
    QString start = m_initialFolder;
    if (start.isEmpty()) {
        const QFileInfo current(ResolvedPath());
        // For a file browse the initial folder comes first. For example, text "defs/x.defs" with
        // base "/w" starts in "/w/defs" when that folder exists, even if the file does not.
        start = !m_edit->text().isEmpty() && current.dir().exists() ? current.absolutePath() : BaseFolder();
    }
    QFileDialog dialog(parentWidget(), DialogTitle(), start, m_filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setAcceptMode(m_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog accepts a name that does not exist yet; an open dialog requires an existing
    // file.
    dialog.setFileMode(m_save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (gExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SetText(gToNativePath(gFromQString(dialog.selectedFiles().front())));
}

} // namespace qor::gui
