// The libdefs command through the real interpreter on real files: every
// verb's main path, its messages in order, and the bad inputs that must
// change nothing.

#include "LibraryCommandFixture.h"

#include "platform/cmd/LibDefsMessages.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TMessageBroadcaster.h"

#include <gmock/gmock.h>

namespace qor::cmd::test {
namespace {

using qor::core::TMessageListener;
using ::testing::ElementsAre;

/// Records the messages of opening and creating, by name, in order.
class TMessageRecorder
    : public TMessageListener<TBeginOpenLibDefsMsg>,
      public TMessageListener<TEndOpenLibDefsMsg>,
      public TMessageListener<TBeginCreateLibDefsMsg>,
      public TMessageListener<TCreateLibDefsFailedMsg>,
      public TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibDefs>>,
      public TMessageListener<qor::core::TPreDestroyMessage<qor::core::TLibDefs>>,
      public TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>>,
      public TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>>,
      public TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      public TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>>,
      public TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>> {
public:
    std::vector<std::string> names;
    std::vector<std::string> endLibraries;
    bool endSuccess = false;
    std::string beginPath, createPath, createName;

    void OnMessage(const TBeginOpenLibDefsMsg& m) override
    {
        names.push_back("begin-open");
        beginPath = std::string(m.GetPath().GetContent());
    }
    void OnMessage(const TEndOpenLibDefsMsg& m) override
    {
        names.push_back("end-open");
        endSuccess = m.IsSuccessful();
        for (const auto& library : m.GetLibraries())
            endLibraries.emplace_back(library->GetName().GetContent());
    }
    void OnMessage(const TBeginCreateLibDefsMsg& m) override
    {
        names.push_back("begin-create");
        createPath = std::string(m.GetPath().GetContent());
        createName = std::string(m.GetName().GetContent());
    }
    void OnMessage(const TCreateLibDefsFailedMsg&) override { names.push_back("create-failed"); }
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibDefs>&) override
    {
        names.push_back("post-create");
    }
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibDefs>&) override
    {
        names.push_back("pre-destroy");
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>&) override
    {
        names.push_back("modify-0");
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>&) override
    {
        names.push_back("modify-1");
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>&) override
    {
        names.push_back("modify-2");
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>&) override
    {
        names.push_back("modify-3");
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>&) override
    {
        names.push_back("modify-4");
    }
};

using LibDefsCommandTest = TLibraryCommandFixture;

TEST_F(LibDefsCommandTest, NewWritesTheFileAnnouncesItAndDoesNotOpenIt)
{
    TMessageRecorder recorder;
    ExpectOk("libdefs new -path " + Quote(Path("")) + " -name top.defs");
    EXPECT_TRUE(Exists("top.defs"));
    EXPECT_THAT(recorder.names, ElementsAre("begin-create", "post-create"));
    EXPECT_EQ(recorder.createPath, Path(""));
    EXPECT_EQ(recorder.createName, "top.defs");
    EXPECT_FALSE(qor::core::TCore::GetInstance().IsLibDefsLoaded());
}

TEST_F(LibDefsCommandTest, NewOverAnExistingFileFailsAfterItsBeginAndKeepsTheFile)
{
    WriteFile("lib.defs", "DEFINE mine mine\n");
    TMessageRecorder recorder;
    ExpectError("libdefs new -path " + Quote(Path("")) + " -name lib.defs", {"lib.defs"});
    EXPECT_THAT(recorder.names, ElementsAre("begin-create", "create-failed"));
    EXPECT_EQ(ReadFile("lib.defs"), "DEFINE mine mine\n");
}

TEST_F(LibDefsCommandTest, OpenAnnouncesBeginAndEndWithTheLibrariesAndReplacesTheOpenFile)
{
    MakeAndOpenDesign();
    WriteFile("other/other.defs", "DEFINE solo solo\n");
    std::filesystem::create_directories(Path("other/solo"));
    TMessageRecorder recorder;
    ExpectOk("libdefs open -path " + Quote(Path("other/other.defs")));
    ASSERT_GE(recorder.names.size(), 3u);
    EXPECT_EQ(recorder.names.front(), "begin-open");
    EXPECT_EQ(recorder.names[1], "pre-destroy");
    EXPECT_EQ(recorder.names.back(), "end-open");
    EXPECT_TRUE(recorder.endSuccess);
    EXPECT_THAT(recorder.endLibraries, ElementsAre("solo"));
    EXPECT_EQ(recorder.beginPath, Path("other/other.defs"));
}

