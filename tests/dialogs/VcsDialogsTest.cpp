// The commit dialog's customisation and the history command generator: the
// texts they give are those of the program's generators.

#include "DialogFixture.h"
#include "tests/foundation/Typing.h"

#include "dialogs/vcs/CommitDialog.h"
#include "dialogs/vcs/HistoryDialog.h"
#include "dialogs/vcs/NewWorkingCopyDialog.h"
#include "dialogs/vcs/VcsDialogIds.h"
#include "foundation/BrowseEdit.h"
#include "foundation/ModalDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace qor::gui::test {
namespace {

class VcsDialogsTest : public DialogFixture {};

// A single object is titled by its kind and path after the action; several objects are counted per
// kind, cells before views, so an empty action with two cells and a view leaves the leading space
// in " 2 Cells, 1 View".
TEST_F(VcsDialogsTest, TitlesNameTheObjectsAndTheKeepLockLabelIsFixed)
{
    const TCommitDialogCustomization customization;
    EXPECT_EQ(customization.GetTitle(CStringU("Commit"), {View("lib1", "cellA", "layout")}).GetBytes(),
              "Commit View lib1/cellA/layout");
    EXPECT_EQ(customization
                  .GetTitle(CStringU(), {Cell("lib1", "cellA"), Cell("lib1", "cellB"), View("lib1", "cellA", "layout")})
                  .GetBytes(),
              " 2 Cells, 1 View");
    EXPECT_EQ(customization.GetKeepLockLabel().GetBytes(), "Keep Repo Lock");
}

TEST_F(VcsDialogsTest, TheDialogsTextsFollowItsActionAndFields)
{
    const qvcs_ctrl::TObjects objects{Cell("lib1", "cellA"), View("lib1", "cellB", "layout")};
    // Each case is an action, the message typed, the keep-lock state and the commands expected:
    // one per kind of object, cells first, so the two objects give two texts.
    struct TCase {
        int action;
        const char* message;
        bool keep;
        std::vector<std::string> texts;
    } cases[] = {
        {qvcs_ctrl::CCommitDialog::eCommit,
         "fix [it]",
         false,
         {"cell commit -cells {{lib1 cellA}} -description {fix [it]}",
          "view commit -views {{lib1 cellB layout}} -description {fix [it]}"}},
        {qvcs_ctrl::CCommitDialog::eManage,
         "new",
         true,
         {"cell manage -cells {{lib1 cellA}} -description new -keeplock",
          "view manage -views {{lib1 cellB layout}} -description new -keeplock"}},
        {qvcs_ctrl::CCommitDialog::eUnmanage,
         "ignored",
         true,
         {"cell unmanage -cells {{lib1 cellA}}", "view unmanage -views {{lib1 cellB layout}}"}},
    };
    // The message "fix [it]" is braced because of its space and brackets while "new" stays bare;
    // unmanage drops both the message and the keep lock.
    for (const TCase& c : cases) {
        qvcs_ctrl::CCommitDialog dialog(objects, c.action);
        dialog.SetCustomizationIfc(std::make_shared<TCommitDialogCustomization>());
        dialog.EnsureInitialized();
        // isVisibleTo is asked relative to the dialog because it is never shown: the keep-lock
        // check is hidden only for unmanage.
        EXPECT_EQ(dialog.KeepLockCheck()->isVisibleTo(&dialog), c.action != qvcs_ctrl::CCommitDialog::eUnmanage);
        EXPECT_EQ(dialog.KeepLockCheck()->text().toStdString(), "Keep Repo Lock");
        // Typed key by key, so the edit holds what real input would leave before the commands are
        // generated.
        typing::gTypeInto(dialog.MessageEdit(), QString::fromUtf8(c.message));
        dialog.KeepLockCheck()->setChecked(c.keep);
        std::vector<std::string> texts;
        for (const CStringU& text : dialog.GenerateCommands())
            texts.push_back(text.GetBytes());
        EXPECT_EQ(texts, c.texts) << c.action;
    }
}

// The working copy path is read against the open definitions file's folder,
// as the command reads it: a browse from the empty field starts there, on
// either page.
TEST_F(VcsDialogsTest, WorkingCopyPathBrowseStartsInTheOpenFilesFolder)
{
    // Each page has its own path field under the same id, so the field must be picked from the
    // page that is showing.
    for (int page : {TNewWorkingCopyDialog::eSubversion, TNewWorkingCopyDialog::eCliosoft}) {
        SCOPED_TRACE(page);
        TNewWorkingCopyDialog dialog(Context());
        dialog.EnsureInitialized();
        dialog.SetPage(page);
        // Showing the dialog lets isVisible tell the current page's field from the hidden one;
        // without it no field would be found.
        dialog.show();
        TBrowseEdit* path = nullptr;
        for (auto* field : dialog.findChildren<TBrowseEdit*>(QString::number(cIdWorkingCopyPath)))
            if (field->isVisible())
                path = field;
        ASSERT_NE(path, nullptr);
        ASSERT_TRUE(path->Text().IsEmpty());
        QString startedIn;
        // Runs when the file dialog opens modally: it records where the dialog starts and rejects
        // it so no path is chosen.
        TModalDialogAnswerer answer([&](QDialog& d) {
            startedIn = dynamic_cast<QFileDialog&>(d).directory().absolutePath();
            d.reject();
        });
        QTest::mouseClick(path->BrowseButton(), Qt::LeftButton);
        // root is the fixture's folder, compared in absolute form so a relative spelling cannot
        // differ.
        EXPECT_EQ(startedIn, QDir(QString::fromStdString(root)).absolutePath());
        EXPECT_TRUE(path->Text().IsEmpty()) << "Cancel leaves the field as it was";
        dialog.reject();
    }
}

TEST_F(VcsDialogsTest, HistoryGeneratorWritesRevertAndExportTexts)
{
    const THistoryCommandGenerator generator;
    const auto view = View("lib1", "cellA", "layout");
    // The force flag adds -force to a revert; for an export the flag adds -overwrite instead.
    EXPECT_EQ(generator.GenerateRevertCommand(view, "3", false).GetBytes(),
              "view revert -view {lib1 cellA layout} -version 3");
    EXPECT_EQ(generator.GenerateRevertCommand(view, "3", true).GetBytes(),
              "view revert -view {lib1 cellA layout} -version 3 -force");
    // An empty name leaves out -name entirely; a name with a space, such as "old one", is braced.
    EXPECT_EQ(generator.GenerateExportCommand(view, "3", CStringU(), false).GetBytes(),
              "view export -view {lib1 cellA layout} -version 3");
    EXPECT_EQ(generator.GenerateExportCommand(view, "3", "old one", true).GetBytes(),
              "view export -view {lib1 cellA layout} -version 3 -name {old one} -overwrite");
}

} // namespace
} // namespace qor::gui::test
