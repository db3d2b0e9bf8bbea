#pragma once
// A small design on disk, opened in a fresh model, for the table tests:
// libraries "Lib3" and "lib"; Lib3 holds c1, c2, c10 with views of several
// types, lib holds x.

#include "DesignFixture.h"

#include "platform/core/TDmObject.h"

#include <memory>
#include <vector>

namespace testing_panes {

using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

class TableDesign : public testing_core::DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        Write("lib.defs", "DEFINE Lib3 ./Lib3\nDEFINE lib ./lib\n");
        MakeView("Lib3", "c10", "layout", "layout");
        MakeView("Lib3", "c10", "schematic", "schematic");
        MakeView("Lib3", "c2", "schematic", "schematic");
        MakeView("Lib3", "c1", "symbol", "symbol");
        MakeView("lib", "x", "layout", "layout");
        Write("Lib3/notes.txt", "a file of the library\n");
        Write("Lib3/c2/schematic/extra.dat", "a file of a view\n");
        Open();
    }

    std::shared_ptr<qor::core::TContainerDmObject> Library(const char* name) { return Core().FindLibrary(name); }
    std::shared_ptr<qor::core::TContainerDmObject> Cell(const char* lib, const char* cell)
    {
        return Core().FindCell(lib, cell);
    }
    std::shared_ptr<qor::core::TContainerDmObject> View(const char* lib, const char* cell, const char* view)
    {
        return Core().FindView(lib, cell, view);
    }
    TObjects Views()
    {
        TObjects views;
        for (const auto& library : Core().GetLibraries())
            for (const auto& cell : library->GetObjects())
                if (cell->GetType() == qor::core::eContainerObject)
                    for (const auto& view : std::static_pointer_cast<qor::core::TContainerDmObject>(cell)->GetObjects())
                        if (view->GetType() == qor::core::eContainerObject)
                            views.push_back(view);
        return views;
    }
};

/// "/" names of objects, in order.
std::vector<std::string> Names(const TObjects& objects);

} // namespace testing_panes
