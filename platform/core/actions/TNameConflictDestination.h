#pragma once
// An existing object that a copy or rename would take the name of.

#include "platform/core/TDmObject.h"

#include <map>
#include <memory>
#include <vector>

namespace qor::core {

/// @brief The destination side of a name conflict: the object that already
/// holds the name, and whether it may be changed at all.
class TNameConflictDestination {
public:
    TNameConflictDestination(std::shared_ptr<TContainerDmObject> destination, bool readOnly)
        : m_destination(std::move(destination)), m_readOnly(readOnly)
    {}
    /// @brief The existing cell or view; never null.
    const std::shared_ptr<TContainerDmObject>& GetDestinationObject() const { return m_destination; }
    /// @brief True when the destination's folder cannot be written by this
    /// user (permission bits and owner), so it can be neither deleted nor renamed.
    bool IsReadOnly() const { return m_readOnly; }

private:
    std::shared_ptr<TContainerDmObject> m_destination;
    bool m_readOnly;
};

/// @brief Orders destinations by their objects (TDmObjectComparator).
struct TNameConflictDestComparator {
    bool operator()(const TNameConflictDestination& a, const TNameConflictDestination& b) const
    {
        return TDmObjectComparator()(a.GetDestinationObject(), b.GetDestinationObject());
    }
};

/// @brief Every clashing destination with the sources that would take its name.
using TNameConflicts =
    std::map<TNameConflictDestination, std::vector<std::shared_ptr<TContainerDmObject>>, TNameConflictDestComparator>;

} // namespace qor::core
