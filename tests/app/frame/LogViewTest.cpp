// The log view on its own: what it shows, and what a dropped file becomes.
#include "platform/log/LogView.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "platform/log/TclQuotingHook.h"

#include <QFontDatabase>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextBrowser>
#include <QTextLayout>
#include <QUrl>
#include <tcl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

qlog::TLogMessage gMsg(const char* text, int type)
{
    return qlog::TLogMessage(CStringU("QOR"), CStringU(text), 1, type, CStringU(), 0, false);
}

QColor gColourOfLine(const QTextBrowser* display, int line)
{
    const QTextBlock block = display->document()->findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

TEST(LogViewTest, ShowsNewMessagesInOrderWithTheirTypesToldApart)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    log->Add(gMsg("puts a", 4));
    log->Add(gMsg("a", 1));
    log->Add(gMsg("", 4)); // a refresh request: not shown
    log->Add(gMsg("careful", 2));
    log->Add(gMsg("boom", 3));
    view.UpdateRightNow();
    EXPECT_EQ(view.GetDisplayedText(), QStringLiteral("> puts a\na\ncareful\nboom"));

    const QTextBrowser* display = view.GetDisplay();
    const QColor info = gColourOfLine(display, 1), warning = gColourOfLine(display, 2),
                 error = gColourOfLine(display, 3), action = gColourOfLine(display, 0);
    EXPECT_NE(info, warning);
    EXPECT_NE(info, error);
    EXPECT_NE(warning, error);
    EXPECT_NE(action, info);

    view.UpdateRightNow(); // nothing new: nothing added twice
    EXPECT_EQ(view.GetDisplayedText(), QStringLiteral("> puts a\na\ncareful\nboom"));
}

// A message of megabytes shows its start and its length; the log keeps it whole.
TEST(LogViewTest, AHugeMessageShowsItsStartAndItsLength)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    const std::string huge(1 << 20, 'j');
    log->Add(gMsg(huge.c_str(), 3));
    log->Add(gMsg("after", 1));
    view.UpdateRightNow();
    const QString shown = view.GetDisplayedText();
    EXPECT_LT(shown.size(), 70000);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("jjjjjjjj")));
    EXPECT_TRUE(
        shown.endsWith(QStringLiteral("\n\u2026 the pane shows part of line 1 of 1 (1048576 characters in all); "
                                      "to get the whole text, write it to a file (puts to [open FILE w], or -output "
                                      "FILE where a command takes it)\nafter")))
        << shown.right(160).toStdString();
    EXPECT_EQ(log->GetMessage(0).GetText().GetContent().size(), huge.size());
}

// A dump of many rows shows whole rows: the pane's last row is one of the dump's.
TEST(LogViewTest, AHugeDumpShowsWholeRowsThenSaysHowToGetTheRest)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    std::string dump;
    for (int i = 0; i < 20000; ++i)
        dump += "lib1 cell" + std::to_string(i) + " layout maskLayout\n";
    log->Add(gMsg(dump.c_str(), 1));
    view.UpdateRightNow();
    const QStringList rows = view.GetDisplayedText().split(u'\n');
    ASSERT_GT(rows.size(), 2);
    const QString last = rows[rows.size() - 2];
    EXPECT_TRUE(last.startsWith(QStringLiteral("lib1 cell")) && last.endsWith(QStringLiteral(" layout maskLayout")))
        << last.toStdString();
    EXPECT_TRUE(rows.back().contains(QStringLiteral("of 20000 lines"))) << rows.back().toStdString();
    EXPECT_TRUE(rows.back().endsWith(
        QStringLiteral("write it to a file (puts to [open FILE w], or -output FILE where a command takes it)")));
}

// Lines break between words, whatever the message's kind; only a run without
// blanks wider than the pane breaks inside it.
TEST(LogViewTest, LinesBreakBetweenWords)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    view.resize(260, 400);
    view.show();
    const char* text = "library 'alias0' uses the folder of library 'lib0'; they may not be deleted or renamed while "
                       "they share it, so they stay as they are";
    for (int type : {1, 2, 3, 4})
        log->Add(gMsg(text, type));
    const std::string run(200, 'r');
    log->Add(gMsg(run.c_str(), 1));
    view.UpdateRightNow();
    QCoreApplication::processEvents();
    const QTextDocument* document = view.GetDisplay()->document();
    document->documentLayout()->documentSize(); // lays every block out
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        ASSERT_GT(layout->lineCount(), 2) << "the pane is wide enough for " << block.text().toStdString();
        if (block.next().isValid()) {
            for (int i = 1; i < layout->lineCount(); ++i)
                EXPECT_EQ(block.text().at(layout->lineAt(i).textStart() - 1), u' ')
                    << "a line starts inside a word: " << block.text().mid(layout->lineAt(i).textStart()).toStdString();
        }
    }
}

