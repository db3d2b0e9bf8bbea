/*
 * Implements the shared dialog base: set-up runs once, lazily, before the first modal run or
 * modeless show, and its result gates both. The first show event then fixes the keyboard order and
 * the starting focus. The modal state only toggles the enabled flag, so nothing else changes while
 * a child dialog is open.
 */
#include "foundation/Dialog.h"

#include "foundation/FocusOrder.h"
#include "foundation/ModalDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLayout>
#include <QPushButton>

namespace qor::gui {

TDialogBase::TDialogBase(unsigned templateId, QWidget* parent, bool resizable)
    : QDialog(parent), m_templateId(templateId), m_resizable(resizable)
{
    // Only the low 16 bits become the name: 0x10065 gives "101".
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
    // The flag is set before OnInitDialog runs, so a call to EnsureInitialized from inside the
    // set-up does not run it again.
    m_initialized = true;
    m_initResult = OnInitDialog();
}

int TDialogBase::DoModal()
{
    EnsureInitialized();
    // A refused set-up stores and returns Rejected without the dialog ever showing.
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

void TDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events come again after hiding; the order and focus are set only on the first.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The buttons of this dialog, not of a child dialog that happens to be open.
    auto own = [this](const char* id) -> QWidget* {
        for (QPushButton* button : findChildren<QPushButton*>(QString::fromLatin1(id)))
            if (button->window() == this)
                return button;
        return nullptr;
    };
    // Tab leaves a table or list for the next control; the arrows move inside.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setTabKeyNavigation(false);
    // own() yields null when the dialog has no such button, and gArrangeTabOrder passes over
    // nulls.
    gArrangeTabOrder(*this, {own("1"), own("2")});
    gFocusFirstTextFieldIfNone(*this);
}

void TDialogBase::BeginModalState() { setEnabled(false); }

void TDialogBase::EndModalState() { setEnabled(true); }

TDialog::TDialog(unsigned templateId, QWidget* parent) : TDialogBase(templateId, parent, false) {}

TResizeDialog::TResizeDialog(unsigned templateId, QWidget* parent) : TDialogBase(templateId, parent, true) {}

} // namespace qor::gui
