// The backstage pages on their own, with a recording command runner: the
// recent list boxes and their menus, the language list with a translation
// the test makes, the Help and About sub-pages and the New page's texts.
#include "TranslationSupport.h"
#include "tests/foundation/Typing.h"

#include "app/backstage/BackstagePageHelp.h"
#include "app/backstage/BackstagePageNew.h"
#include "app/backstage/BackstagePageOptions.h"
#include "app/backstage/BackstagePageRecent.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/Profile.h"
#include "platform/appbase/OnlineHelp.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qor::gui {
namespace {

// The context records instead of acting. run stores the command text plus " /" plus the mode and
// returns 0, while closeBackstage and reapplyLook only count their calls.
class BackstagePagesTest : public testing::Test {
protected:
    BackstagePagesTest()
    {
        context.profile = &profile;
        context.run = [this](const CStringU& command, int mode) {
            // For example, a run in mode 2 is recorded as "libdefs new ... /2".
            commands.push_back(command.GetBytes() + " /" + std::to_string(mode));
            return 0;
        };
        context.closeBackstage = [this] { ++closed; };
        context.reapplyLook = [this] { ++rethemed; };
    }
    QString Ini() const { return dir.filePath(QStringLiteral("profile.ini")); }

    // Declared before profile so that Ini() can use the folder when profile is constructed.
    QTemporaryDir dir;
    TProfile profile{Ini()};
    TBackstageContext context;
    std::vector<std::string> commands;
    int closed = 0;
    int rethemed = 0;
};

TEST_F(BackstagePagesTest, PinnedEntriesComeFirstAndASeparatorOnlyBetweenBothKinds)
{
    TBackstagePageRecentFiles page(context);
    for (const char* path : {"/p/c.defs", "/p/b.defs", "/p/a.defs"})
        page.AddToList(QString::fromLatin1(path)); // a, b, c in slots 0, 1, 2
    // Rebuilds the list box and maps each row back to its slot; the separator row maps to -1.
    auto shownSlots = [&] {
        page.RebuildList();
        std::vector<int> shown;
        for (int row = 0; row < page.GetListBox()->count(); ++row)
            shown.push_back(page.GetSlot(row));
        return shown;
    };
    EXPECT_EQ(shownSlots(), (std::vector<int>{0, 1, 2})) << "no pin: no separator";
    page.GetList().GetItem(1)->pinned = true;
    // The pinned slot 1 comes first, then the separator, then the unpinned slots in slot order.
    EXPECT_EQ(shownSlots(), (std::vector<int>{1, -1, 0, 2}));
    for (int i : {0, 2})
        page.GetList().GetItem(i)->pinned = true;
    EXPECT_EQ(shownSlots(), (std::vector<int>{0, 1, 2})) << "all pinned: no separator";

    // The separator is not an entry: no menu, no selection.
    for (int i : {0, 2})
        page.GetList().GetItem(i)->pinned = false;
    // Only slot 1 is pinned again, so row 1 is the separator.
    shownSlots();
    EXPECT_TRUE(page.GetItemMenu(1).empty());
    EXPECT_FALSE(page.GetListBox()->item(1)->flags() & Qt::ItemIsSelectable);
}

TEST_F(BackstagePagesTest, TheMenuPinsUnpinsAndRemovesAndWritesAtOnce)
{
    TBackstagePageRecentFiles page(context);
    for (const char* path : {"/p/b.defs", "/p/a.defs"})
        page.AddToList(QString::fromLatin1(path));
    page.RebuildList();
    using P = TBackstagePageRecent;
    // Row 1 shows b, which is unpinned, so its menu offers Pin and Remove.
    EXPECT_EQ(page.GetItemMenu(1), (std::vector<unsigned>{P::cCmdPin, P::cCmdRemove}));

    // Pinning is written at once: slot 1 is stored as Pinned2 = 1, and the rebuilt list moves b to
    // row 0.
    page.OnItemMenuCommand(1, P::cCmdPin); // b, in slot 1
    QSettings ini(Ini(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Recent File List/Pinned2")).toInt(), 1);
    ASSERT_EQ(page.GetSlot(0), 1) << "the pinned entry moves up";
    EXPECT_EQ(page.GetItemMenu(0), (std::vector<unsigned>{P::cCmdUnpin, P::cCmdRemove}));

    page.OnItemMenuCommand(0, P::cCmdRemove);
    // The QSettings object was opened before the removal, so sync rereads the file that the
    // removal rewrote.
    ini.sync();
    // After b is removed only a is left, in slot 0; File2 and Pinned2 disappear, and the box keeps
    // one row.
    EXPECT_EQ(ini.value(QStringLiteral("Recent File List/File1")).toString(), QStringLiteral("/p/a.defs"));
    EXPECT_FALSE(ini.contains(QStringLiteral("Recent File List/File2")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Recent File List/Pinned2")));
    EXPECT_EQ(page.GetListBox()->count(), 1);
}

TEST_F(BackstagePagesTest, AnEntryShowsItsFileNameOverItsFolder)
{
    // The caption is split at the last slash into the file name and its folder; a name without a
    // slash gets an empty folder.
    EXPECT_EQ(gSplitRecentCaption(QStringLiteral("/lib/proj/lib.defs")),
              std::make_pair(QStringLiteral("lib.defs"), QStringLiteral("/lib/proj")));
    EXPECT_EQ(gSplitRecentCaption(QStringLiteral("lib.defs")), std::make_pair(QStringLiteral("lib.defs"), QString()));
}

// The first path contains a blank, so it is wrapped in braces, and its empty name is replaced by
// lib.defs. Both commands run in mode 2. Each create then resets the page: the name goes back to
// lib.defs, the path is emptied and Create is disabled.
TEST_F(BackstagePagesTest, CreateQuotesBothValuesUsesLibDefsForAnEmptyNameAndResets)
{
    TBackstagePageNewLibDefs page(context.run);
    QLineEdit* path = page.GetPathField()->Edit();
    typing::gTypeInto(path, QStringLiteral("/home/u/new dir"));
    typing::gTypeInto(page.GetNameField(), QString());
    page.GetCreateButton()->click();
    typing::gTypeInto(path, QStringLiteral("/home/u/x"));
    typing::gTypeInto(page.GetNameField(), QStringLiteral("top.defs"));
    page.GetCreateButton()->click();
    EXPECT_EQ(commands, (std::vector<std::string>{"libdefs new -path {/home/u/new dir} -name lib.defs /2",
                                                  "libdefs new -path /home/u/x -name top.defs /2"}));
    EXPECT_EQ(page.GetNameField()->text(), QStringLiteral("lib.defs"));
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_FALSE(page.GetCreateButton()->isEnabled());
    // Create follows the path text, so typing one character and deleting it leaves the button
    // disabled.
    typing::gTypeInto(path, QStringLiteral("x"));
    typing::gTypeInto(path, QString());
    EXPECT_FALSE(page.GetCreateButton()->isEnabled()) << "typing and deleting all of it";
}

TEST_F(BackstagePagesTest, ALanguageFromTheLangFolderTranslatesAndTheSystemEntryTurnsItOff)
{
    // A German translation of one text.
    const QString lang = test::gMakeGermanTranslation(dir.path(), {{"Create", "Erstellen"}});
    // An empty result means the source could not be written or lrelease failed.
    ASSERT_FALSE(lang.isEmpty());
    qlang::gSetLanguageFolder(lang);

    TBackstagePageOptions page(context, lang);
    const QStringList entries = page.GetEntries();
    ASSERT_TRUE(entries.contains(QStringLiteral("German"))) << entries.join(u',').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("English")));
    // The page starts on the first entry, which is the system entry.
    EXPECT_EQ(page.GetCurrentEntry(), entries.first());

    // Choosing German reapplies the look once, switches the language and loads the German
    // translation.
    page.ChooseEntry(static_cast<int>(entries.indexOf(QStringLiteral("German"))));
    EXPECT_EQ(rethemed, 1);
    EXPECT_EQ(qlang::gGetLanguage(), CStringU("German"));
    // The text after the "__$$Translatable$$_" prefix is the source text; a text the translation
    // lacks comes back as that source text.
    EXPECT_EQ(qlang::gTranslate("__$$Translatable$$_Create"), QStringLiteral("Erstellen"));
    EXPECT_EQ(qlang::gTranslate("__$$Translatable$$_Remove"), QStringLiteral("Remove")) << "untranslated text";
    // A page built after the switch shows translated button text.
    TBackstagePageNewLibDefs translated(context.run);
    EXPECT_EQ(translated.GetCreateButton()->text(), QStringLiteral("Erstellen"));
    // Widgets are found by an object name that is their id as a number.
    EXPECT_TRUE(page.findChild<QPushButton*>(QString::number(TBackstagePageOptions::cLanguageButtonId))
                    ->text()
                    .startsWith(QStringLiteral("German")));

    // Choosing the current entry again, -1, or one past the last entry leaves the language alone
    // and does not retheme.
    page.ChooseEntry(static_cast<int>(entries.indexOf(QStringLiteral("German"))));
    page.ChooseEntry(-1);
    page.ChooseEntry(static_cast<int>(entries.size()));
    EXPECT_EQ(rethemed, 1) << "the current entry or no entry changes nothing";

    // Entry 0, the system entry, turns the translation off again.
    page.ChooseEntry(0);
    EXPECT_EQ(rethemed, 2);
    EXPECT_EQ(qlang::gTranslate("__$$Translatable$$_Create"), QStringLiteral("Create"));
    // The language and folder are restored so that later tests run without the translation.
    qlang::gSetLanguage(CStringU());
    qlang::gSetLanguageFolder(QString());
}

TEST_F(BackstagePagesTest, HelpShowsOneSubPageAndDocumentsOpenFromTheDocsFolder)
{
    // The Help page starts on the Support sub-page. Each sub-page button checks itself, unchecks
    // the other and switches the stack.
    TBackstagePageHelp help;
    auto* stack = help.findChild<QStackedWidget*>(QString::number(TBackstagePageHelp::cSubPagesId));
    EXPECT_EQ(stack->currentWidget(), help.GetSupport());
    help.OnSubPageButton(TBackstagePageHelp::cAboutButtonId);
    EXPECT_EQ(stack->currentWidget(), help.GetAbout());
    EXPECT_TRUE(help.findChild<QPushButton*>(QString::number(TBackstagePageHelp::cAboutButtonId))->isChecked());
    EXPECT_FALSE(help.findChild<QPushButton*>(QString::number(TBackstagePageHelp::cHelpButtonId))->isChecked());
    help.OnSubPageButton(TBackstagePageHelp::cHelpButtonId);
    EXPECT_EQ(stack->currentWidget(), help.GetSupport());

    // The copied version keeps the three blanks after "64-bit".
    const QString copied = help.GetAbout()->GetVersionInformation();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Cellarium 64-bit    "))) << copied.toStdString();
    help.GetAbout()->OnCopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);

    // Only the release notes exist in the docs folder, so the highlights and manual requests fail
    // and are logged.
    const QString docs = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    // Opening for writing creates an empty file, and the temporary QFile closes it when destroyed.
    QFile(QDir(docs).filePath(QStringLiteral("release-notes.html"))).open(QIODevice::WriteOnly);
    olh::OlhSetDocPath(docs);
    std::vector<QUrl> opened;
    // The override collects each URL and reports success, so no viewer is started; it applies
    // until the end of the test.
    olh::TUrlOpenerOverride opener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // This log collects the two messages from the documents that failed to open.
    std::unique_ptr<qlog::TLog> log = qlog::TLog::CreateLog(CStringU("test"));
    help.GetSupport()->OnReleaseNotes();
    help.GetSupport()->OnReleaseHighlights(); // not installed
    help.GetSupport()->OnHelpAndManuals();    // not installed
    help.GetSupport()->OnSupportOnTheWeb();
    // Two requests succeed: the local release notes and the web support link, which is an https
    // URL.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(docs).filePath(QStringLiteral("release-notes.html"))));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
    ASSERT_EQ(log->GetMessageCount(), 2u);
    // The first failure's source, text, level and type are all checked.
    const qlog::TLogMessage first = log->GetMessage(0);
    EXPECT_EQ(first.GetSource(), CStringU("QOR"));
    EXPECT_EQ(first.GetText(), CStringU("Error opening document release-highlights.html"));
    EXPECT_EQ(first.GetLevel(), 3u);
    EXPECT_EQ(static_cast<int>(first.GetType()), 1);
    EXPECT_EQ(log->GetMessage(1).GetText(), CStringU("Error opening Velmira"));
    // The docs path is reset so that later tests do not inherit this folder.
    olh::OlhSetDocPath(QString());
}

TEST(UserDocumentsTest, TheGuideNotesAndHighlightsAreBesideTheProgram)
{
    // The folder comes from the CELLARIUM_DOCS_DIR macro at compile time, so the installed
    // documents themselves are checked.
    const QDir docs(QStringLiteral(CELLARIUM_DOCS_DIR));
    for (const char* name : {"user-guide.html", "release-notes.html", "release-highlights.html"})
        EXPECT_TRUE(QFileInfo(docs.filePath(QString::fromLatin1(name))).isFile()) << name;
    QFile guide(docs.filePath(QStringLiteral("user-guide.html")));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    // The command reference is what the program's help prints.
    for (const char* part : {"<h3>libdefs swap</h3>", "-itempair", "<h3>window dump</h3>", "-availablelibrariespane",
                             "<h2>Scripting</h2>"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part;
}

TEST_F(BackstagePagesTest, ALabelShowsItsTextAsTyped)
{
    TBackstageLabel label;
    // "\r\n" becomes "\n", the ampersand is kept, and plain-text format stops markup in names from
    // being interpreted.
    label.SetText(QStringLiteral("a&b\r\nc"));
    EXPECT_EQ(label.text(), QStringLiteral("a&b\nc"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

} // namespace
} // namespace qor::gui
