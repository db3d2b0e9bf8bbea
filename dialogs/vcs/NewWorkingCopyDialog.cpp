/*
 * Lets the user create a working copy under Subversion or Cliosoft SOS. A list on the left selects
 * a page of a stacked widget; the list's current row is wired straight to the stack index, so list
 * order and page order must match. Fields() reads the path from the page shown plus every other
 * field, and accept() turns them into command text with gBuildWorkingCopyCommand, runs it on the
 * context with a wait cursor, and closes the dialog.
 */
#include "dialogs/vcs/NewWorkingCopyDialog.h"

#include "command/VersionControlCommandTexts.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/vcs/VcsDialogIds.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcs/VcsHelpers.h"

#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qor::gui {

// Any page value other than eCliosoft, out-of-range ones included, builds the Subversion command.
CStringU gBuildWorkingCopyCommand(int page, const TWorkingCopyFields& fields)
{
    if (page == TNewWorkingCopyDialog::eCliosoft)
        return gBuildWorkingCopyNewSosCommand(fields.path, fields.server, fields.project);
    return gBuildWorkingCopyNewSvnCommand(fields.path, fields.url, fields.userName);
}

TNewWorkingCopyDialog::TNewWorkingCopyDialog(const TGuiContext& context, QWidget* parent)
    : TDialog(cTemplateId, parent), m_context(context)
{
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Row 0 is Subversion and row 1 is SOS, in the same order as the pages added to m_stack below;
    // the row index is used directly as the stack index.
    m_pages = WithId(new QListWidget(this), cIdWorkingCopyPages);
    m_pages->addItem(qlang::gTranslate("__$$Translatable$$_Subversion"));
    m_pages->addItem(qlang::gTranslate("__$$Translatable$$_Cliosoft SOS"));
    m_pages->setMaximumWidth(140);
    row->addWidget(m_pages);
    m_stack = new QStackedWidget(this);
    row->addWidget(m_stack, 1);
    outer->addLayout(row, 1);

    auto* svn = WithId(new QWidget(m_stack), cIdSvnPage);
    auto* svnForm = new QFormLayout(svn);
    svnForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_url = WithId(new QLineEdit(svn), cIdSvnUrl);
    m_userName = WithId(new QLineEdit(svn), cIdSvnUserName);
    m_svnPath = WithId(new TBrowseEdit(svn), cIdWorkingCopyPath);
    m_svnPath->Initialize(TBrowseEdit::eFolder);
    svnForm->addRow(qlang::gTranslate("__$$Translatable$$_URL:"), m_url);
    svnForm->addRow(qlang::gTranslate("__$$Translatable$$_Username:"), m_userName);
    svnForm->addRow(qlang::gTranslate("__$$Translatable$$_Working Copy Path:"), m_svnPath);
    m_stack->addWidget(svn);

    auto* sos = WithId(new QWidget(m_stack), cIdSosPage);
    auto* sosForm = new QFormLayout(sos);
    sosForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_server = WithId(new QLineEdit(sos), cIdSosServer);
    m_project = WithId(new QLineEdit(sos), cIdSosProject);
    // Both path edits share one control id; only the edit on the visible page is shown, and
    // Fields() picks it by page.
    m_sosPath = WithId(new TBrowseEdit(sos), cIdWorkingCopyPath);
    m_sosPath->Initialize(TBrowseEdit::eFolder);
    sosForm->addRow(qlang::gTranslate("__$$Translatable$$_Server Name:"), m_server);
    sosForm->addRow(qlang::gTranslate("__$$Translatable$$_Project Name:"), m_project);
    sosForm->addRow(qlang::gTranslate("__$$Translatable$$_Working Copy Path:"), m_sosPath);
    m_stack->addWidget(sos);
    // Relative paths lead from the open definitions file's folder, as the
    // command reads them; a browse from an empty field starts there.
    for (TBrowseEdit* path : {m_svnPath, m_sosPath})
        path->SetBaseFolderSource([model = &m_context.Model()] { return gOpenFileFolder(*model); });

    // Connected before setCurrentRow(0), so the initial selection already switches the stack to
    // the Subversion page.
    connect(m_pages, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    gAddOkCancel(*this, *outer);
    m_pages->setCurrentRow(0);
    // Room for a repository URL and a path.
    setMinimumWidth(600);
}

bool TNewWorkingCopyDialog::OnInitDialog()
{
    if (!TDialog::OnInitDialog())
        return false;
    setWindowTitle(qlang::gTranslate("__$$Translatable$$_New Working Copy"));
    // Runs after the base initialisation and replaces any text in the user-name field with the
    // version-control user name.
    m_userName->setText(gToQString(qvcs_ctrl::gGetVcsUsername()));
    return true;
}

// SetPage changes the list row, and the stack follows through the signal; GetPage reads the stack,
// so both agree once the signal has run.
void TNewWorkingCopyDialog::SetPage(int page) { m_pages->setCurrentRow(page); }
int TNewWorkingCopyDialog::GetPage() const { return m_stack->currentIndex(); }

TWorkingCopyFields TNewWorkingCopyDialog::Fields() const
{
    // Only the path depends on the page; the URL, user name, server and project are read every
    // time, and the command builder uses the ones its page needs.
    const bool sos = GetPage() == eCliosoft;
    return {sos ? m_sosPath->Text() : m_svnPath->Text(), gFromQString(m_url->text()), gFromQString(m_userName->text()),
            gFromQString(m_server->text()), gFromQString(m_project->text())};
}

void TNewWorkingCopyDialog::accept()
{
    const CStringU text = gBuildWorkingCopyCommand(GetPage(), Fields());
    // The result of Run is not checked: the cursor is restored and the dialog closes whatever the
    // command answers.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_context.Run(text, eResultLogged);
    QApplication::restoreOverrideCursor();
    TDialog::accept();
}

} // namespace qor::gui
