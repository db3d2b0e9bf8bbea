/*
 * Checks the two name tables that map numbers to words and back: the word side is walked from the
 * shortest word to the longest, looking up a number and looking up its word agree, each getter
 * returns one shared table, and unknown keys raise std::out_of_range with a fixed message.
 */
#include "command/NameTables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qor::gui {
namespace {

// Words are joined with single spaces and no leading space, so an empty vector gives "".
std::string gJoin(const std::vector<CStringU>& words)
{
    std::string out;
    for (const CStringU& word : words)
        out += (out.empty() ? "" : " ") + word.GetBytes();
    return out;
}

TEST(NameTables, WordSideWalksShortestFirst)
{
    // The word lengths are 5, 6, 6, 7, 8, 9 and 10. symbol comes before layout even though both
    // have six letters.
    EXPECT_EQ(gJoin(gGetViewTypeNames().GetWords()), "spice symbol layout verilog veriloga schematic verilogams");
    EXPECT_EQ(gJoin(gGetTechModeNames().GetWords()), "local attach reference");
}

TEST(NameTables, LooksUpBothWays)
{
    struct TCase {
        const TNameTable& table;
        int number;
        const char* word;
    };
    // The view type numbers are not contiguous (0, 1, 2, 5, 7, 9, 13). Each case checks the word
    // for a number, the number for a word, and that HasWord finds the word.
    const TCase cases[] = {
        {gGetViewTypeNames(), 0, "layout"},   {gGetViewTypeNames(), 1, "schematic"},
        {gGetViewTypeNames(), 2, "symbol"},   {gGetViewTypeNames(), 13, "spice"},
        {gGetViewTypeNames(), 9, "veriloga"}, {gGetViewTypeNames(), 5, "verilogams"},
        {gGetViewTypeNames(), 7, "verilog"},  {gGetTechModeNames(), 0, "reference"},
        {gGetTechModeNames(), 1, "attach"},   {gGetTechModeNames(), 2, "local"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.table.GetWord(c.number), CStringU(c.word));
        EXPECT_EQ(c.table.GetNumber(c.word), c.number);
        EXPECT_TRUE(c.table.HasWord(c.word));
    }
    // Two calls return the same address, so the getter hands out one shared table, not a fresh
    // copy.
    EXPECT_EQ(&gGetViewTypeNames(), &gGetViewTypeNames());
}

TEST(NameTables, UnknownKeyRaisesOutOfRange)
{
    // A lookup that does not throw adds a failure. Only std::out_of_range is caught, so any other
    // exception escapes to gtest as an error.
    const auto expectInvalidKey = [](auto lookUp) {
        try {
            lookUp();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            // The exact message text is part of what is checked.
            EXPECT_STREQ(error.what(), "bimap<>: invalid key");
        }
    };
    // 3 lies among the listed view type numbers but is not one of them.
    expectInvalidKey([] { gGetViewTypeNames().GetWord(3); });
    expectInvalidKey([] { gGetViewTypeNames().GetNumber("verilogText"); });
    expectInvalidKey([] { gGetTechModeNames().GetWord(3); });
    // Lookup by word is case sensitive: "Layout" misses although "layout" exists, and HasWord
    // reports this with false instead of throwing.
    EXPECT_FALSE(gGetViewTypeNames().HasWord("Layout"));
}

} // namespace
} // namespace qor::gui
