/*
 * Builds the New Property dialog and the property new-name dialog and runs each modally for the
 * Properties pane. In the New dialog, OnInitDialog fills the type list, and every edit of the name
 * or value and every type pick goes through UpdateOkButton. UpdateOkButton marks bad fields,
 * explains a bad value and enables OK only when both texts pass. accept copies the fields into the
 * result that GetResult hands back. The two Run methods copy that result out only when the dialog
 * ends with Accepted, so a cancelled dialog leaves the caller's result untouched.
 */
#include "dialogs/property/PropertyDialogs.h"

#include "dialogs/DialogLayout.h"
#include "dialogs/property/PropertyDialogIds.h"
#include "dialogs/property/PropertyNameFormats.h"
#include "foundation/CStringUQt.h"
#include "panes/properties/PropertyTypeTable.h"
#include "platform/ctrl/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Sets a dynamic "invalid" property and a red text style together; passing false drops the style
// again by setting an empty style sheet.
void MarkInvalid(QLineEdit* edit, bool invalid)
{
    // Marked, never blocked: the text stays as typed.
    edit->setProperty("invalid", invalid);
    edit->setStyleSheet(invalid ? QStringLiteral("QLineEdit { color: #c0392b; }") : QString());
}

} // namespace

TPropertyNewDlg::TPropertyNewDlg(const CStringU& title, QWidget* parent)
    : TDialog(cDlgPropertyNew, parent), m_title(title)
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_name = WithId(new QLineEdit(this), cIdPropertyName);
    m_type = WithId(new QComboBox(this), cIdPropertyType);
    m_value = WithId(new QLineEdit(this), cIdPropertyValue);
    grid->addWidget(gMakeLabel(this, "__$$Translatable$$_Property name:"), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(gMakeLabel(this, "__$$Translatable$$_Property type:"), 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(gMakeLabel(this, "__$$Translatable$$_Property value:"), 2, 0);
    grid->addWidget(m_value, 2, 1);
    grid->setColumnMinimumWidth(1, 280);
    layout->addLayout(grid);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("PropertyValueProblem"));
    layout->addWidget(m_problem);
    m_overwrite = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Overwrite"), this), cIdPropertyOverwrite);
    layout->addWidget(m_overwrite);
    m_ok = gAddOkCancel(*this, *layout);
    connect(m_name, &QLineEdit::textChanged, this, [this]() { UpdateOkButton(); });
    connect(m_value, &QLineEdit::textChanged, this, [this]() { UpdateOkButton(); });
    // activated fires only on user picks, not on programmatic index changes, which is why
    // OnInitDialog calls OnTypeChanged itself after choosing the initial type.
    connect(m_type, qOverload<int>(&QComboBox::activated), this, [this]() { OnTypeChanged(); });
}

bool TPropertyNewDlg::OnInitDialog()
{
    if (!TDialog::OnInitDialog())
        return false;
    setWindowTitle(gToQString(m_title));
    for (int code : gNewPropertyTypeCodes())
        m_type->addItem(gToQString(gPropertyTypeNameOrNumber(code)), code);
    m_type->setCurrentIndex(m_type->count() - 1); // string
    // Without this call the value field would stay empty and OK unchecked, since setCurrentIndex
    // above does not emit activated.
    OnTypeChanged();
    m_name->setFocus(Qt::OtherFocusReason);
    return true;
}

void TPropertyNewDlg::OnTypeChanged()
{
    // The new type's default replaces the value; the change re-checks OK.
    m_value->setText(gToQString(gPropertyDefaultValue(m_type->currentData().toInt())));
    // Called explicitly because setText emits textChanged only when the text really changes, while
    // the value pattern changes with the type even when the default text is the same.
    UpdateOkButton();
}

void TPropertyNewDlg::UpdateOkButton()
{
    const bool nameOk = gMatchesWholeText(gPropertyNamePattern(), m_name->text());
    const bool valueOk = gMatchesWholeText(gPropertyValuePattern(m_type->currentData().toInt()), m_value->text());
    // An empty name is not marked, so a fresh dialog shows no red, yet it still keeps OK disabled
    // through nameOk unless the name pattern accepts empty text.
    MarkInvalid(m_name, !nameOk && !m_name->text().isEmpty());
    MarkInvalid(m_value, !valueOk);
    // The label names the type as shown in the combo and is cleared as soon as the value passes.
    m_problem->setText(
        valueOk
            ? QString()
            : qlang::gTranslate("__$$Translatable$$_The value does not suit the type %1.").arg(m_type->currentText()));
    m_ok->setEnabled(nameOk && valueOk);
}

void TPropertyNewDlg::accept()
{
    // Re-checks here so that accept never stores fields that fail the patterns, whichever path
    // called it.
    UpdateOkButton();
    if (!m_ok->isEnabled())
        return;
    m_result.name = gFromQString(m_name->text());
    // Stores the displayed type name, not the numeric code kept in the item data.
    m_result.typeName = gFromQString(m_type->currentText());
    m_result.value = gFromQString(m_value->text());
    m_result.overwrite = m_overwrite->isChecked();
    TDialog::accept();
}

TPropertyNewNameDialog::TPropertyNewNameDialog(const CStringU& name, TPropertyNameMode mode, QWidget* parent)
    : TDialog(cDlgPropertyNewName, parent), m_givenName(name), m_mode(mode)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gMakeLabel(this, "__$$Translatable$$_New property name:", cIdPropertyNewNameLabel));
    m_newName = WithId(new QLineEdit(this), cIdPropertyNewName);
    m_newName->setMinimumWidth(300);
    layout->addWidget(m_newName);
    m_overwrite = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Overwrite"), this), cIdPropertyOverwrite);
    layout->addWidget(m_overwrite);
    gAddOkCancel(*this, *layout);
}

bool TPropertyNewNameDialog::OnInitDialog()
{
    if (!TDialog::OnInitDialog())
        return false;
    setWindowTitle(gToQString(gPropertyNameDialogTitle(m_mode, m_givenName)));
    // The proposal, e.g. size_copy when duplicating size, is only a starting text; accept takes
    // whatever the user leaves there.
    m_newName->setText(gToQString(gPropertyNameDialogProposal(m_mode, m_givenName)));
    return true;
}

void TPropertyNewNameDialog::accept()
{
    // No pattern check here, unlike the New dialog: the text is taken exactly as typed.
    m_result.newName = gFromQString(m_newName->text());
    m_result.overwrite = m_overwrite->isChecked();
    TDialog::accept();
}

bool TPropertyDialogsImpl::RunNew(QWidget* parent, const CStringU& title, TPropertyNewResult& result)
{
    TPropertyNewDlg dialog(title, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

bool TPropertyDialogsImpl::RunNewName(QWidget* parent, const CStringU& name, TPropertyNameMode mode,
                                      TPropertyNameResult& result)
{
    TPropertyNewNameDialog dialog(name, mode, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

} // namespace qor::gui
