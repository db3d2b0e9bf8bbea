#pragma once
/// @file GuiBlocker.h
/// @brief Keeps the user's hands off the window while a long operation runs
/// inside a command (loading a library definition file): while any blocker
/// lives, the application shows the wait cursor and every mouse, key, wheel,
/// touch and drop event to a widget is swallowed. Paint and timer events still
/// pass, so the window keeps drawing itself. Blockers nest.

#include "foundation/CStringU.h"

#include <QEvent>

#include <memory>

namespace qctrl {

/// @brief Whether an event of this type is the user's input (mouse, keys,
/// wheel, touch, tablet, drag and drop), which a blocked window swallows.
bool gIsUserInput(QEvent::Type type);

class TGuiBlocker {
public:
    /// @brief The text shown while the GUI is blocked unless the blocker gets its own.
    static const char* const mfcsDefaultMessage;

    /// @brief Blocks the GUI and broadcasts the message as a TWaitMessage.
    explicit TGuiBlocker(const CStringU& message = CStringU(mfcsDefaultMessage));
    /// @brief Unblocks when it was the last blocker, and broadcasts an empty
    /// TWaitMessage so the wait text goes away.
    ~TGuiBlocker();
    TGuiBlocker(const TGuiBlocker&) = delete;
    TGuiBlocker& operator=(const TGuiBlocker&) = delete;

    /// @brief Number of blockers alive.
    static int GetActiveCount();
    /// @brief Whether input is swallowed now.
    static bool IsBlocking() { return GetActiveCount() > 0; }
};

/// @brief Shows the wait cursor for its lifetime (nests).
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace qctrl
