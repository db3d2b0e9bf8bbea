/*
 * Shows the open dialog for library definition files with a fixed filter list. When a path is
 * accepted, it runs the open command through the caller's runner and broadcasts the path so the
 * recent lists pick it up.
 */
#include "app/backstage/LibDefsOpenDialog.h"

#include "command/LibDefsCommandTexts.h"
#include "foundation/CStringUQt.h"
#include "panes/GuiMessages.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/ctrl/FileDialog.h"
#include "platform/ctrl/Translate.h"

#include <QGuiApplication>

namespace qor::gui {

const QStringList& gLibDefsFileFilters()
{
    // Translated once per process, as the dialog has always done.
    static const QStringList filters{
        qlang::gTranslate("__$$Translatable$$_Library definition files (lib.defs)"),
        qlang::gTranslate("__$$Translatable$$_*.defs Files (*.defs)"),
        qlang::gTranslate("__$$Translatable$$_All Files (*)"),
    };
    return filters;
}

bool gBrowseLibDefsFile(const QString& initialFolder, QWidget* parent, const TRunCommand& run)
{
    qctrl::TOpenFileRequest request;
    request.title = qlang::gTranslate("__$$Translatable$$_Open library definition file");
    request.filters = gLibDefsFileFilters();
    request.initialFolder = initialFolder;
    request.defaultSuffix = QStringLiteral("defs");
    // A typed name that does not exist gets through the dialog, so the open command is the one
    // that reports the problem.
    request.fileMustExist = false;
    const std::optional<QString> answer = qctrl::gGetOpenFileName(request, parent);
    if (!answer)
        return false;

    // The wait cursor is pushed before the command and popped after the broadcast, so no early
    // return may sit between the two calls or the cursor stays overridden.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The path is converted once, so the command text and the broadcast message carry the same
    // string.
    const CStringU chosen = gFromQString(*answer);
    run(gBuildLibDefsOpenCommand(chosen), eResultShown);
    qor::core::TMessageBroadcaster<TRecentLibDefsAddedMsg>::BroadcastMessage(TRecentLibDefsAddedMsg{chosen});
    QGuiApplication::restoreOverrideCursor();
    return true;
}

} // namespace qor::gui
