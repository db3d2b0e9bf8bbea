#pragma once
// Visitor over the three kinds of model objects.

namespace qor::core {

class TLibDefs;
class TDmFile;
class TContainerDmObject;

/// @brief TBaseObject::Accept calls the slot of the object's kind: the
/// library definitions object, a design file (categories are design files),
/// or a container (library, cell or view).
class TObjectVisitor {
public:
    virtual void VisitLibDefs(const TLibDefs& libDefs) = 0;
    virtual void VisitDmFile(const TDmFile& file) = 0;
    virtual void VisitContainer(const TContainerDmObject& container) = 0;

protected:
    ~TObjectVisitor() = default;
};

} // namespace qor::core
