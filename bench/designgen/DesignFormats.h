#pragma once
// The texts of the design files the generator writes. All formats are the
// model's own (see docs/design-files.md); this file is the one place where
// the generator spells them, so a format change touches only it.

#include <string>
#include <utility>
#include <vector>

namespace cellarium::designgen {

/// @brief A design object named by library, cell and view (view may be empty).
struct TMasterRef {
    std::string library;
    std::string cell;
    std::string view;
};

/// @brief File name of the master-file tag in a view folder.
const char* gMasterTagFileName();
/// @brief File name of our own master file, which every generated view carries.
std::string gMasterFileName();
/// @brief Text of master.tag naming @p masterFileName.
std::string gMasterTagText(const std::string& masterFileName);
/// @brief Text of our own master file of a view of type @p viewType.
std::string gMasterFileText(const std::string& viewType);

/// @brief File name (in the view folder) of the list of masters a view places.
const char* gInstancesFileName();
/// @brief Text of an instances file placing @p masters.
std::string gInstancesText(const std::vector<TMasterRef>& masters);

/// @brief File name (in an object's folder) of its properties.
const char* gPropertiesFileName();
/// @brief A property: type name ("integer", "string", ...), dotted name, value
/// (plain text: no tab, line feed or backslash).
struct TPropertyText {
    std::string type;
    std::string name;
    std::string value;
};
/// @brief Text of a properties file.
std::string gPropertiesText(const std::vector<TPropertyText>& properties);

/// @brief Text of a category file whose members are @p cells and @p subCategories.
std::string gCategoryText(const std::vector<std::string>& cells, const std::vector<std::string>& subCategories);

/// @brief File name (in the library folder) of a category named @p name.
inline std::string gCategoryFileName(const std::string& name) { return name + ".Cat"; }
/// @brief File name (in the library folder) of the order of the top-level categories.
inline const char* gTopCategoriesFileName() { return "categories.TopCat"; }
/// @brief Text of the top-level category order file.
std::string gTopCategoriesText(const std::vector<std::string>& categories);

/// @brief Text of a lib.defs defining each (name, relative path) pair.
std::string gLibDefsText(const std::vector<std::pair<std::string, std::string>>& libraries);

} // namespace cellarium::designgen
