#include "platform/log/Log.h"
#include "platform/log/LogLink.h"
#include "platform/log/LogViewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qlog::TLog;
using qlog::TLogMessage;

TLogMessage gMessage(const char* text, int type) { return TLogMessage("QOR", text, 1, type, "", 0, false); }

// Records every hand-back and lets a test react inside it.
class TRecordingViewer : public qlog::TLogViewer {
public:
    struct TCall {
        qlog::TLogMessageType type;
        std::uint64_t id;
        std::size_t countAtCall;
    };

    explicit TRecordingViewer(TLog& log) : m_log(log) {}
    void OnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t id) override
    {
        calls.push_back({type, id, m_log.GetMessageCount()});
        if (react)
            react(type, id);
    }

    std::vector<TCall> calls;
    std::function<void(qlog::TLogMessageType, std::uint64_t)> react;

private:
    TLog& m_log;
};

TEST(LogTest, ActionsGetIdsThatResolveToTheirText)
{
    auto log = TLog::CreateLog("test");
    EXPECT_EQ(log->Add(gMessage("info", qlog::eLogInfo)), 0u);
    const std::uint64_t first = log->Add(gMessage("cell new -name a", qlog::eLogAction));
    const std::uint64_t second = log->Add(gMessage("help", qlog::eLogAction));
    ASSERT_NE(first, 0u);
    ASSERT_NE(first, second);

    CStringU text = "untouched";
    EXPECT_TRUE(log->ReadAction(first, text));
    EXPECT_EQ(text, CStringU("cell new -name a"));
    EXPECT_TRUE(log->ReadAction(second, text));
    EXPECT_EQ(text, CStringU("help"));

    // Identifiers that name no action: nothing is read.
    text = "untouched";
    for (std::uint64_t id : {std::uint64_t(0), std::uint64_t(1), second + 1, std::uint64_t(1) << 40})
        EXPECT_FALSE(log->ReadAction(id, text)) << id;
    EXPECT_EQ(text, CStringU("untouched"));

    ASSERT_EQ(log->GetMessageCount(), 3u);
    EXPECT_EQ(log->GetMessage(1).GetActionId(), first);
    EXPECT_EQ(log->GetMessage(0).GetType(), qlog::eLogInfo);
    EXPECT_EQ(log->GetMessage(99).GetText(), CStringU(""));
}

TEST(LogTest, ABatchIsStoredInOrderAndHandedToTheViewerOnceAtItsMostSevereType)
{
    auto log = TLog::CreateLog("test");
    TRecordingViewer viewer(*log);
    log->RegisterViewer(&viewer);
    log->AddBatch({gMessage("a", qlog::eLogInfo), gMessage("b", qlog::eLogWarning), gMessage("c", qlog::eLogInfo)});
    ASSERT_EQ(log->GetMessageCount(), 3u);
    EXPECT_EQ(log->GetMessage(0).GetText(), CStringU("a"));
    EXPECT_EQ(log->GetMessage(2).GetText(), CStringU("c"));
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_EQ(viewer.calls[0].type, qlog::eLogWarning);
    EXPECT_EQ(viewer.calls[0].countAtCall, 3u); // after the last one

    // An action in a batch is handed over on its own, in its place.
    viewer.calls.clear();
    log->AddBatch({gMessage("d", qlog::eLogInfo), gMessage("help", qlog::eLogAction), gMessage("e", qlog::eLogInfo)});
    ASSERT_EQ(viewer.calls.size(), 3u);
    EXPECT_EQ(viewer.calls[0].countAtCall, 4u);
    EXPECT_EQ(viewer.calls[1].type, qlog::eLogAction);
    EXPECT_NE(viewer.calls[1].id, 0u);
    EXPECT_EQ(viewer.calls[2].countAtCall, 6u);
    log->AddBatch({});
    EXPECT_EQ(viewer.calls.size(), 3u); // nothing added: no hand-back
}

