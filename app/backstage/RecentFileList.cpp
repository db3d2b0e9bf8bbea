/*
 * Keeps a fixed array of 16 slots, each a path name plus an optional entry, and mirrors it into
 * one profile section under numbered keys. ReadList resets every slot from the profile. WriteList
 * clears the section and writes back only filled slots. Add and Remove reorder the array in memory
 * only, so a caller must call WriteList afterwards to keep a change. Add normalises paths through
 * gRecentFullPath and Find compares names exactly, so a path matches only in its cleaned absolute
 * form.
 */
#include "app/backstage/RecentFileList.h"

#include "foundation/Profile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qor::gui {

QString gRecentFullPath(const QString& path)
{
    // An empty path stays empty rather than turning into the working directory, which is how Add
    // rejects it. For example, "a/../b.defs" with /home as working directory becomes
    // "/home/b.defs".
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

TRecentFileList::TRecentFileList(TProfile& profile, QString section, QString entryName)
    : m_profile(profile), m_section(std::move(section)), m_entryName(std::move(entryName))
{}

QString TRecentFileList::Key(const char* what, int n) const
{
    // Key("Pinned", 3) gives "Pinned3"; a null what uses the entry name, so with "File" the key is
    // "File3".
    return (what == nullptr ? m_entryName : QString::fromLatin1(what)) + QString::number(n);
}

void TRecentFileList::ReadList()
{
    for (int i = 0; i < cSize; ++i) {
        const int n = i + 1;
        TSlot& slot = m_slots[static_cast<std::size_t>(i)];
        // The slot is reset first, so a slot with no name in the profile ends empty instead of
        // keeping what an earlier read put there.
        slot = TSlot{};
        slot.name = m_profile.GetSectionString(m_section, Key(nullptr, n));
        if (slot.name.isEmpty())
            continue;
        TRecentFileListItem item;
        item.pinned = m_profile.GetSectionInt(m_section, Key("Pinned", n), 0) != 0;
        item.iconId = m_profile.GetSectionInt(m_section, Key("IconId", n), -1);
        item.caption = m_profile.GetSectionString(m_section, Key("Caption", n));
        item.tag = m_profile.GetSectionString(m_section, Key("Tag", n));
        item.pathName = slot.name;
        slot.item = std::move(item);
    }
}

void TRecentFileList::WriteList()
{
    // Removing the whole section first drops the keys of slots that have since emptied or lost
    // their pin or caption.
    m_profile.RemoveSection(m_section);
    for (int i = 0; i < cSize; ++i) {
        const int n = i + 1;
        const TSlot& slot = m_slots[static_cast<std::size_t>(i)];
        if (!slot.item || slot.name.isEmpty())
            continue;
        m_profile.WriteSectionString(m_section, Key(nullptr, n), slot.name);
        if (slot.item->pinned)
            m_profile.WriteSectionInt(m_section, Key("Pinned", n), 1);
        if (!slot.item->caption.isEmpty())
            m_profile.WriteSectionString(m_section, Key("Caption", n), slot.item->caption);
        if (!slot.item->tag.isEmpty())
            m_profile.WriteSectionString(m_section, Key("Tag", n), slot.item->tag);
        if (slot.item->iconId != -1)
            m_profile.WriteSectionInt(m_section, Key("IconId", n), slot.item->iconId);
    }
    m_profile.Flush();
}

bool TRecentFileList::Add(const QString& path)
{
    const QString full = gRecentFullPath(path);
    if (full.isEmpty())
        return false;
    // Every slot is searched, the last one too: a pinned path there must move
    // to the front, not come into the list a second time.
    std::optional<int> match = Find(full);
    int k = 0;
    if (match) {
        k = *match;
    } else {
        int victim = -1;
        // The scan runs from the last slot upward, so the oldest empty or unpinned slot is
        // overwritten. For example, with slots 14 and 15 pinned, slot 13 is taken.
        for (int i = cSize - 1; i >= 0; --i) {
            const TSlot& slot = m_slots[static_cast<std::size_t>(i)];
            if (!slot.item || !slot.item->pinned) {
                victim = i;
                break;
            }
        }
        if (victim < 0)
            return false;
        k = victim;
    }
    // Slot k comes to the front and slots 0..k-1 move down by one.
    std::rotate(m_slots.begin(), m_slots.begin() + k, m_slots.begin() + k + 1);
    TSlot& front = m_slots[0];
    front.name = full;
    if (!match) {
        TRecentFileListItem item;
        item.pathName = full;
        front.item = std::move(item); // a reused entry keeps its pin, icon, caption and tag
    }
    return true;
}

void TRecentFileList::Remove(int index)
{
    if (index < 0 || index >= cSize)
        return;
    // Removing slot 2 moves slots 3..15 up to 2..14 and clears slot 15; pinned entries move along
    // with the rest.
    for (int i = index; i + 1 < cSize; ++i)
        m_slots[static_cast<std::size_t>(i)] = std::move(m_slots[static_cast<std::size_t>(i + 1)]);
    m_slots[cSize - 1] = TSlot{};
}

const QString& TRecentFileList::GetName(int index) const
{
    static const QString empty;
    if (index < 0 || index >= cSize)
        return empty;
    return m_slots[static_cast<std::size_t>(index)].name;
}

TRecentFileListItem* TRecentFileList::GetItem(int index)
{
    if (index < 0 || index >= cSize || !m_slots[static_cast<std::size_t>(index)].item)
        return nullptr;
    return &*m_slots[static_cast<std::size_t>(index)].item;
}

const TRecentFileListItem* TRecentFileList::GetItem(int index) const
{
    // The const overload reuses the non-const lookup, so both share the same range and empty-slot
    // checks.
    return const_cast<TRecentFileList*>(this)->GetItem(index);
}

std::optional<int> TRecentFileList::Find(const QString& path) const
{
    for (int i = 0; i < cSize; ++i)
        if (!m_slots[static_cast<std::size_t>(i)].name.isEmpty() && m_slots[static_cast<std::size_t>(i)].name == path)
            return i;
    return std::nullopt;
}

} // namespace qor::gui
