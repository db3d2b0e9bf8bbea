/*
 * Computes the keyboard order of a window from widget geometry. Tab stops are collected in root
 * coordinates, sorted into rows by their tops, and each row is sorted left to right.
 * gArrangeTabOrder chains that order with chosen controls moved to the end. The focus helpers
 * reuse the same order to pick the first enabled text field, else the first enabled control.
 */
#include "foundation/FocusOrder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace qor::gui {

namespace {

// A part of a compound control (the line edit of a combo box, an editor in a
// table) or of another window: its owner decides where it stands.
bool IsInnerPart(const QWidget& widget, const QWidget& root)
{
    // The walk stops at root, so root itself being a combo box or item view does not hide its
    // children.
    for (const QWidget* up = widget.parentWidget(); up && up != &root; up = up->parentWidget()) {
        if (up->isWindow() || qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up))
            return true;
    }
    return false;
}

struct TPlaced {
    QWidget* widget;
    QRect rect; // in root's coordinates
};

} // namespace

std::vector<QWidget*> gReadingOrderTabStops(QWidget& root)
{
    std::vector<TPlaced> placed;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // Skipped: controls that never take Tab focus, controls that delegate focus, separate
        // windows, controls hidden within root, and inner parts of compound controls.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->isWindow() ||
            !widget->isVisibleTo(&root) || IsInnerPart(*widget, root))
            continue;
        placed.push_back({widget, QRect(widget->mapTo(&root, QPoint(0, 0)), widget->size())});
    }
    // A stable sort keeps children's order for equal tops, so the result is repeatable.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TPlaced& a, const TPlaced& b) { return a.rect.top() < b.rect.top(); });
    // Rows: a control whose middle lies above the bottom of the row's first
    // control stands beside it (a tall list takes the buttons at its right).
    std::vector<QWidget*> order;
    for (std::size_t first = 0; first < placed.size();) {
        const int bottom = placed[first].rect.bottom();
        std::size_t end = first + 1;
        // The row takes controls whose vertical middle is at or above the first one's bottom: a
        // list spanning 0 to 199 takes a button at 10 to 29, whose middle is 20.
        while (end < placed.size() && placed[end].rect.center().y() <= bottom)
            ++end;
        // Within a row, equal lefts fall back to the top, so a column of buttons beside a list
        // goes downward.
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(first),
                         placed.begin() + static_cast<std::ptrdiff_t>(end), [](const TPlaced& a, const TPlaced& b) {
                             return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left()
                                                                   : a.rect.top() < b.rect.top();
                         });
        for (std::size_t i = first; i < end; ++i)
            order.push_back(placed[i].widget);
        first = end;
    }
    return order;
}

void gArrangeTabOrder(QWidget& root, const std::vector<QWidget*>& last)
{
    std::vector<QWidget*> order = gReadingOrderTabStops(root);
    // The last controls are taken out first so they appear only once, at the end, in the order
    // given.
    std::erase_if(order, [&](QWidget* w) { return std::find(last.begin(), last.end(), w) != last.end(); });
    for (QWidget* w : last)
        if (w)
            order.push_back(w);
    // Consecutive setTabOrder calls link each stop to the next; fewer than two stops leaves the
    // order untouched.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool gIsTextField(const QWidget& widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&widget))
        return !spin->isReadOnly();
    return false;
}

QWidget* gFirstFocusTarget(QWidget& root)
{
    const std::vector<QWidget*> order = gReadingOrderTabStops(root);
    // Two passes: a text field anywhere wins over an earlier button.
    for (QWidget* widget : order)
        if (gIsTextField(*widget) && widget->isEnabled())
            return widget;
    for (QWidget* widget : order)
        if (widget->isEnabled())
            return widget;
    return nullptr;
}

QWidget* gFocusFirstTextFieldIfNone(QWidget& root)
{
    // Focus already on an enabled, visible control inside root is kept and null is returned.
    if (const QWidget* current = root.focusWidget(); current && current != &root && root.isAncestorOf(current) &&
                                                     current->isEnabled() && current->isVisibleTo(&root))
        return nullptr;
    QWidget* first = gFirstFocusTarget(root);
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    return first;
}

} // namespace qor::gui