// A message of 65,000 characters without a blank: the pane's layout finds a
// place to break within a few characters wherever it is (its cost per line
// does not grow with the rest of the run), every line but the last fills the
// pane, and what is copied out of the pane is the message as it was.
TEST(LogViewTest, ALongRunWithoutBlanksWrapsNearTheEdgeAndCopiesOutWhole)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    view.resize(600, 400);
    view.show();
    std::string run(65000, 'x');
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = "0123456789abcdef"[(i * 7919) % 16]; // a hex dump: letters and digits, no blank
    log->Add(gMsg(run.c_str(), 1));
    log->Add(gMsg("after it", 1));
    view.UpdateRightNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.GetDisplayedText(), QString::fromStdString(run) + QStringLiteral("\nafter it"));

    const QTextDocument* document = view.GetDisplay()->document();
    const QTextBlock block = document->begin();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, block.text());
    qsizetype last = 0, longest = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        longest = std::max(longest, at - last);
        last = at;
    }
    EXPECT_LE(longest, 24) << "characters between two places to break";

    document->documentLayout()->documentSize(); // lays the block out
    const QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 10);
    const qreal width = document->textWidth() > 0 ? document->textWidth() : view.GetDisplay()->viewport()->width();
    const qreal glyph = QFontMetricsF(view.GetDisplay()->font()).horizontalAdvance(QLatin1Char('x'));
    for (int i = 0; i + 1 < layout->lineCount(); ++i)
        EXPECT_GE(layout->lineAt(i).naturalTextWidth(), width - 2 * document->documentMargin() - 17 * glyph)
            << "line " << i << " leaves the pane's edge far behind";

    view.GetDisplay()->selectAll();
    view.GetDisplay()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.GetDisplayedText());
}

// The anchors of the display, as the user meets them: the text under each.
std::vector<std::pair<QString, QString>> gAnchors(const QTextBrowser* display)
{
    std::vector<std::pair<QString, QString>> anchors;
    for (QTextBlock block = display->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors.emplace_back(it.fragment().text(), it.fragment().charFormat().anchorHref());
    return anchors;
}

TEST(LogViewTest, OnlyTheProgramsOwnLinksBecomeAnchorsAndAPaletteChangeShowsTheLogAgainOnce)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    const CStringU planted("<shell>our page[[https://evil.invalid/p]]</shell>");
    qlog::TLogMessage own = gMsg("Visit ", 1);
    own << qlog::TLogMsgLink(CStringU("<shell>our page[[https://example.invalid/p]]</shell>")) << CStringU(" now, ")
        << planted;
    log->Add(own);
    // Text of files, results and scripts holds the same markup as plain text.
    log->Add(qlog::TLogMessage(CStringU(), planted, 1, qlog::eLogInfo, CStringU(), 0, false));
    log->Add(gMsg("error in <shell>x[[https://evil.invalid/e]]</shell>", 3));
    view.UpdateRightNow();
    EXPECT_EQ(view.GetDisplayedText(),
              QStringLiteral("Visit our page now, <shell>our page[[https://evil.invalid/p]]</shell>\n"
                             "<shell>our page[[https://evil.invalid/p]]</shell>\n"
                             "error in <shell>x[[https://evil.invalid/e]]</shell>"));
    EXPECT_EQ(gAnchors(view.GetDisplay()),
              (std::vector<std::pair<QString, QString>>{
                  {QStringLiteral("our page"), QStringLiteral("https://example.invalid/p")}}));

    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    view.setPalette(dark);
    log->Add(gMsg("after", 1));
    view.UpdateRightNow();
    EXPECT_TRUE(view.GetDisplayedText().endsWith(QStringLiteral("</shell>\nafter")));
    EXPECT_EQ(gAnchors(view.GetDisplay()).size(), 1u);
    EXPECT_EQ(gColourOfLine(view.GetDisplay(), 3), QColor(Qt::white));
}

