#include "panes/PerTabCollector.h"

#include "platform/core/TDmObject.h"

namespace qor::gui {

using qor::core::TContainerKind;

void TPerTabObjectCollector::Visit(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    if (!object)
        return;
    m_current = object;
    m_parent = nullptr;
    object->Accept(*this);
    m_current.reset();
    m_parent = nullptr;
}

void TPerTabObjectCollector::VisitLibDefs(const qor::core::TLibDefs&)
{
    // Its libraries are visited by the caller, one by one.
    if (m_showFiles)
        m_tables[eLibrariesTab].push_back(m_current);
}

void TPerTabObjectCollector::VisitDmFile(const qor::core::TDmFile& file)
{
    if (!m_showFiles)
        return;
    // A file handed in by itself has no walk above it: its own folder says
    // where it belongs, as it would had its folder been visited.
    std::shared_ptr<qor::core::TContainerDmObject> own;
    const qor::core::TContainerDmObject* parent = m_parent;
    if (!parent) {
        own = file.GetParent();
        parent = own.get();
    }
    if (!parent)
        return;
    m_tables[parent->GetKind() == TContainerKind::Library ? eCellsTab : eViewsTab].push_back(m_current);
}

void TPerTabObjectCollector::VisitContainer(const qor::core::TContainerDmObject& container)
{
    const TContainerKind kind = container.GetKind();
    m_tables[kind == TContainerKind::Library ? eLibrariesTab : (kind == TContainerKind::Cell ? eCellsTab : eViewsTab)]
        .push_back(m_current);
    // A view holds only files: without Show Files there is nothing to take,
    // and not asking spares reading every view folder.
    if (kind == TContainerKind::View && !m_showFiles)
        return;
    for (const auto& child : container.GetObjects()) {
        if (!m_showFiles && child->GetType() == qor::core::eDmFileObject)
            continue;
        m_parent = &container;
        m_current = child;
        child->Accept(*this);
    }
    m_current.reset();
    m_parent = nullptr;
}

} // namespace qor::gui
