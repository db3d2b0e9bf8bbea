// The Categories and Properties panes on the real main window: their
// commands are triggered as the user triggers them, the dialogs they open are
// answered by name, and the tree, the grid and the files on disk follow.
#include "AppTestSupport.h"
#include "dialogs/category/CategoryDialogIds.h"
#include "dialogs/property/PropertyDialogIds.h"
#include "tests/foundation/Typing.h"

#include "app/frame/CommandInput.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "app/frame/PaneWindows.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "foundation/ModalDialog.h"
#include "panes/ReportControl.h"
#include "panes/TableTab.h"
#include "panes/TabsView.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "panes/properties/PropertiesWnd.h"
#include "platform/cmd/DeferredWork.h"
#include "platform/core/TCore.h"
#include "platform/kit/PropertyGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qor::gui::test {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Selects the items of a dialog's list whose text is one of the texts.
void SelectItems(QDialog& dialog, int listId, const QStringList& texts)
{
    // Each control is looked up by an object name equal to its decimal id, so the dialog must name
    // its widgets that way. A missing control fails through ASSERT_NE, which in a void helper
    // returns only from the helper and not from the test.
    auto* list = dialog.findChild<QListWidget*>(QString::number(listId));
    ASSERT_NE(list, nullptr);
    // Clearing first makes the selection exactly the given texts rather than adding to an earlier
    // one; texts that are not in the list are ignored.
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (texts.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}

void Click(QDialog& dialog, int buttonId)
{
    auto* button = dialog.findChild<QPushButton*>(QString::number(buttonId));
    ASSERT_NE(button, nullptr);
    // A disabled button is reported, with its id, instead of clicked, so a dialog that left its
    // button off fails here rather than later.
    ASSERT_TRUE(button->isEnabled()) << buttonId;
    button->click();
}

void Type(QDialog& dialog, int editId, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(editId));
    ASSERT_NE(edit, nullptr);
    typing::gTypeInto(edit, text);
}

class PanesOnTheMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The core singleton is reset before the app starts, and again in TearDown, so each test
        // begins with a fresh core.
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        // Makes two libraries of cell folders: lib1 holds inv, nand2 and dff, and lib2 holds buf.
        // These are the names that the dialogs and tree checks below expect.
        for (const char* cell : {"design/lib1/inv", "design/lib1/nand2", "design/lib1/dff", "design/lib2/buf"})
            std::filesystem::create_directories(m_fixture.Path(cell));
        // Each DEFINE maps a library to a folder of the same name. The path is quoted with
        // gTclSanitizeInputU so that characters in the temporary path stay one Tcl word.
        const std::string libDefs = m_fixture.WriteFile("design/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()), TCL_OK);
        m_panes = TPaneWindows::Find(*m_app->GetMainFrame());
        ASSERT_NE(m_panes, nullptr);
    }
    void TearDown() override
    {
        // The app is released first and the core reset after it, which reverses SetUp's order.
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    // Goes to the interpreter directly and returns its result string. On failure it returns
    // "error: " plus the message, so a failed comparison shows why.
    std::string Eval(const std::string& command)
    {
        Tcl_Interp* interp = TCommandEngine::GetInstance()->GetInterp();
        if (Tcl_EvalEx(interp, command.c_str(), -1, 0) != TCL_OK)
            return "error: " + std::string(Tcl_GetStringResult(interp));
        return Tcl_GetStringResult(interp);
    }
    // Joins the pane's item texts, each followed by a space. For example, lib1 with a category grp
    // and then lib2 gives "lib1 grp lib2 ".
    std::string Tree()
    {
        std::string text;
        for (const CStringU& item : m_panes->GetCategories()->GetItemTexts())
            text += std::string(item.GetContent()) + " ";
        return text;
    }
    /// Makes the tree item current and selected, as a click does.
    void Focus(const char* library, const char* text)
    {
        TCategoryTreeCtrl* tree = m_panes->GetCategories()->GetTree();
        // An empty text picks the library item itself. Otherwise it picks the first category item
        // with that text in the library.
        QTreeWidgetItem* item = std::string(text).empty()
                                    ? tree->FindLibraryItem(CStringU(library))
                                    : tree->FindCategoryItems(CStringU(library), CStringU(text), eItemCategory).front();
        // ClearAndSelect replaces any earlier selection, so only this item is selected.
        tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    }
    /// Triggers a pane command with a dialog answerer that expects the dialog id.
    void Trigger(QAction* action, unsigned dialogId, const std::function<void(QDialog&)>& answer)
    {
        // Triggering a disabled QAction does nothing, so no dialog would open; the check names the
        // action instead.
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        bool seen = false;
        // The callback runs for each modal dialog shown while the answerer lives. Only a dialog
        // named by the expected id is answered, and seen ends true only if the last dialog shown
        // matched.
        TModalDialogAnswerer answerer([&](QDialog& dialog) {
            seen = dialog.objectName() == QString::number(dialogId);
            if (seen)
                answer(dialog);
        });
        action->trigger();
        EXPECT_TRUE(seen) << dialogId;
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    TPaneWindows* m_panes = nullptr;
};

TEST_F(PanesOnTheMainWindow, CategoriesAreMadeEditedCopiedAndRenamedThroughTheirDialogs)
{
    TCategoriesWnd* pane = m_panes->GetCategories();
    // Before any command only the two library items exist.
    EXPECT_EQ(Tree(), "lib1 lib2 ");

    Focus("lib1", "");
    Trigger(pane->GetAction(eCmdNewCategory), 1204, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Category in Library \"lib1\""));
        // OK must start disabled, before a name is typed.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QString::number(cIdOk))->isEnabled());
        Type(dialog, 1235, QStringLiteral("grp"));
        // The two cells selected here and moved by the next button end up in the category file, as
        // the check below shows.
        SelectItems(dialog, 1236, {QStringLiteral("lib1/inv"), QStringLiteral("lib1/nand2")});
        Click(dialog, 1240);
        Click(dialog, 1);
    });
    // The new category appears under lib1, before lib2.
    EXPECT_EQ(Tree(), "lib1 grp lib2 ");
    // The category file lists members as "cell <name>" lines, inv before nand2. Its text is
    // printed on failure.
    EXPECT_EQ(ReadFile(m_fixture.Path("design/lib1/grp.Cat")).find("cell inv\ncell nand2\n") != std::string::npos, true)
        << ReadFile(m_fixture.Path("design/lib1/grp.Cat"));

    Focus("lib1", "grp");
    Trigger(pane->GetAction(eCmdEditCategory), 1205, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Category \"lib1/grp\""));
        // The member list is edited both ways: inv is taken out and dff put in, and the file must
        // show both changes.
        SelectItems(dialog, 1238, {QStringLiteral("lib1/inv")});
        Click(dialog, 1241);
        SelectItems(dialog, 1236, {QStringLiteral("lib1/dff")});
        Click(dialog, 1240);
        Click(dialog, 1);
    });
    const std::string members = ReadFile(m_fixture.Path("design/lib1/grp.Cat"));
    EXPECT_NE(members.find("cell dff"), std::string::npos) << members;
    EXPECT_EQ(members.find("cell inv"), std::string::npos) << members;

    Focus("lib1", "grp");
    // The copy dialog starts with the source library and the name "grp_copy". Typing lib2 into the
    // combo sends the copy there, so the file lands in design/lib2 and the tree shows it under
    // lib2.
    Trigger(pane->GetAction(eCmdCopyCategory), 1206, [](QDialog& dialog) {
        auto* library = dialog.findChild<QComboBox*>(QString::number(cIdCategoryCopyLibrary));
        EXPECT_EQ(library->currentText(), QStringLiteral("lib1"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::number(cIdCategoryCopyName))->text(),
                  QStringLiteral("grp_copy"));
        typing::gTypeInto(library, QStringLiteral("lib2"));
        Click(dialog, 1);
    });
    EXPECT_TRUE(std::filesystem::exists(m_fixture.Path("design/lib2/grp_copy.Cat")));
    EXPECT_EQ(Tree(), "lib1 grp lib2 grp_copy ");

    Focus("lib1", "grp");
    // The rename dialog proposes "grp_ren"; the typed name replaces it.
    Trigger(pane->GetAction(eCmdRenameCategory), 1207, [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::number(cIdCategoryRenameName))->text(),
                  QStringLiteral("grp_ren"));
        Type(dialog, 1249, QStringLiteral("group"));
        Click(dialog, 1);
    });
    // Renaming moves the file: group.Cat exists, grp.Cat is gone, and the tree item keeps its
    // place under lib1.
    EXPECT_EQ(Tree(), "lib1 group lib2 grp_copy ");
    EXPECT_TRUE(std::filesystem::exists(m_fixture.Path("design/lib1/group.Cat")));
    EXPECT_FALSE(std::filesystem::exists(m_fixture.Path("design/lib1/grp.Cat")));
}

