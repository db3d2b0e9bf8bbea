#pragma once
/// @file CommandInput.h
/// @brief The view of the Command Line pane: the log view with a flatter look
/// and a full refresh when the application enters or leaves the dark look.

#include "platform/log/LogView.h"

namespace qor::gui {

/// @brief Command Line pane view. Created by the main frame for pane 209.
class TCommandInput : public qlog::TLogView {
public:
    /// @brief Builds the view flat: the display has no frame of its own and its
    /// scroll bars show only when the log outgrows it. Current look: 32913.
    explicit TCommandInput(qlog::TLog* log, QWidget* parent = nullptr);

    /// @brief Told about every look change. When the application enters or
    /// leaves the dark look (32914), adds one empty action to the log (its
    /// evaluation does nothing; the hand-back then redraws this view) and keeps
    /// the new look; any other change does nothing.
    void OnThemeChanged(unsigned look);

    /// @brief The look last passed that crossed the dark-look border.
    unsigned GetCurrentLook() const { return m_currentLook; }

private:
    qlog::TLog* m_log;
    unsigned m_currentLook;
};

} // namespace qor::gui
