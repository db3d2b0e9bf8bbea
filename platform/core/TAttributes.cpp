#include "platform/core/TAttributes.h"

#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/Utils.h"
#include "platform/core/WorkerPool.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qor::core {

namespace {

enum : int {
    kLibrary,
    kCell,
    kView,
    kViewType,
    kCategories,
    kReadOnly,
    kPath,
    kCreated,
    kModified,
    kModifiedBy,
    kReservedBy,
    // version-control values, kept when the others are read again
    kRepoLockedBy,
    kVcStatus,
    kVersion,
    kBranch
};
constexpr int kFirstVersionControl = kRepoLockedBy;

CStringU FirstLine(const std::string& path)
{
    std::string text;
    if (!detail::ReadFile(path, text))
        return CStringU();
    const auto lines = detail::SplitLines(text);
    return lines.empty() ? CStringU() : detail::FromNative(lines.front());
}

} // namespace

std::string detail::MarkPath(const TBaseObject& object, const char* mark)
{
    const std::string path = detail::Native(object.GetPath());
    if (object.GetType() == eContainerObject)
        return detail::Join(path, mark);
    return detail::Join(detail::DirName(path), "." + detail::BaseName(path) + mark);
}

const std::array<CStringU, TAttributes::kCount>& TAttributes::GetKeys()
{
    static const std::array<CStringU, kCount> keys{
        CStringU(attr::kLibrary),    CStringU(attr::kCell),       CStringU(attr::kView),
        CStringU(attr::kViewType),   CStringU(attr::kCategories), CStringU(attr::kReadOnly),
        CStringU(attr::kPath),       CStringU(attr::kCreated),    CStringU(attr::kModified),
        CStringU(attr::kModifiedBy), CStringU(attr::kReservedBy), CStringU(attr::kRepoLockedBy),
        CStringU(attr::kVcStatus),   CStringU(attr::kVersion),    CStringU(attr::kBranch),
    };
    return keys;
}

TAttributes::TAttributes(const TBaseObject& owner) : m_owner(owner)
{
    const auto& keys = GetKeys();
    for (int i = 0; i < kCount; ++i)
        m_values[i] = TAttribute(keys[i], CStringU());
}

bool TAttributes::Contains(const CStringU& key) const
{
    for (const auto& k : GetKeys())
        if (k == key)
            return true;
    return false;
}

std::shared_ptr<TAttribute> TAttributes::Get(const CStringU& key) const
{
    const auto& keys = GetKeys();
    for (int i = 0; i < kCount; ++i) {
        if (!(keys[i] == key))
            continue;
        if (i >= kFirstVersionControl) {
            // kept as last set by version control
        } else if (i <= kCategories || i == kPath) {
            if (!m_modelFresh)
                RefreshModelValues();
        } else if (!m_diskFresh) {
            RefreshDiskValues();
        }
        // The handle shares ownership with the object that holds the value.
        if (auto owner = m_owner.weak_from_this().lock())
            return std::shared_ptr<TAttribute>(owner, &m_values[i]);
        return std::make_shared<TAttribute>(m_values[i]);
    }
    return std::make_shared<TAttribute>(key, CStringU());
}

void TAttributes::RefreshModelValues() const
{
    m_modelFresh = true;
    for (int i : {kLibrary, kCell, kView, kViewType, kCategories, kPath})
        m_values[i].SetValue(CStringU());
    const CStringU path = m_owner.GetPath();
    m_values[kPath].SetValue(path);
    if (m_owner.GetType() != eLibDefsObject) {
        const auto& object = static_cast<const TDmObject&>(m_owner);
        m_values[kLibrary].SetValue(object.GetLibraryName());
        m_values[kCell].SetValue(object.GetCellName());
        m_values[kView].SetValue(object.GetViewName());
        if (object.GetType() == eContainerObject) {
            const auto& container = static_cast<const TContainerDmObject&>(object);
            m_values[kViewType].SetValue(container.GetViewType());
            if (container.GetKind() == TContainerKind::Cell) {
                if (auto library = container.GetLibrary()) {
                    if (auto categories = detail::LoadedCategories(*library)) {
                        auto self = std::const_pointer_cast<TBaseObject>(m_owner.shared_from_this());
                        CStringU names;
                        for (const auto& parent : categories->GetParentCategories(self)) {
                            if (!names.IsEmpty())
                                names += ", ";
                            names += parent->GetName();
                        }
                        m_values[kCategories].SetValue(names);
                    }
                }
            }
        }
    }
}

void TAttributes::RefreshDiskValues() const
{
    m_diskFresh = true;
    for (int i : {kReadOnly, kCreated, kModified, kModifiedBy, kReservedBy})
        m_values[i].SetValue(CStringU());
    const std::string native = detail::Native(m_owner.GetPath());
    // One look at the file gives its mode, owner and times.
    struct statx sx;
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return;
    m_values[kReadOnly].SetValue(
        CStringU(detail::IsWritableByBits(sx.stx_uid, sx.stx_gid, sx.stx_mode) ? "No" : "Yes"));
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    m_values[kCreated].SetValue(utils::gFormatTime(created.tv_sec, 0, false));
    m_values[kModified].SetValue(utils::gFormatTime(sx.stx_mtime.tv_sec, 0, false));
    m_values[kModifiedBy].SetValue(detail::FromNative(detail::UserName(sx.stx_uid)));
    m_values[kReservedBy].SetValue(FirstLine(detail::MarkPath(m_owner, detail::kReservedMark)));
}

bool TAttributes::NeedsDisk(const CStringU& key)
{
    const auto& keys = GetKeys();
    for (int i : {kReadOnly, kCreated, kModified, kModifiedBy, kReservedBy})
        if (keys[i] == key)
            return true;
    return false;
}

void TAttributes::ReadDiskValues(const std::vector<std::shared_ptr<TBaseObject>>& objects,
                                 const std::vector<CStringU>& keys)
{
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
