#pragma once
/// @file RibbonBar.h
/// @brief A ribbon: a File button and a row of tabs above the page of the
/// current tab; each page holds groups of controls (RibbonGroup.h). The File
/// button only reports its click; what it opens is the owner's business.
/// Tabs and groups are named by their ids (object names in decimal).
/// When the ribbon is too narrow for the current tab, its groups collapse
/// from the right, each to one button that opens its controls in a popup;
/// no control is ever squeezed below the width its caption needs.

#include "platform/kit/RibbonGroup.h"

#include <QWidget>

#include <functional>
#include <map>

class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kit {

class TRibbonBar : public QWidget {
public:
    explicit TRibbonBar(QWidget* parent = nullptr);

    /// @brief The File button (object name "RibbonFileButton").
    QToolButton* GetFileButton() const { return m_fileButton; }
    void SetFileCaption(const QString& caption);
    /// @brief Called when the File button is clicked.
    void SetFileButtonHandler(std::function<void()> handler) { m_fileHandler = std::move(handler); }

    /// @brief Appends a tab and returns its page (where groups go).
    QWidget* AddTab(unsigned id, const QString& caption);
    /// @brief Appends a group to the page of a tab made by AddTab.
    TRibbonGroup* AddGroup(QWidget* tabPage, unsigned id, const QString& caption);

    int GetTabCount() const;
    unsigned GetTabId(int index) const;
    QString GetTabCaption(int index) const;
    /// @brief The groups of the tab at index, in order.
    QList<TRibbonGroup*> GetGroups(int index) const;
    int GetCurrentTab() const;
    void SetCurrentTab(int index);

    /// @brief The group of an id on any tab, or null.
    TRibbonGroup* FindGroup(unsigned id) const;

    /// @brief Collapses as many groups of the current tab as its width
    /// needs (done on every resize and tab change).
    void FitGroups();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_fileButton = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::function<void()> m_fileHandler;
    bool m_fitting = false;
    std::map<QWidget*, QList<TRibbonGroup*>> m_groups; ///< per tab page, in order
};

} // namespace kit
