// What the log pane shows of a message too long for it: whole lines, then a
// line that says what was left out and how to get it.
#include "platform/log/PaneCut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gCut(const std::string& text, int limit)
{
    return qlog::gCutForPane(CStringU(text), limit).GetContent().data();
}

const std::string kNote = "\n\xE2\x80\xA6 the pane shows ";
const std::string kHow =
    "; to get the whole text, write it to a file (puts to [open FILE w], or -output FILE where a command takes it)";

TEST(PaneCutTest, CutsAtALineEndAndSaysWhatIsLeftOut)
{
    struct TCase {
        std::string text;
        int limit;
        std::string shown;
    };
    const TCase cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"a\nb\nc", 5, "a\nb\nc"},
        // The cut falls inside the third row's fields: the row goes whole.
        {"lib1 c1 v1\nlib1 c2 v2\nlib1 c3 v3\n", 25,
         "lib1 c1 v1\nlib1 c2 v2" + kNote + "2 of 3 lines (33 characters in all)" + kHow},
        // A line end right at the limit keeps the line before it.
        {"abcd\nefgh\nijkl", 5, "abcd" + kNote + "1 of 3 lines (14 characters in all)" + kHow},
        {"abcde\nf", 5, "abcde" + kNote + "1 of 2 lines (7 characters in all)" + kHow},
        // One line longer than the pane takes: its start.
        {std::string(30, 'x') + "\nshort", 8,
         std::string(8, 'x') + kNote + "part of line 1 of 2 (36 characters in all)" + kHow},
        // Characters, not bytes: a cut never splits one.
        {"\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\n\xC3\xA9", 6,
         "\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9" + kNote + "2 of 3 lines (7 characters in all)" + kHow},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gCut(c.text, c.limit), c.shown) << c.text;
}

// A dump of many rows: what the pane shows is whole rows, each as written.
TEST(PaneCutTest, ADumpOfManyRowsShowsWholeRows)
{
    std::string dump;
    for (int i = 0; i < 200000; ++i)
        dump += "lib1\tcell" + std::to_string(i) + "\tlayout\tmaskLayout\n";
    const std::string shown = gCut(dump, 64 * 1024);
    const std::size_t note = shown.find(kNote);
    ASSERT_NE(note, std::string::npos);
    EXPECT_LE(note, 64u * 1024u);
    EXPECT_EQ(dump.compare(0, note + 1, shown, 0, note + 1), 0) << "the rows shown are the dump's first rows";
    EXPECT_NE(shown.find("of 200000 lines (" + std::to_string(dump.size()) + " characters in all)"), std::string::npos)
        << shown.substr(note);
}

} // namespace
