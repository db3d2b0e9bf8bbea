/*
 * Opening rectangle: 85 % each way, centred; e.g. a 1000×800 area gives 850×680 at offset (75,
 * 60).
 */
#include "app/frame/WindowPlacement.h"

namespace qor::gui {

QRect gFirstStartRect(const QRect& workArea)
{
    const QSize size(workArea.width() * 85 / 100, workArea.height() * 85 / 100);
    return QRect(workArea.topLeft() +
                     QPoint((workArea.width() - size.width()) / 2, (workArea.height() - size.height()) / 2),
                 size);
}

} // namespace qor::gui
