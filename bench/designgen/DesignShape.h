#pragma once
// The shape of a generated design: how many libraries, cells, views and
// what else the generator puts in them.

#include <string>
#include <vector>

namespace cellarium::designgen {

/// @brief Parameters of a generated design (N libraries x M cells x K views).
struct TDesignShape {
    int libraries = 2;            ///< libraries, named <libraryPrefix>0, 1, ...
    int cellsPerLibrary = 10;     ///< cells per library, named <cellPrefix>0, 1, ...
    int viewsPerCell = 3;         ///< views per cell (see gViewNameOf)
    int instancesPerView = 2;     ///< masters placed by each schematic or layout view
    int categoriesPerLibrary = 2; ///< top categories per library (each with one sub-category)
    int propertiesPerCell = 2;    ///< properties written for each cell
    std::string libraryPrefix = "lib";
    std::string cellPrefix = "cell";
};

/// @brief The name of view number @p index of a cell: the common view-type words
/// first ("schematic", "symbol", "layout", ...), then "view<index>".
std::string gViewNameOf(int index);

/// @brief The view-type word of view number @p index (the name for the first
/// seven, then the seven words again in turn).
std::string gViewTypeOf(int index);

/// @brief Checks @p shape; returns an empty text when it is usable, else the reason.
std::string gCheckShape(const TDesignShape& shape);

/// @brief Parses command-line style options ("--libraries N", "--cells N",
/// "--views N", "--instances N", "--categories N", "--properties N",
/// "--library-prefix P", "--cell-prefix P") into @p shape.
/// @return an empty text on success, else a message naming the bad option; @p shape
/// is then left as it was.
std::string gParseShapeOptions(const std::vector<std::string>& args, TDesignShape& shape);

} // namespace cellarium::designgen
