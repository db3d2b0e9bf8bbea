#pragma once
/// @file Foreground.h
/// @brief Bringing the main window to the front after start-up.
///
/// The strategy is read once per process from ZANTREL_ALT (its leading
/// decimal number; 0 when it holds none; 3 when unset). Strategy 3 (the
/// default) leaves the window where it is while the user holds Alt down;
/// every strategy otherwise raises and activates the window (the window
/// manager decides whether it may take the focus).

class QWidget;

/// @brief Raises and activates window by the strategy; nothing for null.
void gBringWindowToForeground(QWidget* window);

/// @brief The strategy in use (read from the environment on the first call).
int gForegroundStrategy();

/// @brief Forgets the strategy so the next call reads the environment again.
/// For tests only.
void gResetForegroundStrategy();

/// @brief Ends the application's wait cursor (one level of the override cursor).
void gEndWaitCursor();
