/*
 * Builds the ribbon bar from the static layout, with each layout entry becoming a control that
 * shows the command table's action. It also wires the style combo and the four variant combos to
 * the look callback. Choosing a style shows that family's variant combo. Choosing a variant calls
 * applyLook with the look id stored as the item's data. ApplyLook works the other way: it makes
 * the combos show a look applied elsewhere, with m_syncing set so that activations during the sync
 * are ignored.
 */
#include "app/frame/Ribbon.h"

#include "app/commands/CommandIds.h"
#include "app/frame/LookTables.h"
#include "app/frame/RibbonLayout.h"
#include "panes/CommandTable.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace qor::gui {

TRibbon::TRibbon(TCommandTable& commands, QWidget* parentWidget, std::function<void(unsigned)> applyLook,
                 std::function<void()> openBackstage)
    : QObject(parentWidget), m_commands(commands), m_applyLook(std::move(applyLook))
{
    // The bar is parented to the window, not to this object.
    m_bar = new kit::TRibbonBar(parentWidget);
    m_bar->SetFileCaption(qlang::gTranslate("__$$Translatable$$_File"));
    m_bar->SetFileButtonHandler(std::move(openBackstage));

    // Counts the variant combos in layout order: the first four get families 0 to 3, and any
    // further ones are left unfilled and unwired.
    int substyle = 0;
    for (const TRibbonTabEntry& tab : gRibbonLayout()) {
        QWidget* page = m_bar->AddTab(tab.id, qlang::gTranslate(tab.caption));
        for (const TRibbonGroupEntry& groupEntry : tab.groups) {
            kit::TRibbonGroup* group = m_bar->AddGroup(page, groupEntry.id, qlang::gTranslate(groupEntry.caption));
            for (const TRibbonControlEntry& control : groupEntry.controls) {
                QAction* action = m_commands.GetAction(control.id);
                // A layout entry whose command has no action gets no control.
                if (action == nullptr)
                    continue;
                switch (control.kind) {
                case TRibbonControlKind::eLargeButton:
                    group->AddLargeButton(action);
                    break;
                case TRibbonControlKind::eLargePopup: {
                    auto* menu = new QMenu(m_bar);
                    // The menu is named by the popup's command id in decimal.
                    menu->setObjectName(QString::number(control.id));
                    for (unsigned item : control.menu)
                        if (QAction* itemAction = m_commands.GetAction(item))
                            menu->addAction(itemAction);
                    group->AddLargePopupButton(action, menu);
                    break;
                }
                case TRibbonControlKind::eCheckBox:
                    group->AddCheckBox(action);
                    break;
                case TRibbonControlKind::eComboBox: {
                    QComboBox* combo = group->AddComboBox(action, control.width);
                    if (control.id == cmd::cStyleCombo) {
                        m_styleCombo = combo;
                    } else if (substyle < 4) {
                        // The family index is kept on the widget as a property.
                        combo->setProperty("family", substyle);
                        for (const TLookVariant& variant : gLookVariants(substyle))
                            combo->addItem(qlang::gTranslate(variant.caption), variant.look);
                        // Stays hidden until its family is chosen.
                        combo->hide();
                        m_substyleCombos[substyle++] = combo;
                    }
                    break;
                }
                }
            }
        }
    }
    if (m_styleCombo != nullptr) {
        for (const char* name : gLookFamilyNames())
            m_styleCombo->addItem(qlang::gTranslate(name));
        // Starts with no family selected, so no variant combo shows until the user picks a style
        // or ApplyLook syncs one.
        m_styleCombo->setCurrentIndex(-1);
        connect(m_styleCombo, &QComboBox::activated, this, &TRibbon::OnStyleChosen);
    }
    for (QComboBox* combo : m_substyleCombos)
        if (combo != nullptr)
            connect(combo, &QComboBox::activated, this, [this, combo](int index) { OnVariantChosen(combo, index); });

    // The combos' own rules: the style is always there; the variants are not
    // for Windows 7 Scenic, which has none.
    m_commands.SetHandler(cmd::cStyleCombo, [] {});
    // Every variant combo shares this one command, which is disabled while family 3 is selected.
    m_commands.SetHandler(
        cmd::cSubstyleCombo, [] {},
        [this] {
            return TCommandUpdate{IsSubstyleEnabled(), {}};
        });
}

QComboBox* TRibbon::GetSubstyleCombo(int family) const
{
    // Out-of-range families give null, including -1 for an empty style selection.
    return family >= 0 && family < 4 ? m_substyleCombos[family] : nullptr;
}

// With no selection, currentIndex is -1, which counts as enabled.
bool TRibbon::IsSubstyleEnabled() const { return m_styleCombo == nullptr || m_styleCombo->currentIndex() != 3; }

void TRibbon::ShowSubstyleCombo()
{
    if (m_styleCombo == nullptr)
        return;
    QComboBox* next = GetSubstyleCombo(m_styleCombo->currentIndex());
    if (next == nullptr || next == m_visibleSubstyle)
        return;
    if (m_visibleSubstyle != nullptr)
        m_visibleSubstyle->hide();
    m_visibleSubstyle = next;
    m_visibleSubstyle->show();
    // The new combo opens with no variant chosen; UpdateNow then refreshes the enabled states for
    // the new family.
    m_visibleSubstyle->setCurrentIndex(-1);
    m_commands.UpdateNow();
}

void TRibbon::OnStyleChosen(int family)
{
    if (m_syncing)
        return;
    ShowSubstyleCombo();
    // Family 3's variant list is empty, so cLookLast is applied at once.
    if (family == 3 && m_applyLook)
        m_applyLook(cLookLast); // Windows 7 Scenic has no variant to wait for
}

void TRibbon::OnVariantChosen(QComboBox* combo, int index)
{
    // Ignores hidden combos and a cleared index of -1.
    if (m_syncing || combo != m_visibleSubstyle || index < 0)
        return;
    const unsigned look = combo->itemData(index).toUInt();
    if (m_applyLook)
        m_applyLook(look);
}

void TRibbon::ApplyLook(unsigned look, bool fromCombos)
{
    const std::optional<TLookStyle> style = gFindLookStyle(look);
    // Unknown looks and looks the user chose in the combos leave the combos as they are.
    if (!style || fromCombos || m_styleCombo == nullptr)
        return;
    m_syncing = true;
    m_styleCombo->setCurrentIndex(style->family);
    // The combo is switched only when the family differs, because ShowSubstyleCombo resets the
    // variant to none.
    if (m_visibleSubstyle != GetSubstyleCombo(style->family))
        ShowSubstyleCombo();
    if (m_visibleSubstyle != nullptr)
        m_visibleSubstyle->setCurrentIndex(m_visibleSubstyle->findData(look));
    m_syncing = false;
    // Called after m_syncing is cleared, so the update sees the synced style.
    m_commands.UpdateNow();
}

} // namespace qor::gui