// A library read again from disk (after an update, say) keeps its place in
// the Categories pane, with what its category files now hold, and its rows
// keep their places in the tables.
TEST_F(PanesOnTheMainWindow, ALibraryReadAgainFromDiskStaysInTheCategoriesPane)
{
    // Gives each library one category, logic with inv in lib1 and io with buf in lib2, so both
    // must survive the reload.
    ASSERT_EQ(Run("category new -name logic -inlibrary lib1 -addcells inv"), TCL_OK);
    ASSERT_EQ(Run("category new -name io -inlibrary lib2 -addcells buf"), TCL_OK);
    const std::string before = Tree();
    ASSERT_NE(before.find("lib1 logic"), std::string::npos) << before;
    TReportControl* cells = m_app->GetMainFrame()->GetTabsView()->GetTable(eCellsTab);
    // Lists the visible cell names in table order; comparing this before and after shows rows were
    // neither dropped nor reordered.
    const auto rows = [&] {
        std::string names;
        for (const auto& cell : cells->GetModel().GetVisible())
            names += std::string(cell->GetName().GetContent()) + " ";
        return names;
    };
    const std::string rowsBefore = rows();
    // A colleague's category, as an update brings it.
    m_fixture.WriteFile("design/lib1/seq.Cat", "cell dff\n");
    auto& core = qor::core::TCore::GetInstance();
    // After rereading lib1, the deferred work is run so whatever the reload queued has happened
    // before the tree is read.
    core.ReloadContainer(core.FindLibrary(CStringU("lib1")));
    qor::cmd::gRunDeferredWork();
    const std::string after = Tree();
    // Substring checks leave the order of logic and seq inside lib1 free, but lib2 must still be
    // followed directly by io.
    EXPECT_NE(after.find("lib1 "), std::string::npos) << after;
    EXPECT_NE(after.find("logic"), std::string::npos) << after;
    EXPECT_NE(after.find("seq"), std::string::npos) << after;
    EXPECT_NE(after.find("lib2 io"), std::string::npos) << after;
    EXPECT_EQ(rows(), rowsBefore);
}

TEST_F(PanesOnTheMainWindow, APropertyOfEachEditableTypeIsAddedAndReadBack)
{
    // With lib1/inv selected in the Cells pane, the Properties pane shows that cell; a non-null
    // root means the grid holds an object.
    ASSERT_EQ(Run("window activate -cellspane"), TCL_OK);
    ASSERT_EQ(Run("window select -cellspane {{lib1 inv}}"), TCL_OK);
    TPropertiesWnd* pane = m_panes->GetProperties();
    ASSERT_NE(pane->GetRoot(), nullptr);

    struct Case {
        const char* type;
        const char* name;
        const char* value;
    };
    // One case per editable type. The string value holds a space, which must survive the round
    // trip.
    const Case cases[] = {
        {"boolean", "on", "yes"}, {"float", "gain", "2.5e10"}, {"integer", "count", "-12"}, {"string", "note", "a b"}};
    for (const Case& c : cases) {
        // The root is selected and the commands refreshed each round, since Trigger asserts the
        // New Property action is enabled.
        pane->GetGrid()->SelectItem(pane->GetRoot());
        pane->UpdateCommands();
        Trigger(pane->GetAction(eCmdNewProperty), 1218, [&c](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Property in cell lib1/inv"));
            auto* type = dialog.findChild<QComboBox*>(QString::number(cIdPropertyType));
            const int index = type->findText(QString::fromUtf8(c.type));
            type->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which Qt sends only for user choices, so
            // the signal is emitted here as a user's pick would.
            emit type->activated(index);
            Type(dialog, 1148, QString::fromUtf8(c.name));
            // Text that does not parse as the chosen type must keep OK disabled. A string type
            // accepts any text, so that case is skipped.
            Type(dialog, 1149, QStringLiteral("not a value"));
            if (std::string(c.type) != "string")
                EXPECT_FALSE(dialog.findChild<QPushButton*>(QString::number(cIdOk))->isEnabled()) << c.type;
            Type(dialog, 1149, QString::fromUtf8(c.value));
            Click(dialog, 1);
        });
        // The value reads back exactly as typed; for example, "2.5e10" stays "2.5e10".
        EXPECT_EQ(Eval(std::string("property get -property ") + c.name + " -incell {lib1 inv}"), c.value) << c.type;
    }
    // An in-place edit in the grid reaches the model.
    QTreeWidgetItem* count = nullptr;
    // Finds the row by its first-column text; if several match, the last one wins.
    for (int i = 0; i < pane->GetGrid()->GetCount(); ++i)
        if (pane->GetGrid()->GetItem(i)->text(0) == QStringLiteral("count"))
            count = pane->GetGrid()->GetItem(i);
    ASSERT_NE(count, nullptr);
    pane->GetGrid()->EditItem(count);
    auto* editor = pane->GetGrid()->findChild<QLineEdit*>(QStringLiteral("PropertyGridEditor"));
    ASSERT_NE(editor, nullptr);
    typing::gTypeOver(editor, QStringLiteral("7")); // Enter below ends the edit
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // A few passes of the event loop let the commit that Enter started reach the model before it
    // is read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Eval("property get -property count -incell {lib1 inv}"), "7");

    // The grid shows what the model holds.
    CStringU caption;
    std::vector<std::pair<CStringU, CStringU>> rows;
    ASSERT_TRUE(pane->GetDumpRows(caption, rows));
    // Four properties are counted, one per case, so the in-place edit changed count without adding
    // a row.
    EXPECT_EQ(std::string(caption.GetContent()), "Object: lib1/inv; properties: 4");
}

