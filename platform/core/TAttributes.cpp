/*
 * Keeps an object's fifteen table values in three groups: names and path taken from the model,
 * file facts read with one statx, and version-control values that are only stored here. kRows maps
 * each key, in column order, to its group and slot, and Slot turns a row into a reference,
 * allocating the disk and version-control arrays on first use. GetValue refreshes a stale group
 * before returning, Get wraps the slot in a handle, and ReadDiskValues refreshes many objects'
 * disk values at once on worker threads.
 */
#include "platform/core/TAttributes.h"

#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/UserWrite.h"
#include "platform/core/Utils.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/files/MarkFile.h"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace qor::core {

namespace {

enum class EGroup { Model, Disk, VersionControl };

// One row per attribute, in column order: its key and where its value is kept
// (the group and the slot in it). Version-control values are kept when the
// others are read again.
struct TAttributeRow {
    std::string_view key;
    EGroup group;
    int slot;
};
// Slots run 0 to 5 in the model group, 0 to 4 on disk and 0 to 3 for version control, each used
// once; they must stay below kModelCount, kDiskCount and kVersionControlCount.
constexpr std::array<TAttributeRow, TAttributes::kCount> kRows{{
    {attr::kLibrary, EGroup::Model, 0},
    {attr::kCell, EGroup::Model, 1},
    {attr::kView, EGroup::Model, 2},
    {attr::kViewType, EGroup::Model, 3},
    {attr::kCategories, EGroup::Model, 4},
    {attr::kReadOnly, EGroup::Disk, 0},
    {attr::kPath, EGroup::Model, 5},
    {attr::kCreated, EGroup::Disk, 1},
    {attr::kModified, EGroup::Disk, 2},
    {attr::kModifiedBy, EGroup::Disk, 3},
    {attr::kReservedBy, EGroup::Disk, 4},
    {attr::kRepoLockedBy, EGroup::VersionControl, 0},
    {attr::kVcStatus, EGroup::VersionControl, 1},
    {attr::kVersion, EGroup::VersionControl, 2},
    {attr::kBranch, EGroup::VersionControl, 3},
}};

// The row of a key named in the code, found while compiling: a key with no
// row does not compile.
consteval int RowOf(std::string_view key)
{
    for (int i = 0; i < TAttributes::kCount; ++i)
        if (kRows[i].key == key)
            return i;
    // Reaching the throw during constant evaluation is not a constant expression, which is what
    // rejects an unknown key at compile time.
    throw "no attribute row for this key";
}

int IndexOf(const CStringU& key)
{
    const auto& keys = TAttributes::GetKeys();
    for (int i = 0; i < TAttributes::kCount; ++i)
        if (keys[i] == key)
            return i;
    return -1;
}

const CStringU& EmptyValue()
{
    static const CStringU empty;
    return empty;
}

} // namespace

const std::array<CStringU, TAttributes::kCount>& TAttributes::GetKeys()
{
    // Built once, on first call; handles from Get point at these strings, so they must live as
    // long as the program.
    static const std::array<CStringU, kCount> keys = [] {
        std::array<CStringU, kCount> made;
        for (int i = 0; i < kCount; ++i)
            made[i] = CStringU(kRows[i].key);
        return made;
    }();
    return keys;
}

TAttributes::TAttributes(const TBaseObject& owner) : m_owner(owner) {}

bool TAttributes::Contains(const CStringU& key) const { return IndexOf(key) >= 0; }

// Gives a place without refreshing it; callers that need current values go through GetValue first.
CStringU& TAttributes::Slot(int index) const
{
    const TAttributeRow& place = kRows[index];
    switch (place.group) {
    case EGroup::Model:
        return m_model[place.slot];
    case EGroup::Disk:
        if (!m_disk)
            m_disk = std::make_unique<std::array<CStringU, kDiskCount>>();
        return (*m_disk)[place.slot];
    case EGroup::VersionControl:
        break;
    }
    if (!m_versionControl)
        m_versionControl = std::make_unique<std::array<CStringU, kVersionControlCount>>();
    return (*m_versionControl)[place.slot];
}

const CStringU& TAttributes::GetValue(const CStringU& key) const
{
    const int i = IndexOf(key);
    if (i < 0)
        return EmptyValue();
    switch (kRows[i].group) {
    case EGroup::Model:
        if (!m_modelFresh)
            RefreshModelValues();
        return m_model[kRows[i].slot];
    case EGroup::Disk:
        if (!m_diskFresh)
            RefreshDiskValues();
        // RefreshDiskValues always allocates m_disk through Slot, even when statx fails, so this
        // dereference holds.
        return (*m_disk)[kRows[i].slot];
    case EGroup::VersionControl:
        break;
    }
    // kept as last set by version control
    return m_versionControl ? (*m_versionControl)[kRows[i].slot] : EmptyValue();
}