TEST_F(LibDefsCommandTest, OpenOfAMissingFileFailsWithoutMessagesAndKeepsTheOpenDesign)
{
    MakeAndOpenDesign();
    TMessageRecorder recorder;
    ExpectError("libdefs open -path " + Quote(Path("missing.defs")), {"missing.defs", "does not exist"});
    EXPECT_TRUE(recorder.names.empty());
    ASSERT_TRUE(qor::core::TCore::GetInstance().IsLibDefsLoaded());
    EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("lib1")), nullptr);
}

TEST_F(LibDefsCommandTest, EditsChangeOnlyTheirLinesAndReportFollows)
{
    MakeAndOpenDesign();
    std::filesystem::create_directories(Path("third lib"));
    WriteFile("inc/extra.defs", "DEFINE extra extra\n");
    std::filesystem::create_directories(Path("inc/extra"));

    TMessageRecorder recorder;
    // The texts the Edit page of the backstage issues.
    ExpectOk("libdefs add -namealias lib3 -path " + Quote(Path("third lib")));
    ExpectOk("libdefs include -path " + Quote(Path("inc/extra.defs")));
    ExpectOk("libdefs swap -itempair {lib2 lib1}");
    ExpectOk("libdefs remove -namealias lib3");
    ExpectOk("libdefs remove -path " + Quote(Path("inc/extra.defs")));
    EXPECT_THAT(recorder.names, ElementsAre("modify-0", "modify-1", "modify-4", "modify-2", "modify-3"));

    EXPECT_EQ(ReadFile("lib.defs"), "# test design\nDEFINE lib2 lib2\nDEFINE lib1 lib1\n");
    ASSERT_EQ(Eval("libdefs report"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "{library lib2 " + Quote(Path("lib2")) + "} {library lib1 " + Quote(Path("lib1")) + "}");
    EXPECT_TRUE(std::filesystem::is_directory(Path("third lib"))) << "removing a definition keeps the folder";
}

TEST_F(LibDefsCommandTest, ReportListsLibrariesAndIncludedFilesInFileOrder)
{
    MakeAndOpenDesign();
    WriteFile("inc/extra.defs", "DEFINE extra extra\n");
    std::filesystem::create_directories(Path("inc/extra"));
    ExpectOk("libdefs include -path " + Quote(Path("inc/extra.defs")));
    ASSERT_EQ(Eval("libdefs report"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "{library lib1 " + Quote(Path("lib1")) + "} {library lib2 " + Quote(Path("lib2")) +
                            "} {include extra.defs " + Quote(Path("inc/extra.defs")) + "}");
}

/// Opens a created file from inside the creation's message, as the main
/// window does: a nested command runs while "libdefs new" broadcasts.
class TOpenWhenCreated : public TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibDefs>> {
public:
    explicit TOpenWhenCreated(Tcl_Interp* interp) : m_interp(interp) {}
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibDefs>& message) override
    {
        const std::string script =
            "libdefs open -path " +
            TLibraryCommandFixture::Quote(std::string(message.GetObject()->GetPath().GetContent()));
        nestedCode = Tcl_Eval(m_interp, script.c_str());
        nestedResult = Tcl_GetStringResult(m_interp);
    }
    int nestedCode = -1;
    std::string nestedResult;

private:
    Tcl_Interp* m_interp;
};

TEST_F(LibDefsCommandTest, ANestedOpenInsideTheCreationMessageLeavesTheOuterResultEmpty)
{
    TMessageRecorder recorder;
    TOpenWhenCreated opener(m_interp);
    ExpectOk("libdefs new -path " + Quote(Path("")) + " -name lib.defs");
    EXPECT_EQ(opener.nestedCode, TCL_OK) << opener.nestedResult;
    EXPECT_THAT(recorder.names, ElementsAre("begin-create", "post-create", "begin-open", "end-open"));
    EXPECT_TRUE(recorder.endSuccess);
    ASSERT_TRUE(qor::core::TCore::GetInstance().IsLibDefsLoaded());
    EXPECT_EQ(std::string(qor::core::TCore::GetInstance().GetLibDefs()->GetPath().GetContent()), Path("lib.defs"));
}

TEST_F(LibDefsCommandTest, OpenWithBadLinesSucceedsAndLogsEachProblemAsAnError)
{
    WriteFile("lib.defs", "DEFINE good good\nDEFINE gone gone\nFROBNICATE x\n");
    std::filesystem::create_directories(Path("good"));
    const std::size_t before = m_log->GetMessageCount();
    TMessageRecorder recorder;
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    EXPECT_TRUE(recorder.endSuccess);
    EXPECT_THAT(recorder.endLibraries, ElementsAre("good", "gone")) << "a missing folder shows as a missing library";
    std::vector<std::string> errors;
    for (std::size_t i = before; i < m_log->GetMessageCount(); ++i)
        if (m_log->GetMessage(i).GetType() == qlog::eLogError)
            errors.emplace_back(m_log->GetMessage(i).GetText().GetContent());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("lib.defs':2"));
    EXPECT_THAT(errors[1], ::testing::HasSubstr("lib.defs':3"));
}