TEST(LogTest, ViewerGetsEveryMessageAfterItIsStoredAndMayAddMore)
{
    auto log = TLog::CreateLog("test");
    TRecordingViewer viewer(*log);
    log->Add(gMessage("before the viewer", qlog::eLogInfo));
    log->RegisterViewer(&viewer);

    // An action whose hand-back adds a result, as the engine does.
    viewer.react = [&](qlog::TLogMessageType type, std::uint64_t id) {
        CStringU text;
        if (type == qlog::eLogAction && log->ReadAction(id, text))
            log->Add(gMessage("result", qlog::eLogInfo));
    };
    const std::uint64_t id = log->Add(gMessage("run", qlog::eLogAction));
    log->Add(gMessage("warned", qlog::eLogWarning));

    ASSERT_EQ(viewer.calls.size(), 3u);
    EXPECT_EQ(viewer.calls[0].type, qlog::eLogAction);
    EXPECT_EQ(viewer.calls[0].id, id);
    EXPECT_EQ(viewer.calls[0].countAtCall, 2u); // the action was stored first
    EXPECT_EQ(viewer.calls[1].type, qlog::eLogInfo);
    EXPECT_EQ(viewer.calls[1].id, 0u);
    EXPECT_EQ(viewer.calls[2].type, qlog::eLogWarning);

    const std::vector<std::string> expected = {"before the viewer", "run", "result", "warned"};
    ASSERT_EQ(log->GetMessageCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log->GetMessage(i).GetText(), CStringU(expected[i])) << i;

    log->RegisterViewer(nullptr);
    log->Add(gMessage("unseen", qlog::eLogInfo));
    EXPECT_EQ(viewer.calls.size(), 3u);
}

TEST(LogTest, UnnamedLogForwardsToTheApplicationLog)
{
    {
        TLog orphan;
        orphan << gMessage("dropped", qlog::eLogInfo); // no application log: nothing happens
    }
    auto log = TLog::CreateLog("application");
    EXPECT_EQ(TLog::GetApplicationLog(), log.get());
    auto second = TLog::CreateLog("another");
    EXPECT_EQ(TLog::GetApplicationLog(), log.get());

    TLogMessage message("QOR", "Visit ", 1, qlog::eLogInfo, "", 0, false);
    message << CStringU("the site");
    TLog() << message;
    ASSERT_EQ(log->GetMessageCount(), 1u);
    EXPECT_EQ(log->GetMessage(0).GetText(), CStringU("Visit the site"));
    EXPECT_EQ(second->GetMessageCount(), 0u);

    log.reset();
    EXPECT_EQ(TLog::GetApplicationLog(), nullptr);
}

struct TLinkCase {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pieces; // text, target
};

class LogLinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(LogLinkTest, SplitsTextIntoPlainPiecesAndLinks)
{
    const auto pieces = qlog::gSplitLogLinks(GetParam().text);
    ASSERT_EQ(pieces.size(), GetParam().pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].text, CStringU(GetParam().pieces[i].first)) << i;
        EXPECT_EQ(pieces[i].target, CStringU(GetParam().pieces[i].second)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLinkTest,
    ::testing::Values(TLinkCase{"plain text", {{"plain text", ""}}},
                      TLinkCase{"Visit <shell>Online![[https://example.org]]</shell>",
                                {{"Visit ", ""}, {"Online!", "https://example.org"}}},
                      TLinkCase{"<shell>a[[x]]</shell> and <shell>b[[y]]</shell>.",
                                {{"a", "x"}, {" and ", ""}, {"b", "y"}, {".", ""}}},
                      TLinkCase{"broken <shell>no target</shell>", {{"broken <shell>no target</shell>", ""}}},
                      TLinkCase{"open <shell>a[[x]]", {{"open <shell>a[[x]]", ""}}}, TLinkCase{"", {}}));

} // namespace
