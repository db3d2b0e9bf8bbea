#pragma once
// The report grid: a QTableView with whole-row multi-selection, fixed row
// heights, vertical grid lines only, columns that keep their widths (the
// grid scrolls sideways) and a header with filter buttons. Tab moves the
// focus on to the next control; a cut cell text shows whole as a tool tip.

#include <QTableView>

#include <vector>

namespace kit {

class TReportHeader;

class TReportView : public QTableView {
public:
    explicit TReportView(QWidget* parent = nullptr);

    TReportHeader* GetHeader() const { return m_header; }

    /// @brief Gives the free columns (visible, not marked fixed) an equal
    /// share of width (see gAutoFitWidths).
    /// @param fixed per logical column: sized by the user or loaded
    void AutoFitColumns(int width, const std::vector<bool>& fixed);

private:
    TReportHeader* m_header;
};

} // namespace kit
