/*
 * Implements a multi-name chooser: a line edit whose text is parsed against a map of known names,
 * plus a "..." button that opens a check-list dialog over a copy of that map. Every text change,
 * whether typed or set by code, re-parses the text, which sets each name's chosen flag and lists
 * unknown names in the tooltip. The dialog keeps its own map m_all and shows only the names
 * matching the search. m_filling blocks OnItemChanged while code changes check states, and
 * ReadBackStates copies the shown states into m_all before the list is rebuilt and on OK.
 */
#include "dialogs/MultiChoice.h"

#include "dialogs/DialogIds.h"
#include "dialogs/DialogLayout.h"
#include "foundation/CStringUQt.h"
#include "platform/ctrl/Translate.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

constexpr int cNameRole = Qt::UserRole;

QString gSelectAllText() { return qlang::gTranslate("__$$Translatable$$_(Select All)"); }
QString gBlankText() { return qlang::gTranslate("__$$Translatable$$_(Blank)"); }

} // namespace

// Example: {"a", "b", "c"} gives "a; b; c"; an empty vector gives an empty text.
CStringU gJoinChoices(const std::vector<CStringU>& names)
{
    CStringU text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += "; ";
        text += names[i];
    }
    return text;
}

std::vector<CStringU> gParseChoices(const CStringU& text, TChoiceMap& names)
{
    // Every flag is cleared first, so a name missing from the text ends up unchosen.
    for (auto& entry : names)
        entry.second = false;
    std::vector<CStringU> unknown;
    // Empty parts are dropped, so "a;; b" yields the tokens "a" and "b". A known name given twice
    // is simply chosen twice, while an unknown one appears twice in the result.
    const QStringList tokens = gToQString(text).split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        const CStringU name = gFromQString(token.trimmed());
        if (name.IsEmpty())
            continue;
        auto found = names.find(name);
        // An unknown name does not end the reading: the names after it count,
        // and the caller tells the user which names it did not know.
        if (found == names.end())
            unknown.push_back(name);
        else
            found->second = true;
    }
    return unknown;
}

TMultiChoiceControl::TMultiChoiceControl(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_edit->setObjectName(QString::number(cIdChoiceEdit));
    m_button->setObjectName(QString::number(cIdChoiceBrowse));
    m_button->setText(QStringLiteral("..."));
    setFocusProxy(m_edit);
    // textChanged also fires for SetText, so programmatic text keeps m_names in step as well.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditUpdate(); });
    connect(m_button, &QToolButton::clicked, this, [this] { OnBrowse(); });
}

TMultiChoiceControl* gMakeChoice(QWidget* parent, int id)
{
    auto* control = new TMultiChoiceControl(parent);
    control->setObjectName(QString::number(id));
    control->setMinimumWidth(260);
    return control;
}

void TMultiChoiceControl::SetChoices(const std::vector<CStringU>& names, bool chosen)
{
    m_names.clear();
    // The flags set here are overwritten as soon as SetText changes the text, because the change
    // is re-parsed. With chosen false, the old text is kept and nothing is re-parsed.
    for (const CStringU& name : names)
        m_names[name] = chosen;
    if (chosen)
        SetText(gJoinChoices(names));
}

std::vector<CStringU> TMultiChoiceControl::GetCheckedNames() const
{
    std::vector<CStringU> names;
    // The map is iterated, so the result comes out in CStringU order, not in text order.
    for (const auto& [name, chosen] : m_names)
        if (chosen)
            names.push_back(name);
    return names;
}

void TMultiChoiceControl::SetTextIfEmpty(const CStringU& text)
{
    if (m_edit->text().isEmpty())
        SetText(text);
}

void TMultiChoiceControl::SetText(const CStringU& text) { m_edit->setText(gToQString(text)); }

CStringU TMultiChoiceControl::GetText() const { return gFromQString(m_edit->text()); }

void TMultiChoiceControl::OnEditUpdate()
{
    const std::vector<CStringU> unknown = gParseChoices(GetText(), m_names);
    m_edit->setToolTip(unknown.empty() ? QString()
                                       : qlang::gTranslate("__$$Translatable$$_Unknown names: ") +
                                             gToQString(gJoinChoices(unknown)));
}

