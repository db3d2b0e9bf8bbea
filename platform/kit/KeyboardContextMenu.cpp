/*
 * Installs a filter on an item view that turns the Menu key or Shift+F10 into
 * customContextMenuRequested at the current item. The filter also swallows the view's
 * keyboard-caused context-menu event, so only one menu opens.
 */
#include "platform/kit/KeyboardContextMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace kit {

namespace {

bool gIsMenuKey(const QKeyEvent& event)
{
    // The keypad flag is dropped, so only the modifiers actually held are compared.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

class TKeyboardContextMenu : public QObject {
public:
    explicit TKeyboardContextMenu(QAbstractItemView& view) : QObject(&view), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_view)
            return false;
        if (event->type() == QEvent::ContextMenu)
            return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        if (event->type() != QEvent::KeyPress || !gIsMenuKey(*static_cast<QKeyEvent*>(event)))
            return false;
        QModelIndex index = m_view.currentIndex();
        // Without a current item, the first selected index is used. With neither, the position
        // stays at (-1, -1), outside every item.
        if (!index.isValid() && m_view.selectionModel() != nullptr && m_view.selectionModel()->hasSelection())
            index = m_view.selectionModel()->selectedIndexes().front();
        QPoint position(-1, -1);
        if (index.isValid()) {
            m_view.scrollTo(index);
            position = m_view.visualRect(index).center();
        }
        emit m_view.customContextMenuRequested(position);
        return true;
    }

private:
    QAbstractItemView& m_view;
};

} // namespace

// The filter is a child of the view, so it is destroyed with the view.
void gOpenContextMenuByKeys(QAbstractItemView& view) { view.installEventFilter(new TKeyboardContextMenu(view)); }

} // namespace kit
