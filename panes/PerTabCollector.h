#pragma once
// Sorts model objects into the three tables: libraries, cells and views,
// with the files shown along with them when Show Files is on.

#include "panes/TableTab.h"
#include "platform/core/TObjectVisitor.h"

#include <memory>
#include <vector>

namespace qor::core {
class TBaseObject;
class TContainerDmObject;
} // namespace qor::core

namespace qor::gui {

/// @brief Collects the objects each table shows for the objects visited.
/// Visiting a library collects the library, its cells and their views
/// (depth first, in the model's child order); with Show Files the library
/// definitions file goes to Libraries and a file goes one table below its
/// folder: a library's files to Cells, a cell's or view's files to Views.
class TPerTabObjectCollector : private qor::core::TObjectVisitor {
public:
    using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

    explicit TPerTabObjectCollector(bool showFiles) : m_showFiles(showFiles) {}

    /// @brief Collects one object and everything below it.
    void Visit(const std::shared_ptr<qor::core::TBaseObject>& object);

    const TObjects& GetLibraries() const { return m_tables[eLibrariesTab]; }
    const TObjects& GetCells() const { return m_tables[eCellsTab]; }
    const TObjects& GetViews() const { return m_tables[eViewsTab]; }
    /// @brief The list of one of the three tables (not eNoTable).
    const TObjects& GetTable(TTableTab tab) const { return m_tables[tab]; }

private:
    void VisitLibDefs(const qor::core::TLibDefs& libDefs) override;
    void VisitDmFile(const qor::core::TDmFile& file) override;
    void VisitContainer(const qor::core::TContainerDmObject& container) override;

    bool m_showFiles;
    std::shared_ptr<qor::core::TBaseObject> m_current;
    const qor::core::TContainerDmObject* m_parent = nullptr;
    TObjects m_tables[3];
};

} // namespace qor::gui