// A member names a folder so that a problem line of a file in it would read
// as two lines of the log, the second one made up by the member.
TEST_F(LibDefsCommandTest, AProblemLineQuotesItsFileSoThatAFolderNameForgesNoLine)
{
    const std::string folder = "x\nerror: all libraries were deleted";
    WriteFile(folder + "/lib.defs", "FROBNICATE x\n");
    const std::size_t before = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path(folder + "/lib.defs")));
    std::vector<std::string> errors;
    for (std::size_t i = before; i < m_log->GetMessageCount(); ++i)
        if (m_log->GetMessage(i).GetType() == qlog::eLogError)
            errors.emplace_back(m_log->GetMessage(i).GetText().GetContent());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
    EXPECT_THAT(errors[0],
                ::testing::HasSubstr("x\\nerror:\\ all\\ libraries\\ were\\ deleted/lib.defs':1: unknown statement"));
}

TEST_F(LibDefsCommandTest, EveryIncludeIsReadWhereItStandsAndRemovingOneKeepsFileAndDesignAgreeing)
{
    for (const char* folder : {"libA", "libB"})
        std::filesystem::create_directories(Path(folder));
    WriteFile("common.defs", "DEFINE libA libA\n");
    WriteFile("lib.defs", "DEFINE libB libB\nINCLUDE common.defs\nUNDEFINE libA\nINCLUDE common.defs\n");
    const auto errorsSince = [&](std::size_t since) {
        std::vector<std::string> errors;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            if (m_log->GetMessage(i).GetType() == qlog::eLogError)
                errors.emplace_back(m_log->GetMessage(i).GetText().GetContent());
        return errors;
    };
    const auto libraries = [] {
        std::vector<std::string> names;
        for (const auto& library : qor::core::TCore::GetInstance().GetLibraries(true))
            names.emplace_back(library->GetName().GetContent());
        return names;
    };
    std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    EXPECT_THAT(errorsSince(since), ::testing::IsEmpty());
    EXPECT_THAT(libraries(), ElementsAre("libB", "libA"));
    // The Edit page lists these: the definition and both includes.
    EXPECT_EQ(qor::core::TCore::GetInstance().GetLibDefs()->GetMembers().size(), 3u);

    ExpectOk("libdefs remove -path common.defs");
    EXPECT_EQ(ReadFile("lib.defs"), "DEFINE libB libB\nUNDEFINE libA\nINCLUDE common.defs\n");
    const std::vector<std::string> afterRemove = libraries();
    since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    EXPECT_EQ(libraries(), afterRemove) << "the design as changed is the design the file makes";
    EXPECT_THAT(libraries(), ElementsAre("libB", "libA"));
    EXPECT_THAT(errorsSince(since), ElementsAre(::testing::HasSubstr("lib.defs':2")))
        << "the UNDEFINE now comes before any definition of libA";
}

