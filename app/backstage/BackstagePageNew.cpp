#include "app/backstage/BackstagePageNew.h"

#include "app/commands/ModelAccess.h"
#include "command/LibDefsCommandTexts.h"
#include "dialogs/DialogHelpers.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "panes/GuiMessages.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/ctrl/Translate.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qor::gui {

TBackstagePageNewLibDefs::TBackstagePageNewLibDefs(TRunCommand run, QWidget* parent)
    : TBackstagePageWithCaption(cId, cCaptionId, cSeparatorId, "__$$Translatable$$_Create library definition file",
                                parent),
      m_run(std::move(run))
{
    auto* nameLabel = gTranslatable(new QLabel(GetBody()), "__$$Translatable$$_Name:");
    gNamed(nameLabel, cNameLabelId);
    auto* pathLabel = gTranslatable(new QLabel(GetBody()), "__$$Translatable$$_Path:");
    gNamed(pathLabel, cPathLabelId);
    m_name = new QLineEdit(GetBody());
    gNamed(m_name, cNameId);
    m_path = new TBrowseEdit(GetBody());
    m_path->Initialize(TBrowseEdit::eFolder);
    m_path->SetBaseFolderSource([] { return gOpenFileFolder(gModel()); });
    gNamed(m_path->Edit(), cPathId);
    nameLabel->setBuddy(m_name);
    pathLabel->setBuddy(m_path->Edit());
    m_create = gTranslatable(new QPushButton(GetBody()), "__$$Translatable$$_Create");
    gNamed(m_create, cCreateId);
    m_create->setMinimumWidth(130);

    auto* grid = new QGridLayout(GetBody());
    grid->setContentsMargins(0, 8, 0, 0);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(pathLabel, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_create, 2, 1, Qt::AlignRight);
    grid->setColumnMinimumWidth(1, 380);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);

    connect(m_path->Edit(), &QLineEdit::textChanged, this, [this] { OnPathChange(); });
    connect(m_create, &QPushButton::clicked, this, [this] { OnCreateButton(); });
    // Enter in either field presses Create.
    for (QLineEdit* field : {m_name, m_path->Edit()})
        gPressOnEnter(field, m_create);
    ResetFields();
}

void TBackstagePageNewLibDefs::ResetFields()
{
    m_name->setText(qlang::gTranslate("__$$Translatable$$_lib.defs"));
    m_path->SetText(CStringU());
    OnPathChange();
}

void TBackstagePageNewLibDefs::OnPathChange() { m_create->setEnabled(!m_path->Edit()->text().isEmpty()); }

void TBackstagePageNewLibDefs::OnCreateButton()
{
    if (m_path->Edit()->text().isEmpty())
        return; // the button is off then; a direct call changes nothing either
    QString name = m_name->text();
    if (name.isEmpty())
        name = qlang::gTranslate("__$$Translatable$$_lib.defs");
    const CStringU command = gBuildLibDefsNewCommand(m_path->Text(), gFromQString(name));
    // A file made here is one the designer will come back to: once it exists,
    // the recent lists hear of it as of a file opened through the dialog.
    // The folder by the rule of every command: a relative one is taken from
    // the open file's folder, as "libdefs new" takes it.
    const QString created = QDir(gToQString(gPathAsCommandsTakeIt(m_path->Text()))).filePath(name);
    if (m_run(command, eResultShown) == 0 && QFileInfo(created).isFile())
        qor::core::TMessageBroadcaster<TRecentLibDefsAddedMsg>::BroadcastMessage(
            TRecentLibDefsAddedMsg{gFromQString(QFileInfo(created).absoluteFilePath())});
    ResetFields();
}

} // namespace qor::gui
