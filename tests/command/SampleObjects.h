#pragma once
// Model objects for tests of the command-text builders: made from names
// only, the way the model builds them, without a design on disk.

#include "platform/core/TCategory.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"

#include <memory>
#include <string>
#include <vector>

namespace cmdtext {

using qor::core::TBaseObject;
using qor::core::TCategory;
using qor::core::TContainerDmObject;
using qor::core::TContainerKind;
using qor::core::TDmFile;

inline std::shared_ptr<TContainerDmObject> gMakeLibrary(const std::string& name)
{
    return std::make_shared<TContainerDmObject>(TContainerKind::Library, nullptr, CStringU(name));
}

inline std::shared_ptr<TContainerDmObject> gMakeCell(const std::shared_ptr<TContainerDmObject>& library,
                                                     const std::string& name)
{
    return std::make_shared<TContainerDmObject>(TContainerKind::Cell, library, CStringU(name));
}

inline std::shared_ptr<TContainerDmObject> gMakeView(const std::shared_ptr<TContainerDmObject>& cell,
                                                     const std::string& name)
{
    return std::make_shared<TContainerDmObject>(TContainerKind::View, cell, CStringU(name));
}

inline std::shared_ptr<TDmFile> gMakeFile(const std::shared_ptr<TContainerDmObject>& parent, const std::string& name)
{
    return std::make_shared<TDmFile>(parent, CStringU(name));
}

inline std::shared_ptr<TCategory> gMakeCategory(const std::shared_ptr<TContainerDmObject>& library,
                                                const std::string& name)
{
    return std::make_shared<TCategory>(library, CStringU(name));
}

/// @brief A small design with every kind of object and a cell name used in
/// two libraries: TestLibrary1 with TestCell1 (view TestView1) and TestCell2,
/// TestLibrary2 with TestCell2 (view TestView2); a design file in each
/// container; category Category of TestLibrary1 and categories a, b; the
/// library definitions object.
struct TSampleObjects {
    std::shared_ptr<qor::core::TLibDefs> libDefs = std::make_shared<qor::core::TLibDefs>("/designs/lib.defs");
    std::shared_ptr<TContainerDmObject> lib1 = gMakeLibrary("TestLibrary1");
    std::shared_ptr<TContainerDmObject> lib2 = gMakeLibrary("TestLibrary2");
    std::shared_ptr<TContainerDmObject> cell1 = gMakeCell(lib1, "TestCell1");
    std::shared_ptr<TContainerDmObject> cell1b = gMakeCell(lib1, "TestCell2");
    std::shared_ptr<TContainerDmObject> cell2 = gMakeCell(lib2, "TestCell2");
    std::shared_ptr<TContainerDmObject> view1 = gMakeView(cell1, "TestView1");
    std::shared_ptr<TContainerDmObject> view2 = gMakeView(cell2, "TestView2");
    std::shared_ptr<TDmFile> libFile = gMakeFile(lib1, "lib1.txt");
    std::shared_ptr<TDmFile> cellFile = gMakeFile(cell1, "cell1.txt");
    std::shared_ptr<TDmFile> viewFile = gMakeFile(view1, "view1.txt");
    std::shared_ptr<TCategory> category = gMakeCategory(lib1, "Category");
    std::shared_ptr<TCategory> catA = gMakeCategory(lib1, "a");
    std::shared_ptr<TCategory> catB = gMakeCategory(lib1, "b");
};

using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

/// @brief The bytes of a text (CStringU content).
inline std::string S(const CStringU& text) { return std::string(text.GetContent()); }

/// @brief The bytes of each text.
inline std::vector<std::string> S(const std::vector<CStringU>& texts)
{
    std::vector<std::string> out;
    for (const CStringU& text : texts)
        out.push_back(S(text));
    return out;
}

} // namespace cmdtext