std::shared_ptr<TAttribute> TAttributes::Get(const CStringU& key) const
{
    const int i = IndexOf(key);
    if (i < 0)
        return std::make_shared<TAttribute>(key, CStringU());
    // GetValue refreshes the group first; Slot then also allocates the version-control array, so
    // SetValue through the handle has a slot to write, which GetValue alone would not create.
    GetValue(key);
    CStringU& value = Slot(i);
    // The handle shares ownership with the object that holds the value.
    if (auto owner = m_owner.weak_from_this().lock())
        return std::make_shared<TAttribute>(GetKeys()[i], value, std::move(owner));
    // When the owner is not held by any shared_ptr the lock fails, and the handle points at the
    // value without keeping the object alive.
    return std::make_shared<TAttribute>(GetKeys()[i], value);
}

void TAttributes::RefreshModelValues() const
{
    m_modelFresh = true;
    for (auto& value : m_model)
        value = CStringU();
    const CStringU path = m_owner.GetPath();
    Slot(RowOf(attr::kPath)) = path;
    // A library definitions file is not a TDmObject, so it keeps only its path; the other model
    // values stay empty.
    if (m_owner.GetType() != eLibDefsObject) {
        const auto& object = static_cast<const TDmObject&>(m_owner);
        Slot(RowOf(attr::kLibrary)) = object.GetLibraryName();
        Slot(RowOf(attr::kCell)) = object.GetCellName();
        Slot(RowOf(attr::kView)) = object.GetViewName();
        if (object.GetType() == eContainerObject) {
            const auto& container = static_cast<const TContainerDmObject&>(object);
            Slot(RowOf(attr::kViewType)) = container.GetViewType();
            // Categories are filled only for cells of a library whose categories load; parents are
            // joined in the order GetParentCategories gives them, e.g. "Analog, Digital".
            if (container.GetKind() == TContainerKind::Cell) {
                if (auto library = container.GetLibrary()) {
                    if (auto categories = detail::LoadedCategories(*library)) {
                        // shared_from_this on a const object yields a pointer to const, while
                        // GetParentCategories takes a non-const one.
                        auto self = std::const_pointer_cast<TBaseObject>(m_owner.shared_from_this());
                        CStringU names;
                        for (const auto& parent : categories->GetParentCategories(self)) {
                            if (!names.IsEmpty())
                                names += ", ";
                            names += parent->GetName();
                        }
                        Slot(RowOf(attr::kCategories)) = names;
                    }
                }
            }
        }
    }
}

void TAttributes::RefreshDiskValues() const
{
    m_diskFresh = true;
    // Clearing first means a failed statx below leaves all five disk values empty rather than
    // stale.
    for (int i = 0; i < kCount; ++i)
        if (kRows[i].group == EGroup::Disk)
            Slot(i) = CStringU();
    const std::string native = detail::Native(m_owner.GetPath());
    // One look at the file gives its mode, owner and times.
    struct statx sx;
    // Flags 0 follow a final link, so the values describe its target; STATX_BTIME is only
    // requested and may not be granted.
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return;
    // Shown read-only too where the way to it is steered by someone who
    // could not have written there.
    struct stat st {};
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_mode = sx.stx_mode;
    const bool writable = detail::IsWritableByUserAt(AT_FDCWD, native, st) &&
                          (m_owner.GetType() == eLibDefsObject || !detail::IsSteeredAway(m_owner));
    Slot(RowOf(attr::kReadOnly)) = CStringU(writable ? "No" : "Yes");
    // Without a birth time, the status-change time is shown as Created.
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    Slot(RowOf(attr::kCreated)) = utils::gFormatTime(created.tv_sec, 0, false);
    Slot(RowOf(attr::kModified)) = utils::gFormatTime(sx.stx_mtime.tv_sec, 0, false);
    Slot(RowOf(attr::kModifiedBy)) = detail::FromNative(detail::UserName(sx.stx_uid));
    Slot(RowOf(attr::kReservedBy)) =
        detail::FromNative(files::marks::ReadHolder(files::marks::PathOf(m_owner, files::marks::kReserved)).user);
}

bool TAttributes::NeedsDisk(const CStringU& key)
{
    const int i = IndexOf(key);
    return i >= 0 && kRows[i].group == EGroup::Disk;
}

void TAttributes::ReadDiskValues(const std::vector<std::shared_ptr<TBaseObject>>& objects,
                                 const std::vector<CStringU>& keys)
{
    // Without a disk key the objects are left alone, so a table of model values never calls statx.
    bool needed = false;
    for (const auto& key : keys)
        needed = needed || NeedsDisk(key);
    if (!needed)
        return;
    std::vector<const TAttributes*> stale;
    for (const auto& object : objects)
        if (object && !object->GetAttributes().m_diskFresh)
            stale.push_back(&object->GetAttributes());
    // Each object's values are read by one thread; the objects and the model
    // do not change meanwhile (this runs on the thread that owns the model).
    detail::gParallelFor(stale.size(), [&](std::size_t i) { stale[i]->RefreshDiskValues(); });
}

} // namespace qor::core
