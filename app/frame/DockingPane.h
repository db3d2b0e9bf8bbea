#pragma once
/// @file DockingPane.h
/// @brief A docking pane of the main frame: a dock widget named by its pane id
/// that reports a close by the user to the frame.

#include <QDockWidget>

#include <functional>

namespace qor::gui {

class TDockingPane : public QDockWidget {
public:
    /// @brief Called with the pane id when the user closes the pane.
    using TClosedHandler = std::function<void(unsigned paneId)>;

    TDockingPane(unsigned paneId, const QString& caption, QWidget* parent, TClosedHandler onClosed);

    unsigned GetPaneId() const { return m_paneId; }

    /// @brief True when the pane is closed (not merely behind another tab).
    bool IsClosed() const;
    /// @brief Gives the keyboard to the pane's first control.
    void TakeFocus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    unsigned m_paneId;
    TClosedHandler m_onClosed;
};

} // namespace qor::gui
