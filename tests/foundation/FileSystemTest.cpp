/*
 * Checks the file-system helpers on a Unix-like system against real folders in a TTempFolder:
 * existence tests, recursive folder creation with its error text, errno messages, and the temp and
 * executable folders. Paths go through gFromNativePath and GetNativePath, so non-ASCII names are
 * included.
 */
#include "foundation/FileSystem.h"
#include "foundation/Paths.h"

#include "TempFolder.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Writes one byte, so the file exists afterwards.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FileSystem, ExistenceTests)
{
    TTempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string file = tmp / "f\xC3\xA9.txt";
    Touch(file);
    const CStringU dir = gFromNativePath(tmp.Path().string());
    const CStringU f = gFromNativePath(file);

    EXPECT_TRUE(gDirectoryExists(dir));
    // A trailing slash still names the same folder.
    EXPECT_TRUE(gDirectoryExists(dir + "/"));
    EXPECT_FALSE(gDirectoryExists(f));
    EXPECT_FALSE(gDirectoryExists(dir + "/missing"));
    EXPECT_FALSE(gDirectoryExists(""));
    EXPECT_TRUE(gFileExists(f));
    EXPECT_FALSE(gFileExists(dir));
    // /dev/null exists, but a device does not count as a file.
    EXPECT_FALSE(gFileExists("/dev/null")) << "devices are not files";
    EXPECT_FALSE(gFileExists(dir + "/missing"));
}

TEST(FileSystem, CreateDirectories)
{
    TTempFolder tmp;
    const CStringU root = gFromNativePath(tmp.Path().string());

    CStringU error;
    const CStringU deep = root + "/a/b\xC3\xA9/c";
    EXPECT_TRUE(gCreateDirectories(deep, &error));
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(deep.GetNativePath()));
    EXPECT_TRUE(gCreateDirectories(deep, &error)) << "an existing path is fine";

    Touch(tmp / "f");
    // Creation stops quietly at an existing file when nothing lies beneath it.
    EXPECT_TRUE(gCreateDirectories(root + "/f", &error)) << "an existing file counts as existing";

    const CStringU blocked = root + "/f/g/h";
    EXPECT_FALSE(gCreateDirectories(blocked, &error));
    // When a file blocks the path, the error names that file in quotes, with a space before and
    // after the text.
    EXPECT_EQ(error, " File with the name \"" + root + "/f\" already exists. ");
    // Nothing is created below the blocking file.
    EXPECT_FALSE(std::filesystem::exists(tmp / "f/g"));

    CStringU relativeError;
    EXPECT_TRUE(std::filesystem::exists(tmp / "a"));
    // '\' is part of a name on Unix: one folder is made, not two.
    const CStringU withBackslash = root + "/x\\y";
    EXPECT_TRUE(gCreateDirectories(withBackslash, &relativeError));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "x\\y"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "x"));
}

TEST(FileSystem, ErrorTexts)
{
    EXPECT_EQ(gGetErrorText(ENOENT).GetBytes(), "No such file or directory");
    int code = 0;
    errno = ENOENT;
    EXPECT_EQ(gGetLastErrorText("Can't", &code).GetBytes(), "Can't\nNo such file or directory");
    EXPECT_EQ(code, ENOENT);
    errno = EACCES;
    EXPECT_EQ(gGetLastErrorText("").GetBytes(), "Permission denied");
}

TEST(FileSystem, TempAndModuleFolders)
{
    TTempFolder tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // TMPDIR is honoured when it names an existing folder, with a slash added at the end.
    EXPECT_EQ(gGetTempPath().GetNativePath(), tmp.Path().string() + "/");
    ::setenv("TMPDIR", (tmp / "missing").c_str(), 1);
    // A TMPDIR naming a missing folder gives an empty result.
    EXPECT_TRUE(gGetTempPath().IsEmpty());
    // The caller's TMPDIR is put back before further checks so that other tests are not affected.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(gGetTempPath().EndsWith("/"));

    // On Linux, /proc/self/exe links to the running test binary, whose folder must match the
    // module directory.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(gGetModuleDirectory().GetNativePath(), exe.parent_path().string());
}

} // namespace
