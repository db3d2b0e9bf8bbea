#pragma once
// The root of every model object.

#include "platform/core/TAttributes.h"
#include "platform/core/TObjectVisitor.h"
#include "platform/core/TProperty.h"
#include "platform/vcsobj/ToolVcsObjects.h"

#include <memory>
#include <string>

namespace qor::core {

/// @brief Kind of a model object; the numbers are fixed.
enum TObjectType : int {
    eContainerObject = 0, ///< library, cell or view (TContainerDmObject)
    eDmFileObject = 1,    ///< design file, category file (TDmFile)
    eLibDefsObject = 2,   ///< library definitions file (TLibDefs)
};

/// @brief A model object: the library definitions file, a library, cell,
/// view or design file. Objects are always held by std::shared_ptr; the model
/// owns them while they are part of the design, and a handle kept after an
/// object left the design stays valid (its names stay readable).
/// Every object is also a version-control object handle (first base).
class TBaseObject : public qvcs::TToolSpecificVcsObject, public std::enable_shared_from_this<TBaseObject> {
public:
    TBaseObject() = default;
    TBaseObject(const TBaseObject&) = delete;
    TBaseObject& operator=(const TBaseObject&) = delete;
    ~TBaseObject() override;

    using qvcs::TToolSpecificVcsObject::GetName;

    virtual TObjectType GetType() const = 0;
    /// @brief The object's own name: a library, cell or view name, a file
    /// name, a category name; for a library definitions file its file name.
    virtual CStringU GetName() const = 0;
    /// @brief Absolute path of the object's folder or file.
    virtual CStringU GetPath() const = 0;
    /// @brief Calls the visitor slot of the object's kind.
    virtual void Accept(TObjectVisitor& visitor) const = 0;

    /// @brief The fifteen table attributes, built on first use.
    TAttributes& GetAttributes() const;
    /// @brief The object's properties, read from disk on first use (design
    /// files and library definitions have none).
    const TProperties& GetProperties() const;
    /// @brief Reads, on worker threads, the properties of the objects that
    /// have not read them yet (a pane that shows many objects at once).
    static void LoadPropertiesOf(const std::vector<std::shared_ptr<TBaseObject>>& objects);
    /// @brief Why the properties could not be read (their file is too large,
    /// a link that is not followed, in conflict); empty when they were. The
    /// properties are then empty, never half a file's.
    const std::string& GetPropertiesProblem() const;
    /// @brief The property of a name (exact comparison), or null.
    std::shared_ptr<TProperty> FindProperty(const CStringU& name) const;

    /// @brief Takes @p properties as what the object's property file now
    /// holds: a change that has just written them need not read them again.
    void KeepProperties(TProperties properties) const;

    /// @brief Drops cached attributes values and properties so they are read
    /// from disk again when next asked for (version-control values stay).
    void InvalidateCache() const;

protected:
    /// @brief Reads the properties (default: none); @p problem receives why
    /// they could not be read.
    virtual TProperties LoadProperties(std::string& problem) const
    {
        (void)problem;
        return {};
    }

private:
    friend class TCore;
    mutable std::unique_ptr<TAttributes> m_attributes;
    mutable std::unique_ptr<TProperties> m_properties;
    mutable std::string m_propertiesProblem;
};

using TBaseObjectPtr = std::shared_ptr<TBaseObject>;

} // namespace qor::core