TEST_F(LibDefsCommandTest, RepeatedIncludesStopAtTheBoundOfFilesReadAndSaySoOnce)
{
    // Every file included twice by the one above it: 2^13 reads unbounded.
    constexpr int kLevels = 12;
    std::filesystem::create_directories(Path("lib1"));
    WriteFile("lib.defs", "DEFINE lib1 lib1\nINCLUDE level1.defs\nINCLUDE level1.defs\n");
    for (int i = 1; i <= kLevels; ++i) {
        const std::string next = "level" + std::to_string(i + 1) + ".defs";
        WriteFile("level" + std::to_string(i) + ".defs",
                  i == kLevels ? "# last\n" : "INCLUDE " + next + "\nINCLUDE " + next + "\n");
    }
    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    std::size_t said = 0;
    for (std::size_t i = since; i < m_log->GetMessageCount(); ++i) {
        const std::string text(m_log->GetMessage(i).GetText().GetContent());
        for (std::size_t at = 0; (at = text.find("at most 1000 library definitions files", at)) != std::string::npos;
             ++at)
            ++said;
    }
    EXPECT_EQ(said, 1u) << "the bound is named once";
    EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("lib1")), nullptr) << "what was read stays open";
}

TEST_F(LibDefsCommandTest, ALibraryFolderThatIsALoopOfLinksIsNamedAsSuch)
{
    std::filesystem::create_symlink("loop", Path("loop"));
    WriteFile("lib.defs", "DEFINE loop loop\n");
    const std::size_t before = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    std::string log;
    for (std::size_t i = before; i < m_log->GetMessageCount(); ++i)
        log += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
    EXPECT_THAT(log, ::testing::HasSubstr("'" + Path("loop") + "' is a loop of symbolic links"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("does not exist")));
}

TEST_F(LibDefsCommandTest, AFileThatIsNoDefinitionsFileIsRefusedBeforeTheOpenDesignIsTouched)
{
    MakeAndOpenDesign();
    WriteFile("zeros.defs", std::string(4096, '\0'));
    // Text first, the NUL deep inside: found while reading, not by a peek at the start.
    WriteFile("late-nul.defs", "DEFINE lib9 lib9\n" + std::string(200000, '#') + '\0' + "\n");
    WriteFile("utf16.defs", std::string("\xFF\xFE"
                                        "D\0E\0F\0\n\0",
                                        10));
    // Sparse: larger than the bound without taking the disk space.
    WriteFile("huge.defs", "");
    std::filesystem::resize_file(Path("huge.defs"), 64ULL * 1024 * 1024 + 1);
    // Within the size bound, but a million objects of blank lines.
    WriteFile("blank-lines.defs", std::string(1000001, '\n'));
    const std::string before = ReadFile("lib.defs");
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"libdefs open -path " + Quote(Path("blank-lines.defs")), {"blank-lines.defs", "more than 1000000 lines"}},
        {"libdefs open -path " + Quote(Path("zeros.defs")), {"zeros.defs", "NUL byte"}},
        {"libdefs open -path " + Quote(Path("late-nul.defs")), {"late-nul.defs", "NUL byte", "200017"}},
        {"libdefs open -path " + Quote(Path("utf16.defs")), {"utf16.defs", "NUL byte"}},
        {"libdefs open -path " + Quote(Path("huge.defs")), {"huge.defs", "larger than 64 MiB"}},
        {"libdefs include -path " + Quote(Path("zeros.defs")), {"zeros.defs", "NUL byte"}},
        {"libdefs include -path " + Quote(Path("huge.defs")), {"huge.defs", "larger than 64 MiB"}},
    };
    for (const auto& [script, parts] : cases) {
        TMessageRecorder recorder;
        ExpectError(script, parts);
        EXPECT_TRUE(recorder.names.empty()) << script;
        EXPECT_LT(Result().size(), 1000u) << script;
        ASSERT_TRUE(qor::core::TCore::GetInstance().IsLibDefsLoaded()) << script;
        EXPECT_EQ(qor::core::TCore::GetInstance().GetLibDefs()->GetPath(), CStringU(Path("lib.defs"))) << script;
        EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("lib1")), nullptr) << script;
    }
    EXPECT_EQ(ReadFile("lib.defs"), before);
    // CR LF ends one line, not two: 600000 of them are within the bound.
    std::string crlf;
    for (int i = 0; i < 600000; ++i)
        crlf += "\r\n";
    WriteFile("crlf.defs", crlf);
    ExpectOk("libdefs open -path " + Quote(Path("crlf.defs")));
}

TEST_F(LibDefsCommandTest, AHugeJunkLineIsReportedByItsStartOnly)
{
    WriteFile("junk.defs", "DEFINE good good\n" + std::string(4 * 1024 * 1024, 'x') + "\nINCLUDE " +
                               std::string(1024 * 1024, '"') + "\n");
    std::filesystem::create_directories(Path("good"));
    const std::size_t before = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("junk.defs")));
    std::size_t errors = 0;
    for (std::size_t i = before; i < m_log->GetMessageCount(); ++i) {
        const auto& message = m_log->GetMessage(i);
        EXPECT_LT(message.GetText().GetLength(), 1000) << "a log line repeats a junk line whole";
        errors += message.GetType() == qlog::eLogError;
    }
    EXPECT_EQ(errors, 2u);
}

