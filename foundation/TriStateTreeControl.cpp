#include "foundation/TriStateTreeControl.h"

#include "foundation/CStringUQt.h"

#include <QAbstractListModel>
#include <QHeaderView>

#include <vector>

namespace qor::gui {

class TTriStateModel : public QAbstractListModel {
public:
    struct TItem {
        CStringU value;
        QString text;
        int state;
    };

    explicit TTriStateModel(TTriStateTreeControl& owner) : m_owner(owner) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount(QModelIndex()))
            return QVariant();
        const TItem& item = m_items[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return item.text;
        if (role == Qt::CheckStateRole) {
            switch (item.state) {
            case TTriStateTreeControl::eChecked:
                return Qt::Checked;
            case TTriStateTreeControl::ePartial:
                return Qt::PartiallyChecked;
            case TTriStateTreeControl::eNoBox:
                return QVariant();
            default:
                return Qt::Unchecked;
            }
        }
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (m_items[static_cast<std::size_t>(index.row())].state != TTriStateTreeControl::eUnavailable)
            f |= Qt::ItemIsEnabled;
        return f;
    }
    // Qt proposes its own next state; the control's toggle rules decide.
    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        m_owner.ClickBox(index.row());
        return true;
    }

    void Reset(std::vector<TItem> items)
    {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    void Changed(int first, int last)
    {
        if (first <= last)
            emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
    }

    std::vector<TItem> m_items;

private:
    TTriStateTreeControl& m_owner;
};

TTriStateTreeControl::TTriStateTreeControl(QWidget* parent)
    : QTreeView(parent), m_model(std::make_unique<TTriStateModel>(*this))
{
    setModel(m_model.get());
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetCaptions(QStringLiteral("(Select All)"), QStringLiteral("(Blank)"));
}

TTriStateTreeControl::~TTriStateTreeControl() { setModel(nullptr); }

void TTriStateTreeControl::SetCaptions(const QString& selectAll, const QString& blank)
{
    setProperty("selectAllCaption", selectAll);
    setProperty("blankCaption", blank);
}

void TTriStateTreeControl::SetItems(const std::map<CStringU, bool>& values)
{
    std::vector<TTriStateModel::TItem> items;
    items.reserve(values.size() + 1);
    items.push_back({CStringU(), property("selectAllCaption").toString(), eChecked});
    std::size_t checked = 0;
    for (const auto& [value, on] : values) {
        TTriStateModel::TItem item{value, value.IsEmpty() ? property("blankCaption").toString() : gToQString(value),
                                   on ? eChecked : eUnchecked};
        if (on)
            ++checked;
        if (value.IsEmpty())
            items.insert(items.begin() + 1, std::move(item));
        else
            items.push_back(std::move(item));
    }
    items.front().state = checked == values.size() ? eChecked : (checked > 0 ? ePartial : eUnchecked);
    m_model->Reset(std::move(items));
}

int TTriStateTreeControl::GetItemCount() const { return static_cast<int>(m_model->m_items.size()); }

int TTriStateTreeControl::GetState(int i) const
{
    return i >= 0 && i < GetItemCount() ? m_model->m_items[static_cast<std::size_t>(i)].state : eNoBox;
}

const CStringU& TTriStateTreeControl::GetValue(int i) const
{
    static const CStringU none;
    return i >= 0 && i < GetItemCount() ? m_model->m_items[static_cast<std::size_t>(i)].value : none;
}

QString TTriStateTreeControl::GetText(int i) const
{
    return i >= 0 && i < GetItemCount() ? m_model->m_items[static_cast<std::size_t>(i)].text : QString();
}

void TTriStateTreeControl::SetState(int i, int state)
{
    if (i < 0 || i >= GetItemCount())
        return;
    m_model->m_items[static_cast<std::size_t>(i)].state = state;
    m_model->Changed(i, i);
}

bool TTriStateTreeControl::ToggleState(int i)
{
    static const int next[] = {eNoBox, eChecked, eUnchecked, eChecked, eUnavailable};
    const int state = GetState(i);
    if (i < 0 || i >= GetItemCount() || state == eUnavailable || state == eNoBox || state > eUnavailable)
        return false;
    SetState(i, next[state]);
    return true;
}

void TTriStateTreeControl::ClickBox(int i)
{
    if (!ToggleState(i))
        return;
    if (i == 0) {
        const int state = GetState(0) == eChecked ? eChecked : eUnchecked;
        for (auto& item : m_model->m_items)
            if (item.state != eUnavailable)
                item.state = state;
        m_model->Changed(0, GetItemCount() - 1);
    } else {
        UpdateRootState();
    }
}

void TTriStateTreeControl::UpdateRootState()
{
    const int n = GetItemCount();
    if (n == 0)
        return;
    int checked = 0;
    for (int i = 1; i < n; ++i)
        if (GetState(i) == eChecked)
            ++checked;
    SetState(0, checked == n - 1 ? eChecked : (checked > 0 ? ePartial : eUnchecked));
}

} // namespace qor::gui
