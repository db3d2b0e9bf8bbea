#pragma once
/// @file ModalDialog.h
/// @brief Running a dialog modally through one service that tests can answer,
/// so no test and no scripted run ever blocks on a dialog.

#include <functional>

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