void TMultiChoiceControl::OnBrowse()
{
    // The dialog works on its own copy of m_names, so Cancel leaves the control untouched.
    TMultiChoiceDlg dialog(m_names, this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    std::vector<CStringU> chosen;
    for (const auto& [name, on] : dialog.GetAllNames())
        if (on)
            chosen.push_back(name);
    // Setting the text fires OnEditUpdate, which brings m_names in line with the dialog's choice.
    SetText(gJoinChoices(chosen));
}

TMultiChoiceDlg::TMultiChoiceDlg(const TChoiceMap& names, QWidget* parent)
    : TResizeDialog(cDlgMultiChoice, parent), m_search(WithId(new QLineEdit(this), cIdChoiceSearch)),
      m_list(WithId(new QListWidget(this), cIdChoiceList)), m_all(names)
{
    setWindowTitle(qlang::gTranslate("__$$Translatable$$_Select"));
    auto* column = new QVBoxLayout(this);
    m_search->setPlaceholderText(qlang::gTranslate("__$$Translatable$$_Search"));
    column->addWidget(m_search);
    column->addWidget(m_list, 1);
    gAddOkCancel(*this, *column);
    connect(m_search, &QLineEdit::textChanged, this, [this] { OnSearchChanged(); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });
    resize(460, 290);
    Refill();
}

// Rebuilds the list from m_all under the current search. Row 0 is always "(Select All)", and every
// later row stores its real name under cNameRole.
void TMultiChoiceDlg::Refill()
{
    m_filling = true;
    m_list->clear();
    auto* all = new QListWidgetItem(gSelectAllText(), m_list);
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    const QString pattern = m_search->text();
    // Appending '*' and anchoring the pattern makes the search a case-insensitive prefix wildcard
    // match. For example, "ab" matches "Abc" but not "xab", while "*ab" matches both.
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(
                                       pattern + QLatin1Char('*'), QRegularExpression::UnanchoredWildcardConversion),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(match.pattern()), match.patternOptions());
    for (const auto& [name, chosen] : m_all) {
        const QString text = gToQString(name);
        if (!pattern.isEmpty() && !anchored.match(text).hasMatch())
            continue;
        auto* item = new QListWidgetItem(text.isEmpty() ? gBlankText() : text);
        // The shown text may be the "(Blank)" caption, so ReadBackStates reads the name from this
        // role.
        item->setData(cNameRole, text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        // "(Blank)" stands second, right after "(Select All)".
        if (text.isEmpty())
            m_list->insertItem(1, item);
        else
            m_list->addItem(item);
    }
    m_filling = false;
    UpdateRootState();
}

void TMultiChoiceDlg::UpdateRootState()
{
    // Only shown rows are counted. For example, 3 shown with 1 checked gives PartiallyChecked;
    // with no value rows, 0 == 0 gives Checked.
    const int values = m_list->count() - 1;
    int checked = 0;
    for (int i = 1; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            ++checked;
    m_filling = true;
    m_list->item(0)->setCheckState(checked == values ? Qt::Checked
                                                     : (checked > 0 ? Qt::PartiallyChecked : Qt::Unchecked));
    m_filling = false;
}

void TMultiChoiceDlg::OnItemChanged(QListWidgetItem* item)
{
    if (m_filling)
        return;
    if (m_list->row(item) == 0) {
        // A click moves a PartiallyChecked root to Checked; any state but Unchecked checks every
        // shown row. Names hidden by the search keep their states in m_all.
        const Qt::CheckState state = item->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
        m_filling = true;
        // The loop starts at row 0, so the root takes the new state too; m_filling keeps these
        // changes from re-entering this handler.
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(state);
        m_filling = false;
        return;
    }
    UpdateRootState();
}

void TMultiChoiceDlg::ReadBackStates()
{
    // Only shown rows are written back; hidden names keep the value already held in m_all.
    for (int i = 1; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        m_all[gFromQString(item->data(cNameRole).toString())] = item->checkState() != Qt::Unchecked;
    }
}

void TMultiChoiceDlg::OnSearchChanged()
{
    // What the user checked stays checked while the search hides it.
    ReadBackStates();
    Refill();
}

void TMultiChoiceDlg::accept()
{
    // The states are read back before the base accept, so GetAllNames is current once the dialog
    // returns.
    ReadBackStates();
    TResizeDialog::accept();
}

} // namespace qor::gui
