/*
 * Runs TTextFile against real files in a temporary folder and compares them byte for byte through
 * the raw helpers below. Reading picks the encoding from the leading bytes and splits lines.
 * Writing stays invisible on disk until Close or the destructor commits it, and a failure leaves
 * the old file as it was. Range locks are probed from a forked child. Tests that change
 * process-wide state restore it before asserting: the file size limit, the SIGXFSZ handler and the
 * unreported-error hook.
 */
#include "foundation/TextFile.h"
#include "foundation/Paths.h"

#include "TempFolder.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Binary mode, so no line ends are translated. The temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Copies every byte, NULs included, which the UTF-16 cases need.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the CStringU path that the TTextFile constructor and Open take.
CStringU Native(const std::string& path) { return gFromNativePath(path); }

std::vector<CStringU> ReadAll(TTextFile& file)
{
    std::vector<CStringU> lines;
    CStringU line;
    // ReadString returns false once no line is left.
    while (file.ReadString(line))
        lines.push_back(line);
    // After the last, failing ReadString, the output argument must be cleared, not left holding
    // the final line.
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

// ---- reading: encodings, marks and line ends -----------------------------------------

struct TReadCase {
    // Becomes the test name suffix through the lambda at the end of the instantiation, so it must
    // be unique.
    const char* name;
    // Raw file content. std::string(ptr, n) is used wherever it holds NUL bytes, which a plain
    // literal would cut short.
    std::string bytes;
    // What GetEncoding must report right after opening.
    int encoding;
    // Lines that ReadAll must return, as UTF-8.
    std::vector<CStringU> lines;
};

class TextFileRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(TextFileRead, DetectsEncodingAndReadsLines)
{
    const TReadCase& c = GetParam();
    TTempFolder tmp;
    const std::string path = tmp / "in.txt";
    WriteBytes(path, c.bytes);
    TTextFile file(Native(path), TTextFile::kModeRead);
    ASSERT_TRUE(file.IsOpen()) << file.GetErrorMessage().GetBytes();
    EXPECT_EQ(file.GetEncoding(), c.encoding);
    // Stays 0 even when a mark was skipped: positions count content bytes after the mark.
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(ReadAll(file), c.lines);
}

// Built from UTF-16 so that the four-byte UTF-8 cases and the surrogate-pair case are all compared
// with one value.
const CStringU kEmoji{std::u16string_view(u"\U0001F600")};

// Without a mark, text with NULs reads as UTF-16 LE or BE, and anything else is kAnsi, read as
// UTF-8. A trailing odd byte in UTF-16 is dropped, CR before LF is removed, and a last line
// without LF still counts. A lone LF gives one empty line and an empty file gives none.
INSTANTIATE_TEST_SUITE_P(
    TextFile, TextFileRead,
    ::testing::Values(TReadCase{"utf8_mark",
                                "\xEF\xBB\xBF"
                                "ab\ncd",
                                TTextFile::kUtf8Bom,
                                {"ab", "cd"}},
                      TReadCase{"utf16le", std::string("a\0b\0\n\0c\0", 8), TTextFile::kUtf16Le, {"ab", "c"}},
                      TReadCase{"utf16be", std::string("\0a\0b", 4), TTextFile::kUtf16Be, {"ab"}},
                      TReadCase{"utf16le_mark",
                                std::string("\xFF\xFE"
                                            "a\0\r\0\n\0\xE9\0",
                                            10),
                                TTextFile::kUtf16LeBom,
                                {"a", "\xC3\xA9"}},
                      TReadCase{"utf16be_mark", std::string("\xFE\xFF\0x", 4), TTextFile::kUtf16BeBom, {"x"}},
                      TReadCase{"odd_last_byte_ignored", std::string("a\0b", 3), TTextFile::kUtf16Le, {"a"}},
                      TReadCase{"one_byte", "x", TTextFile::kAnsi, {"x"}},
                      TReadCase{"crlf_no_final_lf", "a\r\nb", TTextFile::kAnsi, {"a", "b"}},
                      TReadCase{"empty_line", "\n", TTextFile::kAnsi, {""}},
                      TReadCase{"empty_file", "", TTextFile::kAnsi, {}},
                      TReadCase{"ansi_is_utf8", "caf\xC3\xA9", TTextFile::kAnsi, {"caf\xC3\xA9"}},
                      // Beyond U+FFFF: read from UTF-8 or UTF-16, equal to the same text set from UTF-16.
                      TReadCase{"utf8_four_byte", "\xEF\xBB\xBF\xF0\x9F\x98\x80", TTextFile::kUtf8Bom, {kEmoji}},
                      TReadCase{"ansi_four_byte", "\xF0\x9F\x98\x80", TTextFile::kAnsi, {kEmoji}},
                      TReadCase{
                          "utf16_pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TTextFile::kUtf16LeBom, {kEmoji}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, OpenErrorsLeaveTheObjectClosed)
{
    TTempFolder tmp;
    const CStringU missing = Native(tmp / "missing.txt");
    TTextFile file(missing, TTextFile::kModeRead);
    EXPECT_FALSE(file.IsOpen());
    // The message quotes the path and appends the system's error text.
    EXPECT_EQ(file.GetErrorMessage(), "Can't open file \"" + missing + "\": No such file or directory");
    // A closed object's ReadString fails and still clears the line it is handed.
    CStringU line("stale");
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    // kModeWrite without kModeCreate neither opens nor creates a missing file.
    TTextFile noCreate(missing, TTextFile::kModeWrite);
    EXPECT_FALSE(noCreate.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(missing.GetNativePath()));

    // A folder opened for reading is refused. Only a non-empty message is required, since its
    // wording is not fixed here.
    TTextFile directory(Native(tmp.Path().string()), TTextFile::kModeRead);
    EXPECT_FALSE(directory.IsOpen());
    EXPECT_FALSE(directory.GetErrorMessage().IsEmpty());
}

// ---- writing ---------------------------------------------------------------------

struct TWriteCase {
    const char* name;
    // Extra flags, OR-ed with kModeCreate and kModeWrite.
    unsigned flags;
    int encoding;
    // Text handed to WriteString, as UTF-8.
    CStringU text;
    // Exact bytes expected on disk after Close.
    std::string bytes;
};

class TextFileWrite : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(TextFileWrite, WritesTheEncodingAndLineEnds)
{
    const TWriteCase& c = GetParam();
    TTempFolder tmp;
    const std::string path = tmp / "out.txt";
    TTextFile file(Native(path), TTextFile::kModeCreate | TTextFile::kModeWrite | c.flags);
    ASSERT_TRUE(file.IsOpen()) << file.GetErrorMessage().GetBytes();
    EXPECT_EQ(file.GetEncoding(), TTextFile::kAnsi) << "a new file starts in the ANSI code";
    ASSERT_TRUE(file.SetEncoding(c.encoding));
    ASSERT_TRUE(file.WriteString(c.text));
    ASSERT_TRUE(file.Close()) << file.GetErrorMessage().GetBytes();
    EXPECT_EQ(ReadBytes(path), c.bytes);

    TTextFile back(Native(path), TTextFile::kModeRead);
    // Reading back finds the written encoding, except that kUtf8 writes no mark and so comes back
    // as kAnsi.
    EXPECT_EQ(back.GetEncoding(), c.encoding == TTextFile::kUtf8 ? TTextFile::kAnsi : c.encoding);
}

// By default CR is dropped and LF written. kLineEndsCrLf writes CRLF, in two-byte units under
// UTF-16 too, and kTypeBinary writes the text unchanged. Mark encodings write the mark first. A
// character beyond U+FFFF becomes a surrogate pair in UTF-16 and four bytes in kAnsi.
INSTANTIATE_TEST_SUITE_P(
    TextFile, TextFileWrite,
    ::testing::Values(TWriteCase{"lf", 0, TTextFile::kAnsi, "a\nb", "a\nb"},
                      TWriteCase{"cr_dropped", 0, TTextFile::kAnsi, "a\r\nb", "a\nb"},
                      TWriteCase{"crlf_asked", TTextFile::kLineEndsCrLf, TTextFile::kAnsi, "a\nb", "a\r\nb"},
                      TWriteCase{"binary", TTextFile::kTypeBinary, TTextFile::kAnsi, "a\r\nb", "a\r\nb"},
                      TWriteCase{"utf8_mark", 0, TTextFile::kUtf8Bom, "\xC3\xA9\n", "\xEF\xBB\xBF\xC3\xA9\n"},
                      TWriteCase{"utf8_no_mark", 0, TTextFile::kUtf8, "x", "x"},
                      TWriteCase{"utf16le_mark", 0, TTextFile::kUtf16LeBom, "a\n",
                                 std::string("\xFF\xFE"
                                             "a\0\n\0",
                                             6)},
                      TWriteCase{"utf16be_mark", TTextFile::kLineEndsCrLf, TTextFile::kUtf16BeBom, "a\n",
                                 std::string("\xFE\xFF\0a\0\r\0\n", 8)},
                      TWriteCase{"utf16le_pair", 0, TTextFile::kUtf16Le, "a" + kEmoji,
                                 std::string("a\0\x3D\xD8\x00\xDE", 6)},
                      TWriteCase{"standard_utf8_out", 0, TTextFile::kAnsi, kEmoji, "\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, CreatesTheFolderOrSaysWhyNot)
{
    TTempFolder tmp;
    // Two folder levels are missing; kModeCreate must make both.
    const CStringU path = Native(tmp / "new/sub/list.txt");
    {
        // Read-write with a write-deny share flag must also open, and create, a new file.
        TTextFile file(path, TTextFile::kModeCreate | TTextFile::kModeReadWrite | TTextFile::kShareDenyWrite);
        ASSERT_TRUE(file.IsOpen()) << file.GetErrorMessage().GetBytes();
        EXPECT_TRUE(file.WriteString("x\n"));
    } // the destructor commits
    EXPECT_EQ(ReadBytes(path.GetNativePath()), "x\n");

    // An empty regular file stands where the folder new/sub path would need a directory.
    WriteBytes(tmp / "blocker", "");
    const CStringU blockedDir = Native(tmp / "blocker");
    TTextFile blocked(blockedDir + "/sub/f.txt", TTextFile::kModeCreate | TTextFile::kModeWrite);
    EXPECT_FALSE(blocked.IsOpen());
    // The message names the folder that could not be made and the file blocking it. The double
    // space and the trailing space are part of the expected text.
    EXPECT_EQ(blocked.GetErrorMessage(), "Can't create directory \"" + blockedDir + "/sub\".  File with the name \"" +
                                             blockedDir + "\" already exists. ");
    // The blocking file itself as the folder: it exists, so opening is tried and fails.
    TTextFile inFile(blockedDir + "/f.txt", TTextFile::kModeCreate | TTextFile::kModeWrite);
    EXPECT_FALSE(inFile.IsOpen());
    EXPECT_EQ(inFile.GetErrorMessage(), "Can't open file \"" + blockedDir + "/f.txt\": Not a directory");
}

TEST(TextFile, ReplacesWholeOrNotAtAll)
{
    TTempFolder tmp;
    const std::string path = tmp / "keep.txt";
    WriteBytes(path, "original\n");
    ::chmod(path.c_str(), 0640);

    // A character UTF-8 cannot hold: refused with a message, file untouched.
    {
        TTextFile file(Native(path), TTextFile::kModeCreate | TTextFile::kModeWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.WriteString("partial\n"));
        // A lone high surrogate cannot be encoded, so this WriteString returns false and sets a
        // message.
        EXPECT_FALSE(file.WriteString(CStringU(std::u16string_view(u"bad \xD800"))));
        EXPECT_FALSE(file.GetErrorMessage().IsEmpty());
        // After a failed write, Close also fails and does not commit the earlier "partial" line.
        EXPECT_FALSE(file.Close());
    }
    EXPECT_EQ(ReadBytes(path), "original\n");

    // A successful write replaces the file and keeps its permissions.
    {
        TTextFile file(Native(path), TTextFile::kModeCreate | TTextFile::kModeWrite);
        EXPECT_TRUE(file.WriteString("new\n"));
        EXPECT_EQ(ReadBytes(path), "original\n") << "nothing is visible before Close";
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadBytes(path), "new\n");
    // Zero-initialised so the mode check reads a defined value if stat fails.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only keep.txt may remain, so the commit must not leave its temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";

    // Through a symbolic link the target is rewritten and the link stays.
    const std::string link = tmp / "link.txt";
    // link.txt points at keep.txt; writing through it must replace keep.txt's content and keep the
    // link a link.
    std::filesystem::create_symlink(path, link);
    {
        TTextFile file(Native(link), TTextFile::kModeCreate | TTextFile::kModeWrite);
        // No explicit Close: the destructor commits.
        EXPECT_TRUE(file.WriteString("via link"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(path), "via link");
}

TEST(TextFile, WriteErrorsAreReportedAndChangeNothing)
{
    TTempFolder tmp;
    const std::string path = tmp / "big.txt";
    WriteBytes(path, "original");
    // Limit the size of files this process may write, so the flush fails.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 2000 lines of 1001 bytes make about 2,002,000 bytes, far past 4096, so some flush must fail.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    bool wrote = true;
    bool closed = true;
    CStringU message;
    {
        TTextFile file(Native(path), TTextFile::kModeCreate | TTextFile::kModeWrite);
        const CStringU line(std::string(1000, 'x') + "\n");
        // Stops at the first failed WriteString. Depending on buffering, the failure may surface
        // here or only at Close.
        for (int i = 0; i < 2000 && wrote; ++i)
            wrote = file.WriteString(line);
        closed = file.Close();
        message = file.GetErrorMessage();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wrote && closed);
    // Close must report failure even when an earlier WriteString already did.
    EXPECT_FALSE(closed);
    // rfind from position 0 tests that the message starts with this prefix.
    EXPECT_EQ(message.GetBytes().rfind("Error writing to file \"", 0), 0u) << message.GetBytes();
    // The failed commit leaves the original content.
    EXPECT_EQ(ReadBytes(path), "original");
}

TEST(TextFile, ReadWriteKeepsContentAndSeeksPastTheMark)
{
    TTempFolder tmp;
    const std::string path = tmp / "rw.txt";
    WriteBytes(path, "\xEF\xBB\xBF"
                     "abc\n");
    {
        TTextFile file(Native(path), TTextFile::kModeReadWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetEncoding(), TTextFile::kUtf8Bom);
        // Lengths exclude the three mark bytes: 7 bytes on disk, length 4.
        EXPECT_EQ(file.GetLength(), 4);
        // Seek returns the new content position, here the end.
        EXPECT_EQ(file.Seek(0, TTextFile::kEnd), 4);
        EXPECT_TRUE(file.WriteString("de\n"));
        EXPECT_EQ(file.GetLength(), 7);
        // A target before the start returns -1 and leaves the position at 7, as the next check
        // shows.
        EXPECT_EQ(file.Seek(-1, TTextFile::kBegin), -1) << "before the start: refused";
        EXPECT_EQ(file.GetPosition(), 7);
        EXPECT_EQ(file.Seek(0, TTextFile::kBegin), 0);
        // The same object reads back the line it appended.
        EXPECT_EQ(ReadAll(file), (std::vector<CStringU>{"abc", "de"}));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF"
                               "abc\nde\n");

    {
        TTextFile file(Native(path), TTextFile::kModeReadWrite);
        // Cuts the content to zero bytes counted after the mark.
        ASSERT_TRUE(file.SetLength(0));
        EXPECT_EQ(file.GetLength(), 0);
        EXPECT_TRUE(file.WriteString("z"));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF"
                               "z")
        << "emptying keeps the mark";
}

TEST(TextFile, LinesAndReadsAcrossTheBuffer)
{
    TTempFolder tmp;
    const std::string path = tmp / "large.txt";
    std::string expected;
    {
        TTextFile file(Native(path), TTextFile::kModeCreate | TTextFile::kModeWrite);
        // UTF-16 roughly doubles the bytes per line, so the file spans many buffers.
        file.SetEncoding(TTextFile::kUtf16LeBom);
        for (int i = 0; i < 100000; ++i)
            ASSERT_TRUE(file.WriteString("line " + std::to_string(i) + " \xC3\xA9\n"));
        // The empty line after the last LF counts too: 100000 written lines give 100001.
        EXPECT_EQ(file.GetLineCount(), 100001);
        ASSERT_TRUE(file.Close()) << file.GetErrorMessage().GetBytes();
    }
    // More than two buffers, so both line reads and raw reads cross refills.
    ASSERT_GT(std::filesystem::file_size(path), 2u * TTextFile::kBufferSize);
    {
        TTextFile file(Native(path), TTextFile::kModeRead);
        CStringU line;
        int count = 0;
        bool allMatch = true;
        while (file.ReadString(line)) {
            // The result is collected in one flag so a mismatch does not print a message per line.
            allMatch = allMatch && line == CStringU("line " + std::to_string(count) + " \xC3\xA9");
            ++count;
        }
        EXPECT_EQ(count, 100000);
        EXPECT_TRUE(allMatch);
    }
    // One read larger than the buffer goes partly around it and still delivers every byte.
    const std::string raw = ReadBytes(path);
    // Raw Read also works on content bytes, after the two-byte mark.
    TTextFile file(Native(path), TTextFile::kModeRead);
    std::string head(5, '\0');
    ASSERT_EQ(file.Read(head.data(), 5), 5);
    std::string rest(raw.size(), '\0');
    // Asks for more than remains. Read returns what it delivered: file size minus 2 mark bytes
    // minus the 5 already read.
    const std::int64_t got = file.Read(rest.data(), static_cast<std::int64_t>(rest.size()));
    EXPECT_EQ(got, static_cast<std::int64_t>(raw.size()) - 2 - 5);
    rest.resize(static_cast<std::size_t>(got));
    // No byte may be lost or repeated where the read crosses buffer boundaries.
    EXPECT_EQ(head + rest, raw.substr(2));
}

} // namespace

// ---- advisory range locks -----------------------------------------------------------

namespace {

// Asks from another process whether a write lock on the file range could be taken.
bool RangeFreeForOtherProcess(const std::string& path, off_t start, off_t length)
{
    // fcntl locks belong to a process, and F_GETLK never reports the caller's own locks, so the
    // query must come from a child.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        // F_GETLK sets l_type to F_UNLCK when no other lock conflicts. An open failure counts as
        // not free.
        const bool free = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        // _exit leaves the child without running the parent's exit handlers or test teardown.
        _exit(free ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally counts as not free.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(TextFile, LockRangeHoldsContentBytesAgainstOtherProcesses)
{
    TTempFolder folder;
    const std::string path = (folder.Path() / "locked.txt").string();
    WriteBytes(path, "\xEF\xBB\xBF"
                     "abcdef\n"); // the mark moves content positions by 3

    TTextFile file(Native(path), TTextFile::kModeRead);
    ASSERT_TRUE(file.IsOpen());
    // Content range [1, 3) is file bytes [4, 6): content offset 1 plus the 3 mark bytes gives 4.
    ASSERT_TRUE(file.LockRange(1, 2));
    EXPECT_FALSE(RangeFreeForOtherProcess(path, 4, 2));
    EXPECT_TRUE(RangeFreeForOtherProcess(path, 0, 4)) << "the mark and the first content byte stay free";

    ASSERT_TRUE(file.UnlockRange(1, 2));
    EXPECT_TRUE(RangeFreeForOtherProcess(path, 4, 2));
    EXPECT_FALSE(file.LockRange(0, 0)) << "an empty range is refused";
}

// A written file goes to a temporary until Close; its lock must still hold the
// file that other processes see, and end with Close.
TEST(TextFile, LockRangeOfAWrittenFileHoldsTheFileOthersSee)
{
    TTempFolder folder;
    const std::string path = (folder.Path() / "written.txt").string();
    WriteBytes(path, "abcdef\n");

    TTextFile file(Native(path), TTextFile::kModeReadWrite);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.LockRange(0, 3)) << file.GetErrorMessage().GetContent();
    EXPECT_FALSE(RangeFreeForOtherProcess(path, 1, 1));
    // Bytes 3 to 5 lie past the locked range [0, 3).
    EXPECT_TRUE(RangeFreeForOtherProcess(path, 3, 3));
    ASSERT_TRUE(file.UnlockRange(0, 3));
    EXPECT_TRUE(RangeFreeForOtherProcess(path, 1, 1));
    ASSERT_TRUE(file.LockRange(0, 3));
    // Close ends the lock still held on [0, 3), so the probe after it finds the range free.
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(RangeFreeForOtherProcess(path, 1, 1));

    // A file that exists only once Close commits it has nothing to lock yet.
    TTextFile fresh(Native((folder.Path() / "new.txt").string()), TTextFile::kModeWrite | TTextFile::kModeCreate);
    ASSERT_TRUE(fresh.IsOpen());
    // new.txt does not exist on disk before the commit, so LockRange fails and sets a message.
    EXPECT_FALSE(fresh.LockRange(0, 1));
    EXPECT_FALSE(fresh.GetErrorMessage().IsEmpty());
}

// ---- a commit that fails where nobody asks for it ---------------------------------

namespace {

// Each message the hook received, as standard UTF-8. The test that installs the hook clears it
// first.
std::vector<std::string> gUnreported;
void gCollectUnreported(const CStringU& message) { gUnreported.push_back(gToStandardUtf8(message)); }

// A written file whose commit will fail: its name is taken by a folder
// before the file is closed (root ignores permissions; this fails for all).
void gBlockCommit(const std::string& target)
{
    std::filesystem::create_directory(target);
    WriteBytes(target + "/keep", "x");
}

TEST(TextFileCommitTest, OpenOnAnOpenFileReportsTheFailedCloseOfTheFirst)
{
    TTempFolder dir;
    const std::string first = dir / "first.txt";
    const std::string second = dir / "second.txt";
    WriteBytes(second, "other\n");
    // Default-constructed; Open does the opening.
    TTextFile file;
    ASSERT_TRUE(file.Open(Native(first), TTextFile::kModeWrite | TTextFile::kModeCreate));
    ASSERT_TRUE(file.WriteString("lost?\n"));
    gBlockCommit(first);
    // Opening again first closes the open file. That commit fails, so this Open fails, and the
    // message names first.txt.
    EXPECT_FALSE(file.Open(Native(second), TTextFile::kModeRead));
    EXPECT_NE(gToStandardUtf8(file.GetErrorMessage()).find("first.txt"), std::string::npos)
        << file.GetErrorMessage().GetContent();
    EXPECT_FALSE(file.IsOpen());
    // The object stays usable: the next Open starts afresh.
    EXPECT_TRUE(file.Open(Native(second), TTextFile::kModeRead));
    EXPECT_TRUE(file.GetErrorMessage().IsEmpty());
}

TEST(TextFileCommitTest, TheDestructorHandsAFailedCommitToTheHook)
{
    TTempFolder dir;
    const std::string target = dir / "kept.txt";
    gUnreported.clear();
    // The hook is set through a static call, so it applies to every TTextFile until reset to
    // nullptr below.
    TTextFile::SetUnreportedErrorHook(gCollectUnreported);
    {
        TTextFile file(Native(target), TTextFile::kModeWrite | TTextFile::kModeCreate);
        ASSERT_TRUE(file.WriteString("text\n"));
        gBlockCommit(target);
    }
    {
        // A destructor commit that succeeds must not call the hook, so exactly one message is
        // expected.
        TTextFile committed(Native(dir / "fine.txt"), TTextFile::kModeWrite | TTextFile::kModeCreate);
        ASSERT_TRUE(committed.WriteString("text\n"));
    }
    TTextFile::SetUnreportedErrorHook(nullptr);
    ASSERT_EQ(gUnreported.size(), 1u);
    EXPECT_NE(gUnreported[0].find("kept.txt"), std::string::npos) << gUnreported[0];
    EXPECT_EQ(ReadBytes(dir / "fine.txt"), "text\n");
}

} // namespace