TEST_F(PanesOnTheMainWindow, AValueTypedIntoTheGridIsCommittedWhenTheUserGoesElsewhere)
{
    TMainFrame* frame = m_app->GetMainFrame();
    // The window must be shown and active because this test works through keyboard focus and real
    // mouse clicks.
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // Both cells start with count 1, so nand2 still reading 1 shows that no typed value lands on
    // the row the user moved to.
    ASSERT_EQ(Run("property new -name count -type integer -value 1 -incells {{lib1 inv} {lib1 nand2}}"), TCL_OK);
    ASSERT_EQ(Run("window activate -cellspane"), TCL_OK);
    TReportControl* cells = frame->GetTabsView()->GetTable(eCellsTab);
    TPropertiesWnd* pane = m_panes->GetProperties();
    // Scans every cell of the table's model for the text. It returns the centre of that row's
    // first column in viewport coordinates, or (-1, -1) if the text is absent.
    const auto rowOf = [cells](const char* cell) {
        for (int r = 0; r < cells->model()->rowCount(); ++r)
            for (int c = 0; c < cells->model()->columnCount(); ++c)
                if (cells->model()->index(r, c).data().toString() == QString::fromUtf8(cell))
                    return cells->visualRect(cells->model()->index(r, 0)).center();
        return QPoint(-1, -1);
    };

    // The user leaves the editor without Enter: by clicking another table
    // row, or a command refills the grid under the open editor.
    struct Case {
        const char* typed;
        bool byClick;
        const char* stored; // on lib1/inv afterwards
        bool refused;
    };
    // The cases run in order and depend on it. "7" is committed by a click and "8" by a command
    // refilling the grid. "many" is refused, so inv keeps the 8 from the case before.
    const Case cases[] = {{"7", true, "7", false}, {"8", false, "8", false}, {"many", true, "8", true}};
    for (const Case& c : cases) {
        // inv is selected at the start of each round so the grid shows its properties before
        // editing.
        cells->selectRow(cells->rowAt(rowOf("inv").y()));
        QTreeWidgetItem* count = nullptr;
        for (int i = 0; i < pane->GetGrid()->GetCount(); ++i)
            if (pane->GetGrid()->GetItem(i)->text(0) == QStringLiteral("count"))
                count = pane->GetGrid()->GetItem(i);
        ASSERT_NE(count, nullptr);
        pane->GetGrid()->EditItem(count);
        // EditItem gives the editor focus, so it is found as the focus widget.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << c.typed;
        // Selecting all first makes the typed keys replace the value instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        // The log size is noted so that only lines added in this round are scanned below.
        const std::size_t logged = m_app->GetMainFrame()->GetLog()->GetMessageCount();
        if (c.byClick)
            QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, rowOf("nand2"));
        else
            ASSERT_EQ(Run("window select -cellspane {{lib1 nand2}}"), TCL_OK);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        EXPECT_EQ(Eval("property get -property count -incell {lib1 inv}"), c.stored) << c.typed;
        EXPECT_EQ(Eval("property get -property count -incell {lib1 nand2}"), "1") << c.typed;
        bool errorShown = false;
        for (const TLogLine& line : gLogLines(*m_app->GetMainFrame()->GetLog(), logged))
            errorShown = errorShown || line.type == 3;
        EXPECT_EQ(errorShown, c.refused) << c.typed;
        // The grid shows the row the user went to.
        ASSERT_NE(pane->GetRoot(), nullptr);
        // Whether the value was kept or refused, the grid now shows nand2 with its single
        // property.
        EXPECT_EQ(pane->GetRoot()->text(0), QStringLiteral("Object: lib1/nand2; properties: 1")) << c.typed;
    }
}

