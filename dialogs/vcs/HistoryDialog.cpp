/*
 * Lists the version history of one object in a table and, depending on the action, only shows it,
 * reverts the object to a chosen version, or exports a chosen version under a new name. The
 * constructor adds the force box only for revert, and the name and overwrite fields only for
 * export. OnInitDialog fetches the history from the package's version control interface and fills
 * the table. On OK, GenerateCommand reads the selected row's version and asks the command
 * generator for a text, which accept runs through the package's tool operations.
 * THistoryCommandGenerator takes those texts from the program's revert and export builders.
 */
#include "dialogs/vcs/HistoryDialog.h"

#include "command/VersionControlCommandTexts.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/vcs/VcsDialogIds.h"
#include "platform/core/TBaseObject.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcs/TVcsPackage.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include "foundation/CStringUQt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qvcs_ctrl {

CHistoryDialog::CHistoryDialog(std::shared_ptr<qor::core::TBaseObject> object, int action, QWidget* parent)
    : TResizeDialog(cTemplateId, parent), m_object(std::move(object)), m_action(action)
{
    auto* layout = new QVBoxLayout(this);
    // Four columns, in the order version, author, date, message; OnInitDialog fills them and
    // GenerateCommand reads column 0.
    m_versions = WithId(new QTableWidget(0, 4, this), cIdHistoryVersions);
    m_versions->setHorizontalHeaderLabels(
        {qlang::gTranslate("__$$Translatable$$_Version"), qlang::gTranslate("__$$Translatable$$_Author"),
         qlang::gTranslate("__$$Translatable$$_Date"), qlang::gTranslate("__$$Translatable$$_Message")});
    m_versions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single row selection keeps every selected item in one row, so GenerateCommand can take the
    // row of the first one.
    m_versions->setSelectionMode(QAbstractItemView::SingleSelection);
    m_versions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_versions->horizontalHeader()->setStretchLastSection(true);
    m_versions->verticalHeader()->hide();
    layout->addWidget(m_versions, 1);
    m_error = WithId(new QLabel(this), cIdHistoryError);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    if (m_action == eRevert) {
        m_force = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Force"), this), cIdHistoryForce);
        layout->addWidget(m_force);
    } else if (m_action == eExport) {
        auto* form = new QFormLayout;
        m_newName = WithId(new QLineEdit(this), cIdHistoryNewName);
        form->addRow(qlang::gTranslate("__$$Translatable$$_New name:"), m_newName);
        layout->addLayout(form);
        m_overwrite =
            WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Overwrite"), this), cIdHistoryOverwrite);
        layout->addWidget(m_overwrite);
    }
    m_ok = qor::gui::gAddOkCancel(*this, *layout);
    // Each selection change re-runs UpdateOk, so revert and export need a chosen row before OK is
    // enabled.
    connect(m_versions, &QTableWidget::itemSelectionChanged, this, &CHistoryDialog::UpdateOk);
    resize(620, 380);
}

void CHistoryDialog::SetCommandGeneratorIfc(std::shared_ptr<CommandGeneratorIfc> generator)
{
    m_generator = std::move(generator);
}

bool CHistoryDialog::OnInitDialog()
{
    if (!TResizeDialog::OnInitDialog())
        return false;
    const char* caption = m_action == eRevert   ? "__$$Translatable$$_Revert"
                          : m_action == eExport ? "__$$Translatable$$_Export"
                                                : "__$$Translatable$$_History";
    // A null object gives an empty name, leaving the title as the caption followed by a space.
    const QString name = m_object ? gToQString(m_object->GetName(qvcs::TVcsObjectNameFormatter("/"))) : QString();
    setWindowTitle(qlang::gTranslate(caption) + QLatin1Char(' ') + name);
    try {
        // If History throws, the table keeps zero rows and the error label explains why.
        const auto history = TVcsPackage::GetInstance().GetVcsIfc().History(m_object);
        m_versions->setRowCount(static_cast<int>(history.size()));
        for (int row = 0; row < static_cast<int>(history.size()); ++row) {
            const THistoryEntry& entry = history[static_cast<std::size_t>(row)];
            const CStringU cells[] = {entry.version, entry.author, entry.date, entry.message};
            for (int column = 0; column < 4; ++column)
                m_versions->setItem(row, column, new QTableWidgetItem(gToQString(cells[column])));
        }
    } catch (const std::exception& failure) {
        // The reason stays in the dialog, so the user sees why it is empty.
        m_error->setText(QString::fromUtf8(failure.what()));
        m_error->show();
    }
    UpdateOk();
    return true;
}

// View always allows OK, since it generates no command.
void CHistoryDialog::UpdateOk() { m_ok->setEnabled(m_action == eView || !m_versions->selectedItems().isEmpty()); }

CStringU CHistoryDialog::GenerateCommand() const
{
    // View or a missing generator yields an empty text, which accept treats as nothing to run.
    if (m_action == eView || !m_generator)
        return CStringU();
    const auto selected = m_versions->selectedItems();
    if (selected.isEmpty())
        return CStringU();
    // The version is the selected row's first-column text as displayed.
    const CStringU version = gFromQString(m_versions->item(selected.front()->row(), 0)->text());
    if (m_action == eRevert)
        return m_generator->GenerateRevertCommand(m_object, version, m_force->isChecked());
    // Every action that is neither view nor revert takes the export path; the new name has
    // surrounding white space trimmed.
    return m_generator->GenerateExportCommand(m_object, version, gFromQString(m_newName->text().trimmed()),
                                              m_overwrite->isChecked());
}

void CHistoryDialog::accept()
{
    // The text is built from the fields first and run only after QDialog::accept has hidden the
    // dialog, and only if it is non-empty and the package has tool operations.
    const CStringU text = GenerateCommand();
    QDialog::accept();
    if (!text.IsEmpty())
        if (const auto& operations = TVcsPackage::GetInstance().GetToolOperations())
            operations->RunCommand(text);
}

} // namespace qvcs_ctrl

namespace qor::gui {

CStringU THistoryCommandGenerator::GenerateRevertCommand(const std::shared_ptr<qor::core::TBaseObject>& object,
                                                         const CStringU& version, bool force) const
{
    return gBuildRevertCommand(object, version, force);
}

CStringU THistoryCommandGenerator::GenerateExportCommand(const std::shared_ptr<qor::core::TBaseObject>& object,
                                                         const CStringU& version, const CStringU& newName,
                                                         bool overwrite) const
{
    return gBuildExportCommand(object, version, newName, overwrite);
}

} // namespace qor::gui
