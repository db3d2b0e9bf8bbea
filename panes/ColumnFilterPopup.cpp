/*
 * A frameless tool popup that edits a copy of one column's filter. Load stores that filter in
 * m_edited and the column's values with their pass flags in m_all. Each change of the search text
 * or of a toggle updates m_edited, and Narrow refills the list with the values the pattern alone
 * matches. OK turns the checked list items into the kept values and hands the result to the apply
 * handler, while Clear Filter hands back an empty filter. Every way out goes through Close, which
 * resets the column and calls the close handler.
 */
#include "panes/ColumnFilterPopup.h"

#include "foundation/CStringUQt.h"
#include "foundation/FocusOrder.h"
#include "foundation/TriStateTreeControl.h"
#include "platform/ctrl/Translate.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

QPushButton* Button(QWidget* parent, int id, const char* text, bool checkable)
{
    auto* button = new QPushButton(qlang::gTranslate(text), parent);
    // The object name is the id as text; GetButton finds buttons by it.
    button->setObjectName(QString::number(id));
    button->setCheckable(checkable);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TColumnFilterDialog::TColumnFilterDialog(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(cId));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QString::number(cSearchId));
    m_search->setPlaceholderText(qlang::gTranslate("__$$Translatable$$_Search"));
    layout->addWidget(m_search);
    auto* toggles = new QHBoxLayout;
    m_case = Button(this, cCaseId, "__$$Translatable$$_Case", true);
    m_whole = Button(this, cWholeId, "__$$Translatable$$_Whole", true);
    m_regex = Button(this, cRegExId, "__$$Translatable$$_RegEx", true);
    for (QPushButton* b : {m_case, m_whole, m_regex})
        toggles->addWidget(b);
    toggles->addStretch();
    layout->addLayout(toggles);
    m_tree = new TTriStateTreeControl(this);
    m_tree->setObjectName(QString::number(cValuesId));
    m_tree->SetCaptions(qlang::gTranslate("__$$Translatable$$_(Select All)"),
                        qlang::gTranslate("__$$Translatable$$_(Blank)"));
    layout->addWidget(m_tree, 1);
    auto* bottom = new QHBoxLayout;
    m_clear = Button(this, cClearId, "__$$Translatable$$_Clear Filter", false);
    m_ok = Button(this, cOkId, "__$$Translatable$$_OK", false);
    m_cancel = Button(this, cCancelId, "__$$Translatable$$_Cancel", false);
    bottom->addWidget(m_clear);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(bottom);
    // The template's 182 x 161 dialog units in this font.
    const QFontMetrics metrics(font());
    // Example: an average character width of 8 and a line height of 16 give a minimum of 364 by
    // 322 pixels.
    setMinimumSize(182 * metrics.averageCharWidth() / 4, 161 * metrics.height() / 8);

    // Qt flips a checkable button before clicked(); the handlers set the
    // states themselves, so undo Qt's flip first.
    QObject::connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { OnSearchChanged(t); });
    QObject::connect(m_case, &QPushButton::clicked, this, [this] {
        m_case->setChecked(!m_case->isChecked());
        OnCaseClicked();
    });
    QObject::connect(m_whole, &QPushButton::clicked, this, [this] {
        m_whole->setChecked(!m_whole->isChecked());
        OnMatchModeChanged(true);
    });
    QObject::connect(m_regex, &QPushButton::clicked, this, [this] {
        m_regex->setChecked(!m_regex->isChecked());
        OnMatchModeChanged(false);
    });
    QObject::connect(m_clear, &QPushButton::clicked, this, [this] { OnClearFilter(); });
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

QPushButton* TColumnFilterDialog::GetButton(int id) const
{
    for (QPushButton* b : {m_case, m_whole, m_regex, m_clear, m_ok, m_cancel})
        if (b->objectName() == QString::number(id))
            return b;
    // Only the six buttons are searched, so the search and list ids give null.
    return nullptr;
}

void TColumnFilterDialog::Load(int column, const TColumnFilter& filter, std::map<CStringU, bool> values)
{
    m_loading = true;
    m_column = column;
    // m_edited keeps the excluded set too, but Narrow does not consult it.
    m_edited = filter;
    m_all = std::move(values);
    m_case->setChecked(filter.matchCase);
    m_whole->setChecked(filter.wholeWord);
    m_regex->setChecked(filter.wildcard);
    // Clear Filter is enabled only when the loaded filter can hide something.
    m_clear->setEnabled(filter.IsActive());
    m_loading = false;
    const QString text = gToQString(filter.pattern);
    // Setting the same text emits nothing: fill the list either way.
    if (m_search->text() == text)
        OnSearchChanged(text);
    else
        m_search->setText(text);
}