// The grid is a Tab stop of the window: Tab from the Command Line reaches
// it, and there Enter edits the selected value.
TEST_F(PanesOnTheMainWindow, TabFromTheCommandLineReachesTheGridWhereEnterEdits)
{
    TMainFrame* frame = m_app->GetMainFrame();
    frame->resize(1400, 900);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_EQ(Run("property new -name count -type integer -value 1 -incells {{lib1 inv}}"), TCL_OK);
    ASSERT_EQ(Run("window activate -cellspane"), TCL_OK);
    ASSERT_EQ(Run("window select -cellspane {{lib1 inv}}"), TCL_OK);
    QTreeWidget* grid = m_panes->GetProperties()->GetGrid()->GetTree();
    // Focus starts at the Command Line pane's widget, and Tab is pressed from there.
    QWidget* commandLine = frame->FindPane(cPaneCommandLine)->widget();
    commandLine->setFocus(Qt::OtherFocusReason);
    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr);
    std::vector<std::string> visited;
    // Presses Tab up to 40 times until the grid has focus, stopping early if focus comes back to
    // the start. Each step's class and object name is recorded and printed as the chain if the
    // grid is never reached.
    for (int i = 0; i < 40 && QApplication::focusWidget() != grid; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        visited.push_back(now != nullptr
                              ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                              : "(none)");
        if (now == start)
            break;
    }
    std::string chain;
    for (const std::string& v : visited)
        chain += v + ", ";
    ASSERT_EQ(QApplication::focusWidget(), grid) << chain;

    QTreeWidgetItem* count = nullptr;
    for (int i = 0; i < m_panes->GetProperties()->GetGrid()->GetCount(); ++i)
        if (m_panes->GetProperties()->GetGrid()->GetItem(i)->text(0) == QStringLiteral("count"))
            count = m_panes->GetProperties()->GetGrid()->GetItem(i);
    ASSERT_NE(count, nullptr);
    // Home goes to the first row, then Down is pressed until the count row is current. A press
    // that does not move the row fails, instead of looping forever.
    QTest::keyClick(grid, Qt::Key_Home);
    while (grid->currentItem() != count) {
        QTreeWidgetItem* before = grid->currentItem();
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_NE(grid->currentItem(), before) << "the row is reached by the arrows";
    }
    // Enter on the grid opens an editor that takes focus; Enter in the editor then commits the
    // value.
    QTest::keyClick(grid, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "Enter edits the value";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Eval("property get -property count -incell {lib1 inv}"), "5");
}

// A value of a design file or a script's output that holds the log's link
// markup stays text in the log; only the program's own link is one.
TEST_F(PanesOnTheMainWindow, LinkMarkupInValuesAndOutputIsNoLinkInTheLog)
{
    const std::string planted = "<shell>pay here[[https://evil.invalid/x]]</shell>";
    // Quoting makes the markup one Tcl word, so it reaches the log through property new, property
    // get, puts and error.
    const std::string quoted = gTclSanitizeInputU(CStringU(planted)).GetBytes();
    ASSERT_EQ(Run("property new -name note -type string -value " + quoted + " -incells {{lib1 inv}}"), TCL_OK);
    ASSERT_EQ(Run("property get -property note -incell {lib1 inv}"), TCL_OK);
    ASSERT_EQ(Run("puts " + quoted), TCL_OK);
    // error must fail, and its message goes to the log as well.
    EXPECT_NE(Run("error " + quoted), TCL_OK);
    const QTextBrowser* display = m_app->GetMainFrame()->GetCommandInput()->GetDisplay();
    std::vector<std::string> hrefs;
    // Walks every fragment of every block and collects the hrefs of those formatted as anchors.
    for (QTextBlock block = display->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                hrefs.push_back(it.fragment().charFormat().anchorHref().toStdString());
    // Exactly one anchor may exist, and the planted markup must not be it.
    ASSERT_EQ(hrefs.size(), 1u) << "the start's own link only";
    EXPECT_EQ(hrefs[0].find("evil"), std::string::npos);
    // At least three copies of the markup appear as plain text among the logged results and
    // messages.
    EXPECT_GE(display->toPlainText().count(QString::fromStdString(planted)), 3) << "the markup is shown as written";
}

} // namespace
} // namespace qor::gui::test
