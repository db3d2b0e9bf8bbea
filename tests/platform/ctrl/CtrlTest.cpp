#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TranslateTest, DropsTheMarkerAndKeepsOtherText)
{
    struct TCase {
        const char* literal;
        const char* expected;
    };
    const std::vector<TCase> cases = {
        {"__$$Translatable$$_Activate specified window.", "Activate specified window."},
        {"plain", "plain"},
        {"__$$Translatable$$_", ""},
        {"x__$$Translatable$$_y", "x__$$Translatable$$_y"},
        {"__$$Translatable$$_Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {nullptr, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(qlang::gTranslate(c.literal), QString::fromUtf8(c.expected)) << (c.literal ? c.literal : "null");
        EXPECT_EQ(qlang::gTranslateU(c.literal), CStringU(c.expected));
    }
}

TEST(MessageBoxTest, AnswererSeesTheRequestAndDecides)
{
    std::vector<qctrl::TMessageBoxRequest> seen;
    {
        qctrl::TMessageBoxAnswerer answerer([&](const qctrl::TMessageBoxRequest& request) {
            seen.push_back(request);
            return qctrl::IDCANCEL;
        });
        EXPECT_TRUE(qctrl::gMessageBoxReachesUser());
        EXPECT_EQ(qctrl::gMessageBox("Reload?", qctrl::MB_OKCANCEL | qctrl::MB_ICONWARNING), qctrl::IDCANCEL);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, CStringU("Reload?"));
    EXPECT_EQ(seen[0].style, qctrl::MB_OKCANCEL | qctrl::MB_ICONWARNING);
    EXPECT_EQ(seen[0].defaultAnswer, qctrl::IDOK);
}

// Without a screen (no QApplication here) a box is logged and takes its
// default answer.
TEST(MessageBoxTest, WithoutScreenLogsAndTakesTheDefault)
{
    struct TCase {
        unsigned style;
        int answer;
        int logType;
    };
    const std::vector<TCase> cases = {
        {qctrl::MB_OK, qctrl::IDOK, qlog::eLogInfo},
        {qctrl::MB_OKCANCEL, qctrl::IDOK, qlog::eLogInfo},
        {qctrl::MB_OKCANCEL | qctrl::MB_DEFBUTTON2, qctrl::IDCANCEL, qlog::eLogInfo},
        {qctrl::MB_YESNO | qctrl::MB_ICONQUESTION, qctrl::IDYES, qlog::eLogInfo},
        {qctrl::MB_YESNO | qctrl::MB_DEFBUTTON2 | qctrl::MB_ICONWARNING, qctrl::IDNO, qlog::eLogWarning},
        {qctrl::MB_YESNOCANCEL | qctrl::MB_DEFBUTTON3 | qctrl::MB_ICONERROR, qctrl::IDCANCEL, qlog::eLogError},
        {qctrl::MB_OK | qctrl::MB_DEFBUTTON3, qctrl::IDOK, qlog::eLogInfo}, // no third button: the first
    };
    EXPECT_FALSE(qctrl::gMessageBoxReachesUser());
    auto log = qlog::TLog::CreateLog("test");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(qctrl::gMessageBox("text", cases[i].style), cases[i].answer) << i;
        ASSERT_EQ(log->GetMessageCount(), i + 1);
        const qlog::TLogMessage message = log->GetMessage(i);
        EXPECT_EQ(message.GetType(), cases[i].logType) << i;
        EXPECT_EQ(message.GetText(), CStringU("text"));
        EXPECT_EQ(message.GetSource(), CStringU("QOR"));
    }
}

} // namespace
