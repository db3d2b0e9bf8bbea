/*
 * Shows a TModel's published rows to Qt as a flat table whose cell text is read from each object's
 * attribute when asked, and applies the model's waiting changes only inside a model reset.
 */
#include "panes/TableItemModel.h"

#include "panes/Model.h"

#include "foundation/CStringUQt.h"
#include "platform/core/TBaseObject.h"

namespace qor::gui {

int TTableItemModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell asking for children; a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_model.GetPublished().size());
}

int TTableItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_model.GetColumns().size());
}

QVariant TTableItemModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const auto& rows = m_model.GetPublished();
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    // Rejects rows or columns beyond the published lists and rows that hold no object.
    if (row >= rows.size() || column >= m_model.GetColumns().size() || !rows[row])
        return QVariant();
    return gToQString(gAttributeValue(*rows[row], m_model.GetColumns()[column]));
}

QVariant TTableItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= m_model.GetColumns().size())
        return QVariant();
    return gToQString(m_model.GetColumns()[static_cast<std::size_t>(section)]);
}

bool TTableItemModel::Flush()
{
    if (!m_model.IsStale())
        return false;
    // The reset brackets tell views to drop their indexes and selection before the rows are
    // replaced.
    beginResetModel();
    m_model.Flush();
    endResetModel();
    return true;
}

} // namespace qor::gui
