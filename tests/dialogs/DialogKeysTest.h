#pragma once
// Driving a shown dialog with the keyboard, as a user does: the window is
// active, keys go to the focused control, Qt's completion and focus rules
// take part.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qor::gui::test {

/// @brief Shows the window and makes it the active one.
inline void gShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

/// @brief The control that has the keyboard.
inline QWidget* gFocused() { return QApplication::focusWidget(); }

/// @brief Types text into the focused control, key by key.
inline void gType(const char* text) { QTest::keyClicks(gFocused(), QString::fromUtf8(text)); }

/// @brief Presses one key on the focused control, with the modifier keys
/// held down for it and let go after it.
inline void gPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(gFocused(), key, modifiers);
    // QTest lets go of a modifier key in an event that still names it, and
    // the application then takes it as held by later clicks and keys.
    const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {
        {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
    for (const auto& [modifier, modifierKey] : keys)
        if (modifiers.testFlag(modifier))
            QTest::keyRelease(gFocused(), modifierKey, Qt::NoModifier);
}

/// @brief A control's name for messages and tables: its id, with the id of
/// the compound control it belongs to ("211/1223" is the field of selector
/// 211, "1007/edit" the field of path 1007).
inline std::string gControlName(const QWidget* widget)
{
    if (!widget)
        return "(none)";
    std::string name = widget->objectName().toStdString();
    const QWidget* parent = widget->parentWidget();
    while (parent && parent->objectName().isEmpty() && !parent->isWindow())
        parent = parent->parentWidget();
    if (parent && !parent->isWindow()) {
        bool numeric = false;
        parent->objectName().toInt(&numeric);
        if (numeric)
            name = parent->objectName().toStdString() + "/" + name;
    }
    return name;
}

} // namespace qor::gui::test
