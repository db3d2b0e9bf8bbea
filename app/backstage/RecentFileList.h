#pragma once
/// @file RecentFileList.h
/// @brief A most-recently-used list of 16 paths kept in the profile, newest
/// first, whose entries can be pinned so they are never pushed out.
///
/// Profile format, per filled slot with n = slot + 1: the path under the
/// entry name ("File%d" or "Folder%d"), "Pinned%d"=1 when pinned, "Caption%d"
/// and "Tag%d" when not empty, "IconId%d" when not -1. Empty slots write
/// nothing. Paths compare exactly: two names that differ in letter case are
/// two files on Linux.

#include <QString>

#include <array>
#include <optional>

class TProfile;

namespace qor::gui {

/// @brief One entry of a recent list.
struct TRecentFileListItem {
    QString pathName;
    bool pinned = false;
    int iconId = -1;
    QString caption;
    QString tag;
};

class TRecentFileList {
public:
    static constexpr int cSize = 16;

    /// @param profile where the list lives; must outlive the list
    /// @param section "Recent File List" or "Recent Folder List"
    /// @param entryName "File" or "Folder" (the number is appended)
    TRecentFileList(TProfile& profile, QString section, QString entryName);

    /// @brief Replaces the whole content by the profile's. A missing section
    /// or value reads as an empty slot or the default.
    void ReadList();
    /// @brief Replaces the profile's section by the content, slot by slot.
    void WriteList();

    /// @brief Puts a path at the front. A path already in the list (any of the
    /// 16 slots) moves there with its pin; a new path takes the place of the
    /// last empty or unpinned slot. Does not write the profile.
    /// @return false when every slot is pinned and the path is new (nothing changes).
    bool Add(const QString& path);
    /// @brief Empties a slot and moves the later ones up.
    void Remove(int index);

    /// @brief The path of a slot; empty for an empty slot.
    const QString& GetName(int index) const;
    /// @brief The entry of a slot; null for an empty slot or a bad index.
    TRecentFileListItem* GetItem(int index);
    const TRecentFileListItem* GetItem(int index) const;
    /// @brief The first slot holding exactly this path, if any.
    std::optional<int> Find(const QString& path) const;

    const QString& GetSection() const { return m_section; }

private:
    struct TSlot {
        QString name;
        std::optional<TRecentFileListItem> item;
    };
    QString Key(const char* what, int n) const;

    TProfile& m_profile;
    QString m_section;
    QString m_entryName;
    std::array<TSlot, cSize> m_slots;
};

/// @brief The full, cleaned form of a path as the lists keep it.
QString gRecentFullPath(const QString& path);

} // namespace qor::gui
