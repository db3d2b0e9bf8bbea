/*
 * Tests the path helpers working on CStringU: normalizing, expanding environment references,
 * telling absolute paths, combining and relating paths, splitting off name, folder and extension,
 * searching by byte offset, and converting to and from the native form. The cases show Unix rules
 * only: '/' is the one separator, so a backslash, a drive letter or a colon is part of a name. The
 * fixture sets and removes the environment variables that the expansion test refers to.
 */
#include "foundation/Paths.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TPair {
    const char* in;
    const char* out;
};

TEST(Paths, Normalize)
{
    // "." and empty names drop out, ".." cancels the name before it, a leading ".." stays in a
    // relative path but is dropped at the root, and a doubled leading slash becomes one.
    const std::vector<TPair> cases = {
        {"a/./b//c/", "a/b/c"},
        {"a/../../b", "../b"},
        {"/../a", "/a"},
        {"a\\b\\..\\c", "a\\b\\..\\c"},
        {"", ""},
        {"/", "/"},
        {"//server/share", "/server/share"},
        {"C:/x/../y", "C:/y"},
        {"a:b/./c", "a:b/c"},
        {"../../x", "../../x"},
        {"/a/b/../../..", "/"},
    };
    for (const TPair& c : cases)
        EXPECT_EQ(gNormalizePath(c.in).GetBytes(), c.out) << c.in;
    // A non-ASCII result keeps its marker in the stored form.
    EXPECT_EQ(gNormalizePath("/d\xC3\xA9/./x").GetStored(), "\x80/d\xC3\xA9/x");
}

class PathsEnvironment : public ::testing::Test {
protected:
    // SELF refers to itself and PING and PONG refer to each other, so the expansion must stop
    // instead of looping; UNSET is removed to be sure it is absent.
    void SetUp() override
    {
        ::setenv("CELLARIUM_T_SUB", "sub", 1);
        ::setenv("CELLARIUM_T_ABS", "/t", 1);
        ::setenv("CELLARIUM_T_SELF", "$CELLARIUM_T_SELF/x", 1);
        ::setenv("CELLARIUM_T_PING", "${CELLARIUM_T_PONG}", 1);
        ::setenv("CELLARIUM_T_PONG", "%CELLARIUM_T_PING%/y", 1);
        ::unsetenv("CELLARIUM_T_UNSET");
    }
    // Removing the variables keeps them from reaching later tests.
    void TearDown() override
    {
        for (const char* name :
             {"CELLARIUM_T_SUB", "CELLARIUM_T_ABS", "CELLARIUM_T_SELF", "CELLARIUM_T_PING", "CELLARIUM_T_PONG"})
            ::unsetenv(name);
    }
};

