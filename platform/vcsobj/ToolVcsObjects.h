#pragma once
// The handle through which version control sees a model object.

#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <map>
#include <memory>
#include <set>

namespace qvcs {

/// @brief Every model object is one of these: it can give its
/// version-control object and its name under a formatter.
class TToolSpecificVcsObject {
public:
    virtual ~TToolSpecificVcsObject() = default;
    /// @brief The object's version-control object, built from its current
    /// names; never null.
    virtual std::shared_ptr<TVcsObject> GetObjectPtr() const = 0;
    /// @brief The object's name under the formatter (see TVcsObjectNameFormatter).
    CStringU GetName(const TVcsObjectNameFormatter& formatter) const { return formatter.FormatObject(*GetObjectPtr()); }
};

/// @brief Orders handles by their version-control objects (kind, then names),
/// then by address, so distinct handles of equally named objects both stay.
struct TToolSpecificVcsObjectPtrCompare {
    bool operator()(const std::shared_ptr<TToolSpecificVcsObject>& a,
                    const std::shared_ptr<TToolSpecificVcsObject>& b) const;
};

/// @brief An ordered list of object handles without repeats.
class TToolSpecificVcsObjects {
public:
    using TSet = std::set<std::shared_ptr<TToolSpecificVcsObject>, TToolSpecificVcsObjectPtrCompare>;

    /// @brief Adds a handle; a null handle or one already held is ignored.
    void Add(const std::shared_ptr<TToolSpecificVcsObject>& object)
    {
        if (object)
            m_objects.insert(object);
    }
    bool IsEmpty() const { return m_objects.empty(); }
    std::size_t GetCount() const { return m_objects.size(); }
    TSet::const_iterator begin() const { return m_objects.begin(); }
    TSet::const_iterator end() const { return m_objects.end(); }

private:
    TSet m_objects;
};

/// @brief Outcome of one operation on one object: a success flag and a message.
class TVcsOperationStatus {
public:
    TVcsOperationStatus() = default;
    TVcsOperationStatus(bool success, CStringU message) : m_success(success), m_message(std::move(message)) {}
    explicit operator bool() const { return m_success; }
    bool IsSuccessful() const { return m_success; }
    const CStringU& GetMessage() const { return m_message; }

private:
    bool m_success = true;
    CStringU m_message;
};

} // namespace qvcs
