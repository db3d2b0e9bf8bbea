#pragma once
/// @file BackstagePageRecent.h
/// @brief The recent lists as backstage sub-pages: recent library definition
/// files (a click opens the file) and recent folders (a click opens the file
/// dialog there). Pinned entries come first, then a separator, then the
/// others; an entry whose file or folder is gone is shown as missing.

#include "app/backstage/BackstagePage.h"
#include "app/backstage/RecentFileList.h"
#include "panes/GuiMessages.h"
#include "platform/core/TMessageBroadcaster.h"

#include <QStringList>

class QListWidget;
class QListWidgetItem;

namespace qor::gui {

/// @brief The two lines an entry shows: the file name and its folder (split
/// at the last '/'; without one, the whole text and an empty folder).
std::pair<QString, QString> gSplitRecentCaption(const QString& caption);

class TBackstagePageRecent : public TBackstagePage {
public:
    static constexpr unsigned cId = 9633;
    static constexpr unsigned cLabelId = 9635;
    static constexpr unsigned cSeparatorId = 9634;
    static constexpr unsigned cListId = 9636;
    static constexpr unsigned cCmdPin = 1081;
    static constexpr unsigned cCmdUnpin = 1082;
    static constexpr unsigned cCmdRemove = 1083;

    TBackstagePageRecent(const TBackstageContext& context, const QString& section, const QString& entryName,
                         const char* caption, QWidget* parent);

    /// @brief Reads the list from the profile and shows it.
    void OnSetActive();
    /// @brief Refills the list box from the list, keeping the selection.
    void RebuildList();
    /// @brief The caption and the rows ("missing", "pinned") in the language now chosen.
    void Retranslate() override;
    /// @brief Adds a path at the front of the list.
    void AddToList(const QString& path);

    /// @brief The commands the context menu of a row offers: Pin or Unpin,
    /// then Remove; none for the separator.
    std::vector<unsigned> GetItemMenu(int row) const;
    /// @brief Runs a menu command on a row; pin and unpin act only on a
    /// change. Every change is written to the profile at once.
    void OnItemMenuCommand(int row, unsigned command);

    /// @brief The slot a row shows; -1 for the separator or a bad row.
    int GetSlot(int row) const;
    QListWidget* GetListBox() const { return m_list; }
    TRecentFileList& GetList() { return m_recent; }
    void SetTheme(unsigned theme) override;

protected:
    /// @brief A click on an entry (the row is selected).
    virtual void OnItemClick() = 0;
    void showEvent(QShowEvent* event) override;
    /// Enter on the list's current entry does what a click on it does.
    bool eventFilter(QObject* watched, QEvent* event) override;

    const TBackstageContext& m_context;
    TRecentFileList m_recent;
    QListWidget* m_list = nullptr;

private:
    void AddRow(int slot);
    void ShowItemMenu(const QPoint& position);
};

class TBackstagePageRecentFiles : public TBackstagePageRecent,
                                  public qor::core::TMessageListener<TRecentLibDefsAddedMsg> {
public:
    TBackstagePageRecentFiles(const TBackstageContext& context, QWidget* parent = nullptr);
    void OnMessage(const TRecentLibDefsAddedMsg& message) override;
    /// @brief Closes the backstage, runs "libdefs open -path" on the selected
    /// entry (eResultShown) and moves it to the front, whatever the result.
    void OnItemClick() override;
};

class TBackstagePageRecentFolders : public TBackstagePageRecent,
                                    public qor::core::TMessageListener<TRecentLibDefsAddedMsg> {
public:
    TBackstagePageRecentFolders(const TBackstageContext& context, QWidget* parent = nullptr);
    void OnMessage(const TRecentLibDefsAddedMsg& message) override;
    /// @brief Opens the file dialog in the selected folder; a cancel leaves
    /// the backstage open, anything else closes it.
    void OnItemClick() override;
};

} // namespace qor::gui
