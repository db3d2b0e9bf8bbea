#pragma once
/// @file BackstagePageOpen.h
/// @brief The Open page: tab buttons Recent and Computer on the left, the
/// recent files or the Computer sub-page (Browse over the recent folders)
/// on the right.

#include "app/backstage/BackstagePage.h"

class QPushButton;
class QStackedWidget;

namespace qor::gui {

class TBackstagePageRecentFiles;
class TBackstagePageRecentFolders;

class TBackstagePageComputer : public TBackstagePage {
public:
    static constexpr unsigned cId = 1089;
    static constexpr unsigned cBrowseId = 1093;

    TBackstagePageComputer(const TBackstageContext& context, QWidget* parent = nullptr);

    /// @brief The open dialog with no initial folder; the backstage stays
    /// open (the state machine closes it when the file has opened).
    void OnBrowse();
    TBackstagePageRecentFolders* GetRecentFolders() const { return m_folders; }
    void SetTheme(unsigned theme) override;

private:
    const TBackstageContext& m_context;
    QPushButton* m_browse = nullptr;
    TBackstagePageRecentFolders* m_folders = nullptr;
};

class TBackstagePageOpenLibDefs : public TBackstagePageWithCaption {
public:
    static constexpr unsigned cId = 1090;
    static constexpr unsigned cCaptionId = 1091;
    static constexpr unsigned cSeparatorId = 1085;
    static constexpr unsigned cLineId = 1084;
    static constexpr unsigned cSubPagesId = 1077;
    static constexpr unsigned cRecentTabId = 1079;
    static constexpr unsigned cComputerTabId = 1080;

    TBackstagePageOpenLibDefs(const TBackstageContext& context, QWidget* parent = nullptr);

    /// @brief Shows the sub-page of a tab button (1079 Recent, 1080 Computer).
    void OnSwitchPage(unsigned tabId);
    /// @brief The tab button whose sub-page shows; 0 before the first switch.
    unsigned GetCurrentTab() const { return m_current; }

    TBackstagePageRecentFiles* GetRecentFiles() const { return m_files; }
    TBackstagePageComputer* GetComputer() const { return m_computer; }
    void SetTheme(unsigned theme) override;
    void Retranslate() override;

private:
    QPushButton* m_recentTab = nullptr;
    QPushButton* m_computerTab = nullptr;
    QStackedWidget* m_stack = nullptr;
    TBackstagePageRecentFiles* m_files = nullptr;
    TBackstagePageComputer* m_computer = nullptr;
    unsigned m_current = 0;
};

} // namespace qor::gui