CStringU gBraceQuote(const CStringU& text) { return CStringU("{") + text + CStringU("}"); }

TEST(LogViewTest, DroppedFilesBecomeQuotedPathsInTheCommandLineAndRunNothing)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    qlog::gSetTclSanitizeInputUPointer(gBraceQuote);
    EXPECT_FALSE(view.InsertDroppedFiles({QUrl(QStringLiteral("https://x/y"))}));
    EXPECT_TRUE(view.InsertDroppedFiles({QUrl::fromLocalFile(QStringLiteral("/d/my lib.defs")),
                                         QUrl(QStringLiteral("https://x/y")),
                                         QUrl::fromLocalFile(QStringLiteral("/d/b.tcl"))}));
    qlog::gSetTclSanitizeInputUPointer(nullptr);
    EXPECT_EQ(view.GetCommandLine()->text(), QStringLiteral("{/d/my lib.defs} {/d/b.tcl}"));
    EXPECT_EQ(log->GetMessageCount(), 0u);
}

// Before Tcl is set up there is no quoting function yet: a dropped path is
// still one quoted word, which Tcl reads back as the path.
TEST(LogViewTest, DroppedPathsAreQuotedBeforeTheQuotingHookIsSet)
{
    auto log = qlog::TLog::CreateLog(CStringU("view"));
    qlog::TLogView view(log.get());
    qlog::gSetTclSanitizeInputUPointer(nullptr);
    const QStringList paths = {QStringLiteral("/d/my lib.defs"), QStringLiteral("/d/a{b}$c[d]\\e;\"f\".tcl"),
                               QStringLiteral("/d/line\nbreak/\u00e4\u20ac.defs")};
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.push_back(QUrl::fromLocalFile(path));
    ASSERT_TRUE(view.InsertDroppedFiles(urls));
    EXPECT_EQ(view.GetCommandLine()->text().left(16), QStringLiteral("/d/my\\ lib.defs "));

    Tcl_Interp* interp = Tcl_CreateInterp();
    const QByteArray line = view.GetCommandLine()->text().toUtf8();
    int count = 0;
    const char** words = nullptr;
    ASSERT_EQ(Tcl_SplitList(interp, line.constData(), &count, &words), TCL_OK) << Tcl_GetStringResult(interp);
    ASSERT_EQ(count, paths.size());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(QString::fromUtf8(words[i]), paths[i]);
    Tcl_Free(reinterpret_cast<char*>(words));
    Tcl_DeleteInterp(interp);
}

TEST(LogViewTest, LogAndCommandLineAskForTheSystemsFixedPitchFont)
{
    // Help lists its commands in columns padded with blanks. What the view
    // asks for is tested, not what the installed fonts answer: some fixed
    // fonts do not tell Qt that they are.
    qlog::TLogView view(nullptr);
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QFont& font : {view.GetDisplay()->font(), view.GetCommandLine()->font()}) {
        EXPECT_EQ(font.family(), family);
        EXPECT_EQ(font.styleHint(), QFont::TypeWriter);
        EXPECT_TRUE(font.fixedPitch());
    }
}

TEST(LogViewTest, WithoutALogNothingIsShownOrAdded)
{
    qlog::TLogView view(nullptr);
    view.UpdateRightNow();
    view.SubmitCommand(QStringLiteral("set a 1"));
    EXPECT_TRUE(view.GetDisplayedText().isEmpty());
    EXPECT_EQ(view.GetHistory().size(), 1);
}

} // namespace

TEST(LogViewTest, OnlyWebPagesAreOpenedFromLinks)
{
    // Log text comes from scripts and command output too: only web pages open.
    struct TCase {
        const char* url;
        bool opens;
    };
    const TCase cases[] = {
        {"https://example.com/product", true},
        {"http://example.com", true},
        {"file:///etc/passwd", false},
        {"file:///home/u/launcher.desktop", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"https:relative", false},
        {"smb://server/share", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qlog::gIsOpenableLink(QUrl(QString::fromUtf8(c.url))), c.opens) << c.url;
}
