#include "bench/designgen/DesignFormats.h"

namespace cellarium::designgen {

const char* gMasterTagFileName() { return "master.tag"; }

std::string gMasterFileNameFor(const std::string& viewType) { return viewType + ".view"; }

std::string gMasterTagText(const std::string& masterFileName) {
  return "-- Master.tag File, Rev:1.0\n" + masterFileName + "\n";
}

std::string gMasterFileText(const std::string& library, const std::string& cell,
                            const std::string& view, const std::string& viewType) {
  return "# cellarium view\nlibrary " + library + "\ncell " + cell + "\nview " + view +
         "\ntype " + viewType + "\n";
}

const char* gInstancesFileName() { return "instances.txt"; }

std::string gInstancesText(const std::vector<TMasterRef>& masters) {
  std::string text = "# masters placed by this view: library cell view\n";
  for (const TMasterRef& m : masters) text += m.library + " " + m.cell + " " + m.view + "\n";
  return text;
}

const char* gPropertiesFileName() { return "properties.txt"; }

std::string gPropertiesText(const std::vector<TPropertyText>& properties) {
  std::string text = "# properties: name type value\n";
  for (const TPropertyText& p : properties)
    text += p.name + " " + std::to_string(p.type) + " " + p.value + "\n";
  return text;
}

std::string gCategoryText(const std::vector<std::string>& cells,
                          const std::vector<std::string>& subCategories) {
  std::string text;
  for (const std::string& c : cells) text += "cell " + c + "\n";
  for (const std::string& c : subCategories) text += "category " + c + "\n";
  return text;
}

std::string gLibDefsText(const std::vector<std::pair<std::string, std::string>>& libraries) {
  std::string text = "# generated design\n";
  for (const auto& [name, path] : libraries) text += "DEFINE " + name + " " + path + "\n";
  return text;
}

} // namespace cellarium::designgen
