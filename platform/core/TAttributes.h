#pragma once
// The attributes that tables show for every model object.

#include "foundation/CStringU.h"

#include <array>
#include <memory>
#include <vector>

namespace qor::core {

class TBaseObject;

/// @brief Attribute keys; they are also the tables' column names.
namespace attr {
inline constexpr const char* kLibrary = "Library";
inline constexpr const char* kCell = "Cell";
inline constexpr const char* kView = "View";
inline constexpr const char* kViewType = "View Type";
inline constexpr const char* kCategories = "Categories";
inline constexpr const char* kReadOnly = "Read Only";
inline constexpr const char* kPath = "Path";
inline constexpr const char* kCreated = "Created";
inline constexpr const char* kModified = "Modified";
inline constexpr const char* kModifiedBy = "Modified By";
inline constexpr const char* kReservedBy = "Reserved By";
inline constexpr const char* kRepoLockedBy = "Repo Locked By";
inline constexpr const char* kVcStatus = "VC Status";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kBranch = "Branch";
} // namespace attr

/// @brief One attribute: a key and a text value. A handle from
/// TAttributes::Get reads and sets the value its object holds (and keeps the
/// object alive); one made by itself holds its own value.
class TAttribute {
public:
    TAttribute() = default;
    TAttribute(CStringU name, CStringU value) : m_ownName(std::move(name)), m_ownValue(std::move(value)) {}
    /// @brief A handle on a value held by an object.
    TAttribute(const CStringU& name, CStringU& value, std::shared_ptr<const void> keepAlive)
        : m_name(&name), m_value(&value), m_keepAlive(std::move(keepAlive))
    {}
    TAttribute(const TAttribute&) = delete;
    TAttribute& operator=(const TAttribute&) = delete;

    const CStringU& GetName() const { return m_name ? *m_name : m_ownName; }
    const CStringU& GetValue() const { return m_value ? *m_value : m_ownValue; }
    /// @brief Sets the value held by the model (version control fills its
    /// attributes this way); it lasts as long as the object.
    void SetValue(const CStringU& value) { (m_value ? *m_value : m_ownValue) = value; }

private:
    const CStringU* m_name = nullptr;
    CStringU* m_value = nullptr;
    std::shared_ptr<const void> m_keepAlive;
    CStringU m_ownName;
    CStringU m_ownValue;
};

/// @brief The fifteen attributes of one object, built when first asked for.
/// File-system values are read again after the model changes the object;
/// the version-control values ("Repo Locked By", "VC Status", "Version",
/// "Branch") stay as last set.
class TAttributes {
public:
    static constexpr int kCount = 15;

    explicit TAttributes(const TBaseObject& owner);

    /// @brief The attribute of a key. Never null: a key that is not one of
    /// the fifteen gives a new empty attribute that belongs to nobody.
    /// The handle keeps the owning object alive.
    std::shared_ptr<TAttribute> Get(const CStringU& key) const;
    /// @brief The value of a key (empty for a key that is not one of the
    /// fifteen); it stays where it is as long as the object lives.
    const CStringU& GetValue(const CStringU& key) const;
    /// @brief Whether the key is one of the fifteen.
    bool Contains(const CStringU& key) const;
    int GetCount() const { return kCount; }
    /// @brief The attribute keys in column order.
    static const std::array<CStringU, kCount>& GetKeys();

    /// @brief Whether the value of a key is read from the disk (times,
    /// owner, permissions, reservation).
    static bool NeedsDisk(const CStringU& key);
    /// @brief Reads, on worker threads, the disk values of the objects that
    /// are stale, when one of the keys needs the disk; a table calls it
    /// before it sorts, filters or dumps every row by such a key.
    static void ReadDiskValues(const std::vector<std::shared_ptr<TBaseObject>>& objects,
                               const std::vector<CStringU>& keys);

    /// @brief Marks the file-system values stale (the model calls this after
    /// it changed the object, its reservation or its categories).
    void Invalidate()
    {
        m_modelFresh = false;
        m_diskFresh = false;
    }

private:
    // The values the model already holds (names, type, path, categories) are
    // refreshed apart from those read from the disk (times, owner, permissions,
    // reservation), so a table that shows only the former never asks the
    // file system once per object. Only values are kept, never the keys:
    // a design holds hundreds of thousands of objects. The disk and
    // version-control values are kept only once something asks for them.
    static constexpr int kModelCount = 6;
    static constexpr int kDiskCount = 5;
    static constexpr int kVersionControlCount = 4;

    CStringU& Slot(int index) const;
    void RefreshModelValues() const;
    void RefreshDiskValues() const;

    const TBaseObject& m_owner;
    mutable std::array<CStringU, kModelCount> m_model;
    mutable std::unique_ptr<std::array<CStringU, kDiskCount>> m_disk;
    mutable std::unique_ptr<std::array<CStringU, kVersionControlCount>> m_versionControl;
    mutable bool m_modelFresh = false;
    mutable bool m_diskFresh = false;
};

} // namespace qor::core
