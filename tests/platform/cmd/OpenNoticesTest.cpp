// What an open that succeeds says about what it shows and what it does not:
// a library others steer is a warning, not an error; a folder whose listing
// fails half-way is said to be shown in part; folders whose names cannot be
// names of cells or views are named, once, with their bytes escaped.

#include "ObjectCommandFixture.h"

#include "platform/core/FileFaults.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/log/LogMessage.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class OpenNoticesTest : public TObjectCommandFixture {
protected:
    // Opens lib.defs; @return the messages of the open, each line "type
    // text", the file the open names first taken off.
    std::string Open()
    {
        const std::size_t since = m_log->GetMessageCount();
        EXPECT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        const std::string file = "'" + Path("lib.defs") + "': ";
        std::string said;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i) {
            const qlog::TLogMessage message = m_log->GetMessage(i);
            std::string text = gToStandardUtf8(message.GetText());
            if (text.rfind(file, 0) == 0)
                text.erase(0, file.size());
            said += message.GetType() == qlog::eLogWarning ? "warning "
                    : message.GetType() == qlog::eLogError ? "error "
                                                           : "info ";
            said += text + "\n";
        }
        return said;
    }

    // The cells (or views) the model shows in a library (or cell).
    static std::size_t Shown(const std::string& library, const std::string& cell = "")
    {
        auto container = core::TCore::GetInstance().FindLibrary(CStringU(library));
        if (container && !cell.empty())
            container = container->FindContainer(CStringU(cell));
        std::size_t count = 0;
        if (container)
            for (const auto& object : container->GetObjects())
                count += object->GetType() == core::eContainerObject ? 1 : 0;
        return count;
    }
};

TEST_F(OpenNoticesTest, ALibraryOthersSteerIsAWarningOfAnOpenThatSucceeds)
{
    struct TCase {
        const char* name;
        std::function<void()> plant;
        std::string said;
    };
    const std::vector<TCase> cases = {
        {"a definitions file everyone may write names the library", [&] { ::chmod(Path("lib.defs").c_str(), 0666); },
         "library 'lib1' leads to '" + Path("lib1") + "'"},
        {"a cell is a link of another user's",
         [&] {
             fs::create_directories(Path("elsewhere/cell"));
             ::symlink(Path("elsewhere/cell").c_str(), Path("lib1/linked").c_str());
             ::lchown(Path("lib1/linked").c_str(), 4291, 4291);
         },
         "'lib1/linked' of library 'lib1' leads to '" + Path("elsewhere/cell") + "'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        ::chmod(m_root.c_str(), 0755);
        WriteFile("lib.defs", "DEFINE lib1 lib1\n");
        WriteView("lib1/top/schematic", "schematic");
        c.plant();
        const std::string said = Open();
        EXPECT_THAT(said, HasSubstr("warning " + c.said)) << said;
        EXPECT_THAT(said, Not(HasSubstr("error "))) << said;
    }
}

// A disk or a server that fails while a folder is listed: the open shows
// what it read and says so, in numbers that match the panes.
TEST_F(OpenNoticesTest, AListingThatFailsHalfWaySaysWhatIsShown)
{
    struct TCase {
        const char* name;
        std::string folder; ///< relative; the listing that fails
        int reads;          ///< batches read before it fails
        std::string library, cell;
        std::size_t onDisk;
    };
    const std::vector<TCase> cases = {
        {"a library, after its first batch", "lib1", 1, "lib1", "", 3000},
        {"a library, at once", "lib1", 0, "lib1", "", 3000},
        {"a cell, after its first batch", "lib2/wide", 1, "lib2", "wide", 2000},
    };
    WriteFile("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    for (int i = 0; i < 3000; ++i)
        fs::create_directories(Path("lib1/cell" + std::to_string(10000 + i)));
    for (int i = 0; i < 2000; ++i)
        fs::create_directories(Path("lib2/wide/view" + std::to_string(10000 + i)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::faults::gFailListingOf(Path(c.folder), c.reads, EIO);
        const std::string said = Open();
        core::faults::gFailListingOf("", 0, 0);
        const std::size_t shown = Shown(c.library, c.cell);
        const std::string what = c.cell.empty() ? " cells" : " views";
        const std::string folder = "folder '" + Path(c.folder) + "'";
        if (c.reads == 0) {
            EXPECT_EQ(shown, 0u);
            EXPECT_THAT(said, HasSubstr("error " + folder +
                                        " cannot be read (input/output error): what it holds is "
                                        "not shown"));
            continue;
        }
        EXPECT_GT(shown, 0u);
        EXPECT_LT(shown, c.onDisk);
        EXPECT_THAT(said, HasSubstr("error " + folder +
                                    " cannot be read to its end (input/output error): only what was read before the "
                                    "error is shown (" +
                                    std::to_string(shown) + what + ")"));
        EXPECT_THAT(said, Not(HasSubstr("is not shown"))) << said;
    }
    // Read whole again, everything is shown and nothing is said.
    const std::string said = Open();
    EXPECT_EQ(Shown("lib1"), 3000u);
    EXPECT_THAT(said, Not(HasSubstr("cannot be read")));
}

// Folders a cell or view name cannot name are not shown; the open names each
// once, saying why, with the bytes of a name that is not UTF-8 escaped.
TEST_F(OpenNoticesTest, FoldersLeftOutForTheirNamesAreNamedOnceWhyAndEscaped)
{
    WriteFile("lib.defs", "DEFINE lib1 lib1\n");
    WriteView("lib1/top/schematic", "schematic");
    for (const std::string cell : {"caf\xE9", "x\xFF\xFE", "two\xC3", "my cell"})
        fs::create_directories(Path("lib1/" + cell));
    fs::create_directories(Path("lib1/top/v\xE2\x82"));
    fs::create_directories(Path("lib1/.hidden\xFF"));

    const std::string said = Open();
    EXPECT_EQ(Shown("lib1"), 1u);
    const std::vector<std::string> notices = {
        "warning folder '" + Path("lib1") +
            "': 3 cell folders are not shown, as their names are not valid UTF-8: 'caf\\xE9', 'two\\xC3', "
            "'x\\xFF\\xFE'\n",
        "warning folder '" + Path("lib1") +
            "': 1 cell folder is not shown, as its name is not a valid cell name: "
            "'my cell'\n",
        "warning folder '" + Path("lib1/top") +
            "': 1 view folder is not shown, as its name is not valid UTF-8: 'v\\xE2\\x82'\n",
    };
    for (const std::string& notice : notices) {
        const std::size_t at = said.find(notice);
        EXPECT_NE(at, std::string::npos) << notice << "\nin\n" << said;
        EXPECT_EQ(said.find(notice, at + 1), std::string::npos) << "said twice: " << notice;
    }
    EXPECT_THAT(said, Not(HasSubstr("hidden")));
    EXPECT_THAT(said, Not(HasSubstr("error ")));
    // Nothing of a name reaches the log as bytes that are not UTF-8.
    for (char byte : said)
        EXPECT_NE(static_cast<unsigned char>(byte), 0xFF);
    EXPECT_THAT(said, Not(HasSubstr("caf\xE9")));
}

} // namespace
} // namespace qor::cmd::test
