/*
 * Tests how log messages become plain transcript lines and how the transcript writer appends them
 * to a file. gTranscriptLine picks a prefix from the message type. It renders link objects that
 * were appended to a message as caption and target, and leaves markup typed into the text as
 * written. TTranscriptWriter is given a FILE and called repeatedly with the same log, and it must
 * write each message only once.
 */
#include "app/startup/Transcript.h"

#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qor::gui {
namespace {

// Fixes every constructor argument except text and type, so the cases differ only in those two
// values.
qlog::TLogMessage gMsg(const char* text, int type)
{
    return qlog::TLogMessage(CStringU("QOR"), CStringU(text), 1, type, CStringU(), 0, false);
}

TEST(TranscriptTest, EachTypeHasItsPrefix)
{
    // The types 4, 1, 2 and 3 give the prefixes "> ", none, "warning: " and "error: ". The last
    // case checks that bytes above 127 pass through unchanged.
    EXPECT_EQ(gTranscriptLine(gMsg("cell new -name a", 4)), "> cell new -name a");
    EXPECT_EQ(gTranscriptLine(gMsg("42", 1)), "42");
    EXPECT_EQ(gTranscriptLine(gMsg("careful", 2)), "warning: careful");
    EXPECT_EQ(gTranscriptLine(gMsg("boom", 3)), "error: boom");
    EXPECT_EQ(gTranscriptLine(gMsg("caf\xc3\xa9", 1)), "caf\xc3\xa9");
}

TEST(TranscriptTest, TheProgramsLinksShowCaptionAndTargetOtherMarkupStaysAsWritten)
{
    qlog::TLogMessage visit = gMsg("Visit ", 1);
    // Only text added through TLogMsgLink counts as a link: its caption is followed by its target
    // in parentheses, between the surrounding plain parts.
    visit << qlog::TLogMsgLink(CStringU("<shell>our page[[https://example.invalid/p]]</shell>")) << CStringU(" now");
    EXPECT_EQ(gTranscriptLine(visit), "Visit our page (https://example.invalid/p) now");
    // Markup in text of unknown origin, complete or not, is not a link.
    EXPECT_EQ(gTranscriptLine(gMsg("see <shell>x[[https://evil.invalid/]]</shell>", 1)),
              "see <shell>x[[https://evil.invalid/]]</shell>");
    // Text left as written still gets its type's prefix.
    EXPECT_EQ(gTranscriptLine(gMsg("<shell>half[[x", 2)), "warning: <shell>half[[x");
}

std::string gRead(std::FILE* file)
{
    // The writes leave the stream position at the end, so the file must be rewound before reading.
    // It is then read in 256-byte chunks until fread returns 0.
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, n);
    return text;
}

TEST(TranscriptTest, WritesOnlyWhatIsNewAndSkipsDisplayRefreshes)
{
    auto log = qlog::TLog::CreateLog(CStringU("transcript"));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TTranscriptWriter writer(file);
    log->Add(gMsg("puts a", 4));
    log->Add(gMsg("a", 1));
    writer.WriteNew(*log);
    // An empty type-4 message adds nothing to the file. The error keeps its inner newline inside
    // one entry. The third WriteNew finds nothing new and writes nothing.
    log->Add(gMsg("", 4));
    log->Add(gMsg("two\nlines", 3));
    writer.WriteNew(*log);
    writer.WriteNew(*log);
    EXPECT_EQ(gRead(file), "> puts a\na\nerror: two\nlines\n");
    std::fclose(file);
}

} // namespace
} // namespace qor::gui
