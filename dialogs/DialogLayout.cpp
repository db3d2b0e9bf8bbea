/*
 * Supplies the shared building blocks of the object dialogs: an OK/Cancel button box, labels and
 * check boxes whose object names carry numeric control ids, and a name check.
 */
#include "dialogs/DialogLayout.h"

#include "dialogs/DialogIds.h"
#include "platform/core/Utils.h"
#include "platform/ctrl/Translate.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace qor::gui {

QPushButton* gAddOkCancel(QDialog& dialog, QBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QString::number(cIdOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(cIdCancel));
    layout.addWidget(buttons);
    // Connecting to the virtual QDialog::accept and reject means an override such as
    // TMultiChoiceDlg::accept runs when OK is pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return ok;
}

QLabel* gMakeLabel(QWidget* parent, const char* translatable, int id)
{
    auto* label = new QLabel(qlang::gTranslate(translatable), parent);
    // An id of 0 leaves the object name empty, so plain captions carry no id.
    if (id)
        label->setObjectName(QString::number(id));
    return label;
}

QCheckBox* gMakeCheck(QWidget* parent, const char* translatable, int id)
{
    auto* box = new QCheckBox(qlang::gTranslate(translatable), parent);
    box->setObjectName(QString::number(id));
    return box;
}

bool gIsGoodName(const CStringU& name, qvcs::TVcsObjectType kind)
{
    // The empty test comes first, so the validator never sees an empty name.
    return !name.IsEmpty() && qor::core::utils::gIsValidOaObjectName(name, kind);
}

} // namespace qor::gui
