#pragma once
// Filling a field as the user does: in its shown, active window, the old text
// selected and typed over key by key, then Tab to leave the field. What
// listens to edits, validators, completers and the end of editing take part
// as they do on screen; setting the text would pass them all by.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace typing {

/// @brief Shows the field's window if needed, makes it the active one, and
/// gives the field the keyboard.
inline void gFocus(QWidget* field)
{
    // Nobody types into a field that is off.
    EXPECT_TRUE(field->isEnabled()) << field->objectName().toStdString();
    QWidget* window = field->window();
    if (!window->isVisible())
        window->show();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << field->objectName().toStdString();
    }
    field->setFocus(Qt::TabFocusReason);
}

/// @brief Ctrl+A, then lets go of Control in an event that no longer names
/// it (QTest's own release still does, and the keys after it would take
/// Control as held).
inline void gSelectAll(QWidget* field)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(field, Qt::Key_Control, Qt::NoModifier);
}

/// @brief Types over what the field holds (Delete for no text), without leaving it.
template <class TField>
void gTypeOver(TField* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    gFocus(field);
    gSelectAll(field);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

/// @brief Types over a line and leaves it with Tab, as the user moves on to the next control.
inline void gTypeInto(QLineEdit* field, const QString& text)
{
    gTypeOver(field, text);
    if (field)
        QTest::keyClick(field, Qt::Key_Tab);
}

/// @brief The line of an editable list.
inline void gTypeInto(QComboBox* combo, const QString& text)
{
    ASSERT_NE(combo, nullptr);
    gTypeInto(combo->lineEdit(), text);
}

/// @brief Types over a text of several lines and moves on to the next control
/// (Tab would type a tab there).
inline void gTypeInto(QPlainTextEdit* field, const QString& text)
{
    gTypeOver(field, text);
    if (field)
        field->nextInFocusChain()->setFocus(Qt::MouseFocusReason);
}

} // namespace typing
