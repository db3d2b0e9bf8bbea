#pragma once
/// @file LogView.h
/// @brief The log view: shows the application log with its message types told
/// apart and offers a command line whose commands reach the interpreter as
/// actions added to the log.
///
/// The view pulls what the log gained when UpdateRightNow is called (the main
/// frame does so after every message the log hands it), so the display follows
/// the transcript's order, nested results included. It never evaluates
/// anything itself.

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstddef>

class QLineEdit;
class QTextBrowser;

namespace qlog {

class TLog;
class TLogMessage;

/// @brief Log display plus command line. The view does not own the log; the
/// log must outlive the view.
class TLogView : public QWidget {
public:
    /// @param log the log to show and to add typed commands to (may be null)
    explicit TLogView(TLog* log, QWidget* parent = nullptr);
    ~TLogView() override;

    /// @brief Shows every message the log gained since the last call and
    /// repaints at once. After a palette change the whole log is shown again in
    /// the new colours.
    void UpdateRightNow();

    /// @brief Adds a command to the history and to the log as an action (empty
    /// source). Text that is empty or only blanks is ignored.
    void SubmitCommand(const QString& command);

    /// @brief Commands submitted so far, oldest first (a repeat of the last one
    /// is kept once).
    const QStringList& GetHistory() const { return m_history; }

    /// @brief The inner display window and the command line.
    QTextBrowser* GetDisplay() const { return m_display; }
    QLineEdit* GetCommandLine() const;

    /// @brief What a drop of files does: their local paths, quoted as Tcl list
    /// elements, go into the command line; nothing runs until the user submits.
    /// @return false when none of the addresses is a local file.
    bool InsertDroppedFiles(const QList<QUrl>& urls);

    /// @brief Plain text of the display (for tests and dumps).
    QString GetDisplayedText() const;

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class TCommandLineEdit;

    void AppendMessage(const TLogMessage& message);
    void ShowFromStart();
    /// Appends what the log gained; false when nothing was new.
    bool AppendNew();

    TLog* m_log = nullptr;
    std::size_t m_shown = 0;
    bool m_restyle = false;
    QTextBrowser* m_display = nullptr;
    TCommandLineEdit* m_input = nullptr;
    QStringList m_history;
};

/// @brief True for a link target the view hands to the desktop: web pages
/// only. Log text also comes from scripts and command output, so a target
/// that names a local file or another scheme (which the desktop might run)
/// stays a caption that does nothing when clicked.
bool gIsOpenableLink(const QUrl& url);

} // namespace qlog
