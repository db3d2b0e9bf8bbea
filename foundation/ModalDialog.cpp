#include "foundation/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <utility>

namespace qor::gui {

namespace {

TModalDialogAnswer gAnswerer;
int gModalScopes = 0;

} // namespace

bool gHasScreen()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool gModalDialogReachesUser() { return gAnswerer || gHasScreen(); }

bool gIsModalDialogOpen()
{
    return gModalScopes > 0 ||
           (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget() != nullptr);
}

TModalScope::TModalScope()
{
    ++gModalScopes;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        m_cursors.push_back(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

TModalScope::~TModalScope()
{
    --gModalScopes;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (auto cursor = m_cursors.rbegin(); cursor != m_cursors.rend(); ++cursor)
        QGuiApplication::setOverrideCursor(*cursor);
}

int gExecModal(QDialog& dialog)
{
    const TModalScope modal;
    if (gAnswerer) {
        // The answerer may open a dialog of its own (a nested one); it must not
        // answer that one with the same function by accident of recursion, so
        // it runs with itself still installed: a nested dialog meets the same
        // answerer, which looks at the dialog's object name.
        const TModalDialogAnswer answer = gAnswerer;
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        answer(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }
    if (!gHasScreen()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

TModalDialogAnswerer::TModalDialogAnswerer(TModalDialogAnswer answer)
    : m_previous(std::exchange(gAnswerer, std::move(answer)))
{}

TModalDialogAnswerer::~TModalDialogAnswerer() { gAnswerer = std::move(m_previous); }

} // namespace qor::gui
