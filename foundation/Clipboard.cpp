/*
 * Puts text on the system clipboard through Qt and reports whether it took it.
 */
#include "foundation/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

bool gCopyToClipboard(const CStringU& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    const std::u16string wide = text.ToWide();
    const QString qtext = QString::fromStdU16String(wide);
    clipboard->setText(qtext);
    // Reading the clipboard back tells whether it accepted the text; another owner or a refusing
    // platform gives false.
    return clipboard->text() == qtext;
}
