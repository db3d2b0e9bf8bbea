#pragma once
// The common properties of a selection kept up to date as it changes: when a
// row joins or leaves a selection of many objects, only the properties of the
// objects that came or went are read, not those of every object again. No
// widgets.

#include "panes/SharedObjectList.h"
#include "panes/properties/PropertyMerge.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace qor::gui {

class TPropertyTally {
public:
    /// @brief The selection becomes exactly these objects (in order; repeats
    /// and nulls count as in gCollectCommonProperties). Objects kept from the
    /// last selection are not read again while no object's property list has
    /// been replaced since.
    void SetObjects(const TSharedObjectList& objects);
    const TObjectVector& GetObjects() const { return m_objects; }

    /// @brief What gCollectCommonProperties answers for the objects.
    std::vector<TCommonProperty> GetCommon();
    /// @brief What gPropertiesProblem answers for the objects.
    CStringU GetProblem() const;

    /// @brief How many objects' properties were counted in or out so far (for tests).
    std::uint64_t GetCountedObjects() const { return m_counted; }

private:
    /// One name of the pivot's, over the objects that have it.
    struct TName {
        std::size_t objects = 0;          ///< objects whose first property of the name this is
        CStringU reference;               ///< one of their values
        std::size_t equal = 0;            ///< how many of them have the reference value
        std::map<int, std::size_t> types; ///< type code -> objects with it
    };
    void Rebuild(const TSharedObjectList& objects);
    void Count(const qor::core::TBaseObject* object, bool in);
    /// Sets a new reference value of a name from the objects themselves.
    void Recount(const std::string& key, TName& name) const;

    TSharedObjectList m_objects;
    /// Only a name of every object can be common, so only the names of one
    /// object (the pivot) are counted; when it leaves, all are counted again.
    const qor::core::TBaseObject* m_pivot = nullptr;
    std::size_t m_pivots = 0; ///< how often the pivot is in the selection
    std::unordered_map<std::string, TName> m_names;
    std::size_t m_problems = 0; ///< objects whose properties could not be read
    std::uint64_t m_generation = 0;
    std::uint64_t m_counted = 0;
};

} // namespace qor::gui
