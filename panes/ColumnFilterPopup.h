#pragma once
// The filter popup of a table column: a search text with Case, Whole and
// RegEx toggles, the column's values as a check list, and Clear Filter, OK
// and Cancel. It edits a copy of the column's filter; only OK and Clear
// Filter hand a filter back.

#include "panes/ColumnFilter.h"

#include <QFrame>

#include <chrono>
#include <functional>
#include <map>

class QLineEdit;
class QPushButton;

namespace qor::gui {

class TTriStateTreeControl;

class TColumnFilterDialog : public QFrame {
public:
    // The popup's id and its controls' ids (their object names).
    static constexpr int cId = 267;
    static constexpr int cSearchId = 1039;
    static constexpr int cCaseId = 1127;
    static constexpr int cWholeId = 1128;
    static constexpr int cRegExId = 1129;
    static constexpr int cValuesId = 1040;
    static constexpr int cClearId = 254;
    static constexpr int cOkId = 1;
    static constexpr int cCancelId = 2;

    /// @brief Called with the column and the filter chosen by OK or Clear Filter.
    using TApply = std::function<void(int column, const TColumnFilter& filter)>;

    explicit TColumnFilterDialog(QWidget* parent = nullptr);

    void SetApplyHandler(TApply apply) { m_apply = std::move(apply); }
    /// @brief Called whenever the popup goes away (OK, Clear, Cancel).
    void SetCloseHandler(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    /// @brief Loads a column: its current filter and its values (see
    /// gColumnValues); the search text is the filter's pattern, which fills
    /// the list.
    void Load(int column, const TColumnFilter& filter, std::map<CStringU, bool> values);
    int GetColumn() const { return m_column; }
    /// @brief Whether the popup of this column lost the focus just now (a
    /// click on its own filter button first takes the focus away from the
    /// popup, which closes it: that click must not open it again).
    bool JustClosed(int column) const;
    const TColumnFilter& GetEditedFilter() const { return m_edited; }

    /// @brief Narrows the list to the values the text matches (values
    /// already excluded stay listed, unchecked).
    void OnSearchChanged(const QString& text);
    void OnCaseClicked();
    /// @brief Whole or RegEx clicked: they exclude each other.
    void OnMatchModeChanged(bool wholeClicked);
    /// @brief Every value not both listed and checked is excluded; the
    /// search text becomes the pattern.
    void OnOk();
    void OnClearFilter();
    /// @brief Goes away; the column's filter stays as it was.
    void Cancel();

    TTriStateTreeControl* GetTree() const { return m_tree; }
    QLineEdit* GetSearch() const { return m_search; }
    QPushButton* GetButton(int id) const;

protected:
    void changeEvent(QEvent* event) override;
    /// @brief Enter is OK (Clear Filter or Cancel when that button has the
    /// focus); Escape is Cancel.
    void keyPressEvent(QKeyEvent* event) override;
    /// @brief Opens in the search field; Tab in reading order, OK and Cancel last.
    void showEvent(QShowEvent* event) override;

private:
    void Close();
    void Narrow();

    int m_column = -1;
    int m_closedColumn = -1;
    std::chrono::steady_clock::time_point m_closedAt;
    TColumnFilter m_edited;
    std::map<CStringU, bool> m_all;
    TApply m_apply;
    std::function<void()> m_onClose;
    QLineEdit* m_search = nullptr;
    QPushButton* m_case = nullptr;
    QPushButton* m_whole = nullptr;
    QPushButton* m_regex = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    TTriStateTreeControl* m_tree = nullptr;
    bool m_loading = false;
};

} // namespace qor::gui
