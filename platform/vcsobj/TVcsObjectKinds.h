#pragma once
// The four kinds of version-control objects, built from names.

#include "platform/vcsobj/TVcsObject.h"

#include <memory>

namespace qvcs {

/// @brief A library, named by its library name.
class TVcsLib : public TVcsObject {
public:
    explicit TVcsLib(CStringU name) : m_name(std::move(name)) {}
    TVcsObjectType GetType() const override { return eVcsLibrary; }
    void Accept(TVcsObjectVisitor& visitor) const override;
    void Accept(TConstVcsObjectVisitor& visitor) const override;
    CStringU GetLibName() const override { return m_name; }
    const CStringU& GetName() const { return m_name; }

private:
    CStringU m_name;
};

/// @brief A cell of a library.
class TVcsCell : public TVcsObject {
public:
    TVcsCell(CStringU libName, CStringU name) : m_libName(std::move(libName)), m_name(std::move(name)) {}
    TVcsObjectType GetType() const override { return eVcsCell; }
    void Accept(TVcsObjectVisitor& visitor) const override;
    void Accept(TConstVcsObjectVisitor& visitor) const override;
    CStringU GetLibName() const override { return m_libName; }
    /// @brief The cell's own name.
    const CStringU& GetName() const { return m_name; }

private:
    CStringU m_libName;
    CStringU m_name;
};

/// @brief A view of a cell.
class TVcsCellView : public TVcsObject {
public:
    TVcsCellView(CStringU libName, CStringU cellName, CStringU viewName)
        : m_libName(std::move(libName)), m_cellName(std::move(cellName)), m_viewName(std::move(viewName))
    {}
    TVcsObjectType GetType() const override { return eVcsCellView; }
    void Accept(TVcsObjectVisitor& visitor) const override;
    void Accept(TConstVcsObjectVisitor& visitor) const override;
    CStringU GetLibName() const override { return m_libName; }
    const CStringU& GetCellName() const { return m_cellName; }
    const CStringU& GetViewName() const { return m_viewName; }

private:
    CStringU m_libName;
    CStringU m_cellName;
    CStringU m_viewName;
};

/// @brief A file. With a parent (a library, cell or view) it is named by the
/// parent's names and its file name; without one (a library definitions file)
/// by its absolute path, held as its file name.
class TVcsFile : public TVcsObject {
public:
    TVcsFile(std::shared_ptr<TVcsObject> parent, CStringU fileName)
        : m_parent(std::move(parent)), m_fileName(std::move(fileName))
    {}
    TVcsObjectType GetType() const override { return eVcsFile; }
    void Accept(TVcsObjectVisitor& visitor) const override;
    void Accept(TConstVcsObjectVisitor& visitor) const override;
    CStringU GetLibName() const override { return m_parent ? m_parent->GetLibName() : CStringU(); }
    /// @brief The folder object holding the file; empty for a file outside
    /// any library.
    const std::shared_ptr<TVcsObject>& GetParent() const { return m_parent; }
    const CStringU& GetFileName() const { return m_fileName; }

private:
    std::shared_ptr<TVcsObject> m_parent;
    CStringU m_fileName;
};

} // namespace qvcs
