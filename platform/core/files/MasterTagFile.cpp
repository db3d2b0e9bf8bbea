/*
 * Finds a view folder's type. ReadViewType takes the first meaningful line of master.tag as the
 * master file name and passes it to ViewTypeOfMaster. That function maps known names through a
 * fixed table, reads the "viewType" line of our own master file, or else takes the name up to its
 * first dot. Text and OwnMasterText produce both files for a new view, in the forms these readers
 * accept.
 */
#include "platform/core/files/MasterTagFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/files/LineWords.h"

namespace qor::core::files::master_tag {

CStringU ViewTypeOfMaster(const std::string& masterName, const std::string& viewFolder)
{
    struct TRow {
        const char* master;
        const char* type;
    };
    static const TRow rows[] = {
        {"layout.oa", "layout"},  {"sch.oa", "schematic"},     {"schematic.oa", "schematic"},  {"symbol.oa", "symbol"},
        {"netlist", "spice"},     {"spice.sp", "spice"},       {"netlist.sp", "spice"},        {"spice.cir", "spice"},
        {"verilog.v", "verilog"}, {"veriloga.va", "veriloga"}, {"verilog.vams", "verilogams"},
    };
    // The match is exact and case-sensitive, and the table is checked before the fallback, so
    // "sch.oa" gives "schematic", not "sch".
    for (const TRow& row : rows)
        if (masterName == row.master)
            return CStringU(row.type);
    if (masterName == kOwnMasterName) {
        std::string text;
        // Only the head of the file is read. A file that cannot be read gives an empty type rather
        // than an error.
        if (!detail::ReadFileHead(detail::Join(viewFolder, kOwnMasterName), text))
            return CStringU();
        for (const auto& line : detail::SplitLines(text)) {
            const auto words = Words(line);
            // The first "viewType" line with a following word wins, and any further words are
            // ignored.
            if (words.size() >= 2 && words[0] == "viewType")
                return detail::FromNative(words[1]);
        }
        return CStringU();
    }
    // Fallback: "foo.bar.v" gives "foo", and a name without a dot is taken whole, since find
    // returns npos.
    return detail::FromNative(masterName.substr(0, masterName.find('.')));
}

CStringU ReadViewType(const std::string& viewFolder)
{
    std::string text;
    if (!detail::ReadFileHead(detail::Join(viewFolder, kName), text))
        return CStringU();
    for (const auto& line : detail::SplitLines(text)) {
        const std::string t = Trim(line);
        // "--" lines are skipped, such as the header line that Text writes.
        if (t.empty() || t[0] == '#' || t.compare(0, 2, "--") == 0)
            continue;
        return ViewTypeOfMaster(t, viewFolder);
    }
    return CStringU();
}

std::string Text() { return std::string("-- Master.tag File, Rev:1.0\n") + kOwnMasterName + "\n"; }

std::string OwnMasterText(const std::string& viewType) { return "# Cellarium cell view\nviewType " + viewType + "\n"; }

} // namespace qor::core::files::master_tag
