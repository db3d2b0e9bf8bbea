/*
 * Shows the objects of a commit, manage or unmanage action with a message field and a keep-lock
 * box, and turns the fields into command texts through a customisation object. The constructor
 * lays out the widgets and hides the message and lock for unmanage. SetCustomizationIfc must come
 * before OnInitDialog for the title and lock label to be customised, and before GenerateCommands,
 * which otherwise returns nothing. TCommitDialogCustomization supplies those texts by passing
 * straight to the program's command builders.
 */
#include "dialogs/vcs/CommitDialog.h"

#include "command/VersionControlCommandTexts.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/vcs/VcsDialogIds.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcs/VcsHelpers.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include "foundation/CStringUQt.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvcs_ctrl {

CCommitDialog::CCommitDialog(TObjects objects, int action, QWidget* parent)
    : TResizeDialog(cTemplateId, parent), m_objects(std::move(objects)), m_action(action)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qlang::gTranslate("__$$Translatable$$_Objects:"), this));
    m_list = WithId(new QListWidget(this), cIdCommitFiles);
    layout->addWidget(m_list, 1);
    auto* messageLabel = new QLabel(qlang::gTranslate("__$$Translatable$$_Message:"), this);
    layout->addWidget(messageLabel);
    m_message = WithId(new QPlainTextEdit(this), cIdCommitMessage);
    layout->addWidget(m_message, 1);
    m_keepLock = WithId(new QCheckBox(this), cIdCommitKeepLock);
    layout->addWidget(m_keepLock);
    qor::gui::gAddOkCancel(*this, *layout);
    // Taking an object out of version control has no message and no lock.
    const bool unmanage = m_action == eUnmanage;
    messageLabel->setVisible(!unmanage);
    m_message->setVisible(!unmanage);
    m_keepLock->setVisible(!unmanage);
    resize(480, 360);
}

void CCommitDialog::SetCustomizationIfc(std::shared_ptr<CustomizationIfc> customization)
{
    m_customization = std::move(customization);
}

bool CCommitDialog::OnInitDialog()
{
    if (!TResizeDialog::OnInitDialog())
        return false;
    const qvcs::TVcsObjectNameFormatter slash("/");
    // Null entries are skipped, so the list can hold fewer rows than m_objects; names use a slash
    // as separator.
    for (const auto& object : m_objects)
        if (object)
            m_list->addItem(gToQString(object->GetName(slash)));
    // Any action value other than manage or unmanage gets the Commit caption.
    const char* caption = m_action == eManage     ? "__$$Translatable$$_Manage"
                          : m_action == eUnmanage ? "__$$Translatable$$_Unmanage"
                                                  : "__$$Translatable$$_Commit";
    const CStringU translated = gFromQString(qlang::gTranslate(caption));
    // Without a customisation the keep-lock box stays unlabelled, since the constructor creates it
    // with no text.
    if (m_customization) {
        setWindowTitle(gToQString(m_customization->GetTitle(translated, m_objects)));
        m_keepLock->setText(gToQString(m_customization->GetKeepLockLabel()));
    } else {
        setWindowTitle(gToQString(translated));
    }
    m_message->setFocus();
    return true;
}

std::vector<CStringU> CCommitDialog::GenerateCommands() const
{
    // An empty list comes back both without a customisation and for an unknown action.
    if (!m_customization)
        return {};
    const CStringU message = gFromQString(m_message->toPlainText());
    const bool keep = m_keepLock->isChecked();
    switch (m_action) {
    case eCommit:
        return m_customization->GenerateCommitCommands(m_objects, message, keep);
    case eManage:
        return m_customization->GenerateManageCommands(m_objects, message, keep);
    case eUnmanage:
        // Unmanage ignores the message and the lock, matching the fields the constructor hid.
        return m_customization->GenerateUnmanageCommands(m_objects);
    default:
        return {};
    }
}

} // namespace qvcs_ctrl

namespace qor::gui {

CStringU TCommitDialogCustomization::GetTitle(const CStringU& caption, const qvcs_ctrl::TObjects& objects) const
{
    // E.g. the caption Commit gives "Commit " followed by the formatted object types and names.
    return caption + " " + qvcs_ctrl::gFormatObjectTypesAndNames(objects);
}

// This label is fixed and is not passed through translation, unlike the captions.
CStringU TCommitDialogCustomization::GetKeepLockLabel() const { return CStringU("Keep Repo Lock"); }

std::vector<CStringU> TCommitDialogCustomization::GenerateCommitCommands(const qvcs_ctrl::TObjects& objects,
                                                                         const CStringU& message, bool keepLock) const
{
    return gBuildCommitCommands(objects, message, keepLock);
}

std::vector<CStringU> TCommitDialogCustomization::GenerateManageCommands(const qvcs_ctrl::TObjects& objects,
                                                                         const CStringU& message, bool keepLock) const
{
    return gBuildManageCommands(objects, message, keepLock);
}

std::vector<CStringU> TCommitDialogCustomization::GenerateUnmanageCommands(const qvcs_ctrl::TObjects& objects) const
{
    return gBuildUnmanageCommands(objects);
}

} // namespace qor::gui
