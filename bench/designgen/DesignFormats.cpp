/*
 * Builds the file names and texts of each design file the generator writes, by plain string
 * concatenation with one record per line and no escaping.
 */
#include "bench/designgen/DesignFormats.h"

namespace cellarium::designgen {

const char* gMasterTagFileName() { return "master.tag"; }

std::string gMasterFileName() { return "cellview.cvw"; }

std::string gMasterTagText(const std::string& masterFileName)
{
    // gMasterTagText("cellview.cvw") gives the header line, then "cellview.cvw" and a line feed.
    return "-- Master.tag File, Rev:1.0\n" + masterFileName + "\n";
}

std::string gMasterFileText(const std::string& viewType)
{
    return "# Cellarium cell view\nviewType " + viewType + "\n";
}

const char* gInstancesFileName() { return ".cellarium-instances"; }

std::string gInstancesText(const std::vector<TMasterRef>& masters)
{
    std::string text = "# masters placed by this view: library cell view\n";
    for (const TMasterRef& m : masters)
        text += m.library + " " + m.cell + " " + m.view + "\n";
    return text;
}

const char* gPropertiesFileName() { return ".cellarium-properties"; }

std::string gPropertiesText(const std::vector<TPropertyText>& properties)
{
    std::string text = "# type, name and value per line\n";
    for (const TPropertyText& p : properties)
        text += p.type + "\t" + p.name + "\t" + p.value + "\n";
    return text;
}

std::string gCategoryText(const std::vector<std::string>& cells, const std::vector<std::string>& subCategories)
{
    std::string text;
    // Cell lines come before category lines; when both lists are empty the text is empty.
    for (const std::string& c : cells)
        text += "cell " + c + "\n";
    for (const std::string& c : subCategories)
        text += "category " + c + "\n";
    return text;
}

std::string gTopCategoriesText(const std::vector<std::string>& categories)
{
    std::string text;
    for (const std::string& c : categories)
        text += c + "\n";
    return text;
}

std::string gLibDefsText(const std::vector<std::pair<std::string, std::string>>& libraries)
{
    std::string text = "# generated design\n";
    for (const auto& [name, path] : libraries)
        text += "DEFINE " + name + " " + path + "\n";
    return text;
}

} // namespace cellarium::designgen