void TColumnFilterDialog::Narrow()
{
    TColumnFilter probe = m_edited;
    std::map<CStringU, bool> shown;
    for (const auto& [value, checked] : m_all)
        if (probe.Matches(value, false))
            shown.emplace(value, checked);
    m_tree->SetItems(shown);
}

void TColumnFilterDialog::OnSearchChanged(const QString& text)
{
    // m_loading blocks updates while Load sets the toggles; Load clears it before setting the
    // text, so the list still gets filled.
    if (m_loading)
        return;
    m_edited.pattern = gFromQString(text);
    Narrow();
}

void TColumnFilterDialog::OnCaseClicked()
{
    // The click lambda undid Qt's flip, so this flip restores the state the click asked for.
    m_case->setChecked(!m_case->isChecked());
    m_edited.matchCase = m_case->isChecked();
    Narrow();
}

void TColumnFilterDialog::OnMatchModeChanged(bool wholeClicked)
{
    QPushButton* clicked = wholeClicked ? m_whole : m_regex;
    QPushButton* other = wholeClicked ? m_regex : m_whole;
    // Turning the clicked toggle on turns the other one off; turning it off leaves the other as it
    // is.
    if (!clicked->isChecked() && other->isChecked())
        other->setChecked(false);
    // Example: Whole off, RegEx on, Whole clicked: RegEx is cleared and Whole set, so wildcard
    // ends false and wholeWord true.
    clicked->setChecked(!clicked->isChecked());
    m_edited.wildcard = m_regex->isChecked();
    m_edited.wholeWord = m_whole->isChecked();
    Narrow();
}

void TColumnFilterDialog::OnOk()
{
    TColumnFilter result = m_edited;
    result.pattern = gFromQString(m_search->text());
    // Every value starts excluded and only checked list items are erased, so values the search
    // narrowed out of the list stay excluded; item 0 is not read.
    result.excluded.clear();
    for (const auto& [value, checked] : m_all)
        result.excluded.insert(value);
    // Items carry their values: a real value that reads "(Blank)" stays itself.
    for (int i = 1; i < m_tree->GetItemCount(); ++i)
        if (m_tree->GetState(i) == TTriStateTreeControl::eChecked)
            result.excluded.erase(m_tree->GetValue(i));
    // The column is saved first because Close sets m_column to -1; the close handler runs before
    // the apply handler.
    const int column = m_column;
    Close();
    if (m_apply)
        m_apply(column, result);
}

void TColumnFilterDialog::OnClearFilter()
{
    m_edited.Clear();
    const int column = m_column;
    Close();
    if (m_apply)
        m_apply(column, TColumnFilter());
}

void TColumnFilterDialog::Cancel() { Close(); }

bool TColumnFilterDialog::JustClosed(int column) const
{
    // Example: closed by losing focus at t and asked for the same column at t+120 ms gives true;
    // at t+300 ms it gives false.
    return column == m_closedColumn && std::chrono::steady_clock::now() - m_closedAt < std::chrono::milliseconds(300);
}

void TColumnFilterDialog::Close()
{
    // A column of -1 marks that no column is loaded; GetColumn reports it.
    m_column = -1;
    hide();
    if (m_onClose)
        m_onClose();
}

void TColumnFilterDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Focus on Clear Filter or Cancel clicks that button; focus anywhere else, the toggles
        // included, means OK.
        if (focusWidget() == m_clear || focusWidget() == m_cancel)
            static_cast<QPushButton*>(focusWidget())->click();
        else
            OnOk();
        event->accept();
        return;
    case Qt::Key_Escape:
        Cancel();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TColumnFilterDialog::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    gArrangeTabOrder(*this, {m_ok, m_cancel});
    m_search->setFocus(Qt::PopupFocusReason);
    // With the text selected, typing replaces the loaded pattern at once.
    m_search->selectAll();
}

void TColumnFilterDialog::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A click elsewhere takes the focus away: that is a Cancel.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        // Column and time are recorded before Cancel because Close sets m_column to -1; JustClosed
        // compares against these.
        m_closedColumn = m_column;
        m_closedAt = std::chrono::steady_clock::now();
        Cancel();
    }
}

} // namespace qor::gui
