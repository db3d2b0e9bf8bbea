#pragma once
// The version-control view of a design object: what kind it is and how it is
// named. Every model object has one (TToolSpecificVcsObject::GetObjectPtr).

#include "foundation/CStringU.h"

#include <memory>

namespace qvcs {

class TVcsObjectVisitor;
class TConstVcsObjectVisitor;

/// @brief Kind of a version-control object; the numbers are fixed.
enum TVcsObjectType : int {
    eVcsFile = 0,
    eVcsLibrary = 1,
    eVcsCell = 2,
    eVcsCellView = 3,
};

/// @brief A library, cell, cell view or file, identified by its names only.
/// Objects are immutable values, normally held by std::shared_ptr; two objects
/// with the same kind and names are equal (operator==, TVcsObjectLess).
class TVcsObject {
public:
    virtual ~TVcsObject() = default;

    /// @brief The kind: 0 file, 1 library, 2 cell, 3 cell view.
    virtual TVcsObjectType GetType() const = 0;
    /// @brief Calls the visitor's operation for this object's kind.
    virtual void Accept(TVcsObjectVisitor& visitor) const = 0;
    virtual void Accept(TConstVcsObjectVisitor& visitor) const = 0;
    /// @brief Name of the library the object belongs to (empty for a file
    /// outside any library).
    virtual CStringU GetLibName() const = 0;
};

/// @brief Equal kind and equal names (files: equal parents and file names).
bool operator==(const TVcsObject& a, const TVcsObject& b);
inline bool operator!=(const TVcsObject& a, const TVcsObject& b) { return !(a == b); }

/// @brief Strict order by kind, then names; a total order consistent with ==.
struct TVcsObjectLess {
    bool operator()(const TVcsObject& a, const TVcsObject& b) const;
    bool operator()(const std::shared_ptr<TVcsObject>& a, const std::shared_ptr<TVcsObject>& b) const;
};

} // namespace qvcs
