#pragma once
// Header of the report grid: every column wider than kNarrowColumn carries
// a filter button at its right edge (a small triangle, or a funnel while the
// column's filter is active); the button of the column whose popup is open
// stays highlighted. Left of the button the sorted column shows its sort
// arrow, and the caption is elided before arrow and button, never under them.

#include <QHeaderView>
#include <QPointer>

#include <functional>
#include <vector>

namespace kit {

class TReportHeader : public QHeaderView {
public:
    explicit TReportHeader(QWidget* parent = nullptr);

    /// @brief Tells whether a column (logical index) has an active filter.
    void SetFilterActiveQuery(std::function<bool(int)> query) { m_filterActive = std::move(query); }
    /// @brief The column whose popup is open; -1 for none.
    void SetOpenColumn(int logical);
    int GetOpenColumn() const { return m_openColumn; }
    /// @brief The filter button of a column in header coordinates; empty
    /// when the column is hidden or too narrow.
    QRect FilterButtonRect(int logical) const;
    /// @brief The column whose filter button holds the point, or -1.
    int FilterButtonAt(const QPoint& pos) const;
    /// @brief Called on a click on a filter button (the section itself is
    /// not clicked then).
    void SetFilterButtonHandler(std::function<void(int)> handler) { m_onFilterButton = std::move(handler); }
    /// @brief Where a column's sort arrow is drawn (header coordinates);
    /// empty unless the column is the sorted one.
    QRect SortArrowRect(int logical) const;
    /// @brief The caption as drawn: elided to the room left of the sort
    /// arrow and the filter button.
    QString ShownCaption(int logical) const;
    /// @brief True while the user drags a column border.
    bool IsUserResizing() const { return m_userResizing; }
    /// @brief Whether every row of the column is selected in the table.
    bool IsColumnFullySelected(int logical) const;

    /// @brief Keeps the table's selection for the sections' look and gives
    /// Qt's header an empty one of its own: Qt's header asks, for every
    /// section it paints, whether every row of its column is selected, row
    /// by row. The same answer comes from the ranges here.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool IsOnBorder(const QPoint& pos) const;
    /// The columns whose every row is selected, worked out again after a
    /// change of the selection or of the rows; the sections are painted
    /// again when that changed.
    void OnTableSelectionChanged();
    const std::vector<bool>& FullySelected() const;
    /// The parts of a section drawn at rect: sort arrow and caption room.
    QRect ArrowRectIn(const QRect& section, int logical) const;
    int CaptionRightIn(const QRect& section, int logical) const;
    QString ElidedCaption(const QRect& section, int logical) const;

    std::function<bool(int)> m_filterActive;
    std::function<void(int)> m_onFilterButton;
    int m_openColumn = -1;
    QPoint m_hover{-1, -1};
    bool m_userResizing = false;
    QPointer<QItemSelectionModel> m_tableSelection;
    QItemSelectionModel* m_noSelection = nullptr; ///< what Qt's header is given
    std::vector<QMetaObject::Connection> m_watch;
    mutable std::vector<bool> m_fullySelected;
    mutable bool m_fullyKnown = false;
};

} // namespace kit
