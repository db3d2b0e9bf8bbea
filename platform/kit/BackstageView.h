#pragma once
/// @file BackstageView.h
/// @brief The backstage view of the ribbon (the File view): a column of tab
/// and command buttons on the left, the page of the checked tab on the right.
///
/// The view never owns its pages for good: DetachPages hands them back
/// before the view goes, so the pages survive a rebuild of the view. Every
/// button's object name is its command id in decimal.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QStackedWidget;
class QPushButton;
class QVBoxLayout;

namespace kit {

class TBackstageView : public QWidget {
public:
    explicit TBackstageView(QWidget* parent = nullptr);
    ~TBackstageView() override;

    /// @brief Adds a tab button with its page; the first tab added is shown.
    /// @param caption the caption; a '&' marks the mnemonic
    /// @param page shown while the tab is checked; the view parents it
    void AddTab(unsigned id, const QString& caption, const QString& toolTip, QWidget* page);
    /// @brief Adds a plain command button (such as Exit) that runs handler.
    void AddCommand(unsigned id, const QString& caption, std::function<void()> handler);
    /// @brief A line between groups of buttons.
    void AddSeparator();

    /// @brief Shows the page of a tab; an unknown id changes nothing.
    void SetActiveTab(unsigned id);
    /// @brief Id of the shown tab; 0 when there is none.
    unsigned GetActiveTab() const { return m_active; }
    /// @brief The page of a tab, or null.
    QWidget* GetPage(unsigned id) const;
    /// @brief The button of a tab or command, or null.
    QAbstractButton* GetButton(unsigned id) const;

    /// @brief Makes the view cover host (its parent) whole, following its size.
    /// While the view is shown, the host's other controls are disabled (they
    /// are under the view: no focus, no keys, no access keys) and the view has
    /// the focus; hidden again, the view gives them back, the focus included.
    void SetOverlayOn(QWidget* host);
    /// @brief Takes the host's size now.
    void FollowOverlayHost();

    /// @brief What closing the view does (the back button and Escape call it).
    void SetCancelHandler(std::function<void()> handler) { m_cancel = std::move(handler); }
    /// @brief Closes the view through the cancel handler.
    virtual void OnCancel();

    /// @brief Takes every page out of the view (parentless, hidden) so the
    /// view can be destroyed or rebuilt without them.
    std::vector<QWidget*> DetachPages();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* MakeButton(unsigned id, const QString& caption);
    /// Disables the host's other controls (cover) or enables what it disabled.
    void CoverHost(bool cover);

    QVBoxLayout* m_buttons = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::map<unsigned, QAbstractButton*> m_buttonById;
    std::map<unsigned, QWidget*> m_pageById;
    std::function<void()> m_cancel;
    unsigned m_active = 0;
    QWidget* m_host = nullptr;
    bool m_covering = false;
    std::vector<QPointer<QWidget>> m_covered; ///< the host's controls this view disabled
    QPointer<QWidget> m_focusBefore;          ///< where the focus was when the view came up
};

} // namespace kit
