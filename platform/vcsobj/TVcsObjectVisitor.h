#pragma once
// Visitors over the four kinds of version-control objects.

namespace qvcs {

class TVcsLib;
class TVcsCell;
class TVcsCellView;
class TVcsFile;

/// @brief Visitor dispatched by TVcsObject::Accept, one slot per kind.
class TVcsObjectVisitor {
public:
    virtual ~TVcsObjectVisitor() = default;
    virtual void VisitCellView(const TVcsCellView& view) = 0;
    virtual void VisitCell(const TVcsCell& cell) = 0;
    virtual void VisitLibrary(const TVcsLib& library) = 0;
    virtual void VisitVcsFile(const TVcsFile& file) = 0;
};

/// @brief The same dispatch with one overloaded Visit per kind.
class TConstVcsObjectVisitor {
public:
    virtual ~TConstVcsObjectVisitor() = default;
    virtual void Visit(const TVcsCellView& view) = 0;
    virtual void Visit(const TVcsCell& cell) = 0;
    virtual void Visit(const TVcsLib& library) = 0;
    virtual void Visit(const TVcsFile& file) = 0;
};

} // namespace qvcs
