#pragma once
// Qt's view of one TModel: rows are the model's published visible list;
// each cell reads its object's attribute when painted.

#include <QAbstractTableModel>

namespace qor::gui {

class TModel;

class TTableItemModel : public QAbstractTableModel {
public:
    explicit TTableItemModel(TModel& model) : m_model(model) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// @brief Applies the model's waiting changes inside a model reset.
    /// @return true when the rows were rebuilt (the view lost its selection).
    bool Flush();

private:
    TModel& m_model;
};

} // namespace qor::gui
