/*
 * Shows an open-file dialog unless an installed answer function or a missing screen decides first;
 * TOpenFileAnswerer swaps the one process-wide answer function in and restores the old one when it
 * ends.
 */
#include "platform/ctrl/FileDialog.h"

#include "foundation/ModalDialog.h"

#include <QApplication>
#include <QFileDialog>

#include <utility>

namespace qctrl {

namespace {

TOpenFileAnswer gOpenFileAnswerer;

} // namespace

std::optional<QString> gGetOpenFileName(const TOpenFileRequest& request, QWidget* parent)
{
    const qor::gui::TModalScope modal;
    // An answerer takes precedence even when a screen exists, so tests never see a real dialog.
    if (gOpenFileAnswerer)
        return gOpenFileAnswerer(request);
    if (!qor::gui::gHasScreen())
        return std::nullopt;

    QFileDialog dialog(parent, request.title, request.initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // A dialog accepted with no selected file also counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

TOpenFileAnswerer::TOpenFileAnswerer(TOpenFileAnswer answer) : m_previous(std::move(gOpenFileAnswerer))
{
    gOpenFileAnswerer = std::move(answer);
}

TOpenFileAnswerer::~TOpenFileAnswerer() { gOpenFileAnswerer = std::move(m_previous); }

} // namespace qctrl
