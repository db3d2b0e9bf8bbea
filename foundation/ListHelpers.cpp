/*
 * Reads the chosen or typed text of combo boxes, splits '/'-separated list items, and moves
 * selected items between list widgets, converting each Qt text to and from CStringU.
 */
#include "foundation/ListHelpers.h"

#include "foundation/CStringUQt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace qor::gui {

CStringU gGetComboWindowText(const QComboBox& combo)
{
    if (const QLineEdit* edit = combo.lineEdit())
        return gFromQString(edit->text());
    return gFromQString(combo.currentText());
}

CStringU gGetComboText(const QComboBox& combo, bool verbatim)
{
    // For a combo without an edit field this is the current item's text, so the match below holds
    // whenever an item is current.
    const QString typed = gToQString(gGetComboWindowText(combo));
    const int current = combo.currentIndex();
    // An editable combo keeps its current index while the user types over it;
    // the item counts as chosen only while the field still shows it.
    if (current >= 0 && (!combo.isEditable() || combo.itemText(current) == typed))
        return gFromQString(combo.itemText(current));
    if (verbatim)
        return gFromQString(typed);
    // Gives the first item matching without regard to case, in its own spelling: typed "LIB" with
    // item "lib" gives "lib".
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).compare(typed, Qt::CaseInsensitive) == 0)
            return gFromQString(combo.itemText(i));
    }
    return CStringU();
}

std::vector<CStringU> gReadListBoxPairs(const QListWidget& list)
{
    std::vector<CStringU> pairs;
    for (int i = 0; i < list.count(); ++i) {
        const QString text = list.item(i)->text();
        if (text.isEmpty())
            continue;
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            // Keeps one entry for each non-empty item.
            pairs.emplace_back();
            continue;
        }
        // "lib/cat/x" gives "cat": the text after the first slash, up to the next one.
        pairs.push_back(gFromQString(text.mid(slash + 1).section(QLatin1Char('/'), 0, 0)));
    }
    return pairs;
}

void gMoveSelectedListBoxItems(QListWidget& source, QListWidget& target)
{
    std::vector<int> rows;
    for (const QListWidgetItem* item : source.selectedItems())
        rows.push_back(source.row(item));
    // Selection order can differ from row order, so sort them to add items in list order.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        target.addItem(source.item(row)->text());
    // Removes from the highest row down so the lower rows keep their indices; takeItem hands the
    // item over, so it is deleted here.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete source.takeItem(*it);
}

} // namespace qor::gui