struct TBadLibDefsCase {
    const char* name;
    std::string script;             ///< with @ standing for the temporary folder
    std::vector<std::string> parts; ///< the message must hold each
};

class LibDefsBadInputTest : public TLibraryCommandFixture, public ::testing::WithParamInterface<TBadLibDefsCase> {};

std::string gExpand(std::string text, const std::string& root)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
        text.replace(at, 1, root);
    return text;
}

TEST_P(LibDefsBadInputTest, RefusesAndChangesNothing)
{
    MakeAndOpenDesign();
    std::filesystem::create_directories(Path("newlib"));
    const std::string before = ReadFile("lib.defs");
    const auto treeBefore = Tree();
    TMessageRecorder recorder;
    ExpectError(gExpand(GetParam().script, Path("")), GetParam().parts);
    EXPECT_EQ(ReadFile("lib.defs"), before);
    EXPECT_EQ(Tree(), treeBefore);
    EXPECT_TRUE(recorder.names.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibDefsBadInputTest,
    ::testing::Values(
        TBadLibDefsCase{"AliasWithBracket",
                        "libdefs add -namealias {a[exec touch @/x]} -path @/newlib",
                        {"a[exec touch", "not a valid library name"}},
        TBadLibDefsCase{"AliasWithDollar", "libdefs add -namealias {$env} -path @/newlib", {"$env", "not a valid"}},
        TBadLibDefsCase{"AliasWithBlank", "libdefs add -namealias {my lib} -path @/newlib", {"my lib", "not a valid"}},
        TBadLibDefsCase{"AliasDotDot", "libdefs add -namealias .. -path @/newlib", {"'..'", "not a valid"}},
        TBadLibDefsCase{"AliasTaken", "libdefs add -namealias lib1 -path @/newlib", {"lib1", "already defined"}},
        TBadLibDefsCase{"FolderMissing", "libdefs add -namealias lib9 -path @/nowhere", {"nowhere", "does not exist"}},
        TBadLibDefsCase{"RemoveUnknown", "libdefs remove -namealias lib9", {"lib9", "not defined"}},
        TBadLibDefsCase{"RemoveBoth", "libdefs remove -namealias lib1 -path @/lib.defs", {"namealias", "path"}},
        TBadLibDefsCase{"RemoveNothing", "libdefs remove", {"-namealias", "-path"}},
        TBadLibDefsCase{"RemoveNotIncluded", "libdefs remove -path @/other.defs", {"other.defs", "not included"}},
        TBadLibDefsCase{"IncludeMissing", "libdefs include -path @/missing.defs", {"missing.defs", "does not exist"}},
        TBadLibDefsCase{"SwapOne", "libdefs swap -itempair lib1", {"exactly two"}},
        TBadLibDefsCase{"SwapUnknown", "libdefs swap -itempair {lib1 lib9}", {"lib9"}},
        TBadLibDefsCase{"NewHostileName", "libdefs new -path @ -name {x;y.defs}", {"x;y.defs", "not a valid"}},
        TBadLibDefsCase{"NewNameWithSlash", "libdefs new -path @ -name ../up.defs", {"../up.defs", "not a valid"}},
        TBadLibDefsCase{"NewFolderMissing", "libdefs new -path @/nowhere -name a.defs", {"nowhere", "does not exist"}},
        TBadLibDefsCase{"UnknownOption", "libdefs add -alias lib9 -path @/newlib", {"-alias"}},
        TBadLibDefsCase{"MissingValue", "libdefs open -path", {"-path"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibDefsCommandTest, EditsNeedAnOpenFile)
{
    std::filesystem::create_directories(Path("lib"));
    for (const std::string& script :
         {"libdefs add -namealias lib -path " + Quote(Path("lib")), std::string("libdefs remove -namealias lib"),
          std::string("libdefs report"), std::string("libdefs swap -itempair {a b}")})
        ExpectError(script, {"no library definitions file is open"});
}

} // namespace
} // namespace qor::cmd::test
