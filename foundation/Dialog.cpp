#include "foundation/Dialog.h"

#include "foundation/ModalDialog.h"

#include <QApplication>
#include <QLayout>

namespace qor::gui {

TDialogBase::TDialogBase(unsigned templateId, QWidget* parent, bool resizable)
    : QDialog(parent), m_templateId(templateId), m_resizable(resizable)
{
    setObjectName(QString::number(templateId & 0xFFFF));
    setSizeGripEnabled(resizable);
}

bool TDialogBase::OnInitDialog()
{
    // Every dialog in the application's UI font, its controls included.
    setFont(QApplication::font(this));
    if (QLayout* box = layout())
        box->setSizeConstraint(m_resizable ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
    return true;
}

void TDialogBase::EnsureInitialized()
{
    if (m_initialized)
        return;
    m_initialized = true;
    m_initResult = OnInitDialog();
}

int TDialogBase::DoModal()
{
    EnsureInitialized();
    if (!m_initResult) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return gExecModal(*this);
}

bool TDialogBase::Create()
{
    EnsureInitialized();
    if (!m_initResult)
        return false;
    show();
    return true;
}

void TDialogBase::BeginModalState() { setEnabled(false); }

void TDialogBase::EndModalState() { setEnabled(true); }

TDialog::TDialog(unsigned templateId, QWidget* parent) : TDialogBase(templateId, parent, false) {}

TResizeDialog::TResizeDialog(unsigned templateId, QWidget* parent) : TDialogBase(templateId, parent, true) {}

} // namespace qor::gui
