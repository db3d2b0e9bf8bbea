#pragma once
/// @file ModalDialog.h
/// @brief Running a dialog modally through one service that tests can answer,
/// so no test and no scripted run ever blocks on a dialog.

#include <QCursor>

#include <functional>
#include <vector>

class QDialog;

namespace qor::gui {

/// @brief Something that acts on a modal dialog instead of the user: it finds
/// the controls by object name, fills them and calls accept() or reject() (or
/// clicks the buttons). Whatever result the dialog holds afterwards is the
/// answer; a dialog left alone is rejected.
using TModalDialogAnswer = std::function<void(QDialog&)>;

/// @brief Runs the dialog modally and returns its result (QDialog::Accepted or
/// QDialog::Rejected).
/// With an answerer installed the answerer acts on the dialog (shown, so its
/// layout and focus are those the user would see) and the loop never runs.
/// Without a screen (Qt's offscreen or minimal platform) and no answerer the
/// dialog is rejected at once, so scripted runs go on.
int gExecModal(QDialog& dialog);

/// @brief Whether a modal dialog reaches someone: a screen or an answerer.
bool gModalDialogReachesUser();

/// @brief Whether a window opened now would reach a screen: a widget
/// application on a platform other than Qt's offscreen or minimal one.
bool gHasScreen();

/// @brief Whether a modal dialog or message box is open now (run by this
/// service, by the message boxes, or any other application-modal window).
/// Work that comes from outside (files handed over, dropped files, notices of
/// the watcher, Tcl timers) waits while one is: it would act under the dialog.
bool gIsModalDialogOpen();

/// @brief Marks a modal dialog or box open for its lifetime. A wait cursor
/// set before is taken away meanwhile (the user must answer, nothing is
/// busy) and comes back afterwards.
class TModalScope {
public:
    TModalScope();
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    std::vector<QCursor> m_cursors; ///< the override cursors taken away, innermost first
};

/// @brief Installs an answerer for its lifetime; the previous one comes back
/// when it ends. Answerers nest: a dialog opened by an answered dialog is
/// answered by the innermost one.
class TModalDialogAnswerer {
public:
    explicit TModalDialogAnswerer(TModalDialogAnswer answer);
    ~TModalDialogAnswerer();
    TModalDialogAnswerer(const TModalDialogAnswerer&) = delete;
    TModalDialogAnswerer& operator=(const TModalDialogAnswerer&) = delete;

private:
    TModalDialogAnswer m_previous;
};

} // namespace qor::gui