TEST_F(PathsEnvironment, ExpandReferences)
{
    struct TCase {
        std::u16string in;
        std::u16string out;
    };
    // Unknown variables, a lone "$" or "%", and an unclosed brace are left as written.
    const std::vector<TCase> cases = {
        {u"a/$CELLARIUM_T_SUB/b", u"a/sub/b"},
        {u"a/${CELLARIUM_T_SUB}/b", u"a/sub/b"},
        {u"a/%CELLARIUM_T_SUB%/b", u"a/sub/b"},
        {u"%CELLARIUM_T_ABS%/x", u"/t/x"},
        {u"pre/%CELLARIUM_T_ABS%/x", u"/t/x"}, // an absolute value drops the text before it
        {u"a/$CELLARIUM_T_UNSET/b", u"a/$CELLARIUM_T_UNSET/b"},
        {u"x$", u"x$"},
        {u"%%", u"%%"},
        {u"${CELLARIUM_T_SUB", u"${CELLARIUM_T_SUB"},
        {u"50%", u"50%"},
        // Values that refer back to themselves are inserted once, not expanded forever.
        {u"a/$CELLARIUM_T_SELF", u"a/$CELLARIUM_T_SELF/x"},
        {u"a/$CELLARIUM_T_PING", u"a/${CELLARIUM_T_PONG}"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gExpandEnvironmentVariables(c.in), c.out);
    // gNormalizePath expands references before it normalizes: "$CELLARIUM_T_SUB/./f" becomes
    // "sub/./f" and then "sub/f".
    EXPECT_EQ(gNormalizePath("$CELLARIUM_T_SUB/./f").GetBytes(), "sub/f");
}

TEST(Paths, AbsoluteAndCombine)
{
    // Only a leading '/' makes a path absolute.
    for (const char* p : {"/x", "/"})
        EXPECT_TRUE(gIsAbsolutePath(p)) << p;
    for (const char* p : {"x", "\\x", "C:/x", "C:x", "", "./x"})
        EXPECT_FALSE(gIsAbsolutePath(p)) << p;

    struct TCase {
        const char* dir;
        const char* rel;
        const char* out;
    };
    // An absolute second path replaces the first, an empty side yields the other, ".." is
    // resolved, and a trailing backslash is no separator, so '/' is still added.
    const std::vector<TCase> cases = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"},     {"/a", "/b", "/b"},  {"", "b", "b"},
        {"/a", "", "/a"},    {"/a/b", "../c", "/a/c"}, {"a:", "b", "a:/b"}, {"/a\\", "b", "/a\\/b"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gCombinePath(c.dir, c.rel).GetBytes(), c.out) << c.dir << " + " << c.rel;
}

TEST(Paths, MakeRelative)
{
    struct TCase {
        const char* base;
        const char* path;
        const char* out;
    };
    // Names are matched whole, so "/a/b" and "/a/bc" share only "/a"; a relative path or an empty
    // base gives the path back unchanged.
    const std::vector<TCase> cases = {
        {"/a/b/c", "/a/x/y", "../../x/y"},
        {"/a", "/a/b", "b"},
        {"/a/", "/a/b", "b"},
        {"/a/b", "/a/bc", "../bc"},
        {"/a/b/", "/a/c", "../c"},
        {"", "/x", "/x"},
        {"/a", "rel", "rel"},
        {"/home", "/data/x", "/data/x"}, // nothing shared below the root
        {"/a/B", "/a/b/c", "../b/c"},    // names compare exactly
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gMakeRelativePath(c.base, c.path).GetBytes(), c.out) << c.base << " , " << c.path;
}

TEST(Paths, Pieces)
{
    // A trailing '/' leaves an empty name; a backslash or colon does not split one.
    const std::vector<TPair> names = {{"/a/b.txt", "b.txt"}, {"b", "b"}, {"a/", ""}, {"a\\b", "a\\b"}, {"C:b", "C:b"}};
    for (const TPair& c : names)
        EXPECT_EQ(gGetFileName(c.in).GetBytes(), c.out) << c.in;
    // The root stays as "/" when the file sits directly in it.
    const std::vector<TPair> dirs = {{"/a/b", "/a"}, {"/file", "/"}, {"file", ""}, {"a/b/", "a/b"}, {"a:b", ""}};
    for (const TPair& c : dirs)
        EXPECT_EQ(gGetDirectory(c.in).GetBytes(), c.out) << c.in;
    // Only the last name counts, so "a/b.c/d" has no extension; a trailing dot gives an empty one.
    const std::vector<TPair> exts = {
        {"a/b.c/d", ""}, {"x.tar.gz", "gz"}, {"x.", ""}, {"noext", ""}, {"/d/f.t\xC3\xA9", "t\xC3\xA9"}};
    for (const TPair& c : exts)
        EXPECT_EQ(gGetExtension(c.in).GetBytes(), c.out) << c.in;

    // Offsets count bytes: the two-byte character after "ab/c" puts the last '/' at byte 6, not 5.
    const CStringU p("ab/c\xC3\xA9/d");
    EXPECT_EQ(gFindLastSeparator(p).offset, 6);
    EXPECT_EQ(gFindNextSeparator(p, TUtf8Position{3, &p}).offset, 6);
    // A UTF-16 character is searched as its UTF-8 bytes, found at byte 4; when nothing is found,
    // the offset is the content length.
    EXPECT_EQ(gFindNextOf(p, u"\u00E9", TUtf8Position{0, &p}).offset, 4);
    EXPECT_EQ(gFindNextOf(p, u"z", TUtf8Position{0, &p}).offset, p.GetContentLength());
    EXPECT_EQ(gLeftAtPosition(p, TUtf8Position{2, &p}).GetStored(), "ab");
    EXPECT_EQ(gLeftBytes(p, 6).GetStored(), "\x80"
                                            "ab/c\xC3\xA9");
    // An empty path gives offset 0.
    EXPECT_EQ(gFindLastSeparator("").offset, 0);
    EXPECT_EQ(gToBackslashes("a/b").GetBytes(), "a/b");
}

TEST(Paths, NativeFormRoundTrips)
{
    const CStringU path{std::u16string_view(u"/lib/cell\U0001F600/v\u00E9")};
    // The native form is UTF-8, with four bytes for the character outside the basic plane, and
    // gFromNativePath gives back an equal CStringU.
    const std::string native = path.GetNativePath();
    EXPECT_EQ(native, "/lib/cell\xF0\x9F\x98\x80/v\xC3\xA9");
    EXPECT_EQ(gFromNativePath(native), path);
    // '\' is an ordinary character of a Unix file name and reaches the disk as it is.
    EXPECT_EQ(CStringU("a\\b").GetNativePath(), "a\\b");
    EXPECT_EQ(gToNativePath("dir\\f").GetBytes(), "dir\\f");
}

} // namespace
