/*
 * Exercises the dialog bases headlessly. With no screen, TDialog::DoModal rejects at once after
 * running OnInitDialog. A TModalDialogAnswerer held in scope instead receives each shown dialog
 * and drives it, and nested answerers stack so that the innermost one answers. Controls are found
 * by object names equal to their numeric ids. The same mechanism checks the folder and file
 * browsing of TBrowseEdit, which reads its dialog title from the surrounding labels. It also
 * checks the combo and list helpers in ListHelpers.
 */
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/Dialog.h"
#include "foundation/ListHelpers.h"
#include "foundation/ModalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace qor::gui;

// A small dialog as the real ones are built: controls named by their ids,
// OK refused while the name field is empty.
class TNameDialog : public TDialog {
public:
    TNameDialog() : TDialog(150)
    {
        auto* column = new QVBoxLayout(this);
        // WithId names the field "1001", which is how the answerers find it with findChild.
        m_name = WithId(new QLineEdit(this), 1001);
        column->addWidget(m_name);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // The OK button gets the name "1" for the same lookup by id.
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // The button and a direct accept() call both pass through this check, so an empty name leaves
    // the dialog open.
    void accept() override
    {
        if (!m_name->text().isEmpty())
            TDialog::accept();
    }
    // Records that DoModal ran OnInitDialog even when the dialog is rejected without being shown.
    bool initialized = false;

protected:
    bool OnInitDialog() override
    {
        initialized = TDialog::OnInitDialog();
        return initialized;
    }

private:
    QLineEdit* m_name;
};

TEST(ModalDialogTest, WithoutScreenOrAnswererADialogIsRejectedAtOnce)
{
    TNameDialog dialog;
    // No answerer is installed and there is no screen, so DoModal must not block.
    EXPECT_FALSE(gModalDialogReachesUser());
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(dialog.initialized);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("150"));
}

TEST(ModalDialogTest, AnAnswererFillsTheDialogAndItsOwnOkRuleDecides)
{
    TNameDialog dialog;
    {
        TModalDialogAnswerer answer([](QDialog& d) {
            // The refused click leaves the dialog open; when the answerer returns without closing
            // it, DoModal reports Rejected.
            d.findChild<QPushButton*>(QStringLiteral("1"))->click(); // empty name: refused
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    }
    TModalDialogAnswerer answer([](QDialog& d) {
        // The dialog is already shown while the answerer runs, and it is hidden again once DoModal
        // returns.
        EXPECT_TRUE(d.isVisible());
        d.findChild<QLineEdit*>(QStringLiteral("1001"))->setText(QStringLiteral("top"));
        d.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_TRUE(gModalDialogReachesUser());
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ModalDialogTest, AnswerersNestAndTheOuterComesBack)
{
    int outer = 0, inner = 0;
    // The outer answerer must stay unused while the inner one exists, then answer again after the
    // inner one is destroyed.
    TModalDialogAnswerer first([&](QDialog& d) {
        ++outer;
        d.findChild<QLineEdit*>(QStringLiteral("1001"))->setText(QStringLiteral("top"));
        d.accept();
    });
    {
        // The inner answerer closes nothing, so that dialog ends Rejected; each answerer counts
        // exactly one call.
        TModalDialogAnswerer second([&](QDialog&) { ++inner; });
        TNameDialog dialog;
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    }
    TNameDialog dialog;
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST(DialogBasesTest, OnlyTheResizeDialogCanBeResized)
{
    TNameDialog fixed;
    fixed.EnsureInitialized();
    fixed.adjustSize();
    const QSize size = fixed.size();
    // Growing by 200 pixels each way is ignored, because a plain TDialog keeps its size after
    // initialization.
    fixed.resize(size + QSize(200, 200));
    EXPECT_EQ(fixed.size(), size);

    TResizeDialog resizable(160);
    new QVBoxLayout(&resizable);
    resizable.layout()->addWidget(new QLineEdit(&resizable));
    resizable.EnsureInitialized();
    resizable.resize(400, 300);
    EXPECT_EQ(resizable.size(), QSize(400, 300));
    EXPECT_TRUE(resizable.isSizeGripEnabled());

    // Begin/EndModalState disable and then re-enable the dialog itself.
    resizable.BeginModalState();
    EXPECT_FALSE(resizable.isEnabled());
    resizable.EndModalState();
    EXPECT_TRUE(resizable.isEnabled());
}

TEST(BrowseEditTest, FolderBrowseStartsInTheFieldsFolderOnlyWhenItExists)
{
    QTemporaryDir field, initial, chosen;
    TBrowseEdit edit;
    // Three temporary folders: the field's text, the fallback start folder, and the folder picked
    // in the dialog.
    edit.Initialize(TBrowseEdit::eFolder);
    edit.SetInitialFolder(initial.path());
    QString startedIn;
    bool browsingSeen = false;
    TModalDialogAnswerer answer([&](QDialog& d) {
        // The browse must show a QFileDialog; otherwise the dynamic_cast on a reference throws and
        // the test fails.
        auto& files = dynamic_cast<QFileDialog&>(d);
        startedIn = files.directory().absolutePath();
        browsingSeen = edit.IsBrowsing();
        files.selectFile(chosen.path());
        static_cast<QDialog&>(files).accept();
    });
    edit.SetText(gFromQString(field.path()));
    edit.BrowseButton()->click();
    EXPECT_EQ(startedIn, field.path());
    EXPECT_TRUE(browsingSeen);
    EXPECT_FALSE(edit.IsBrowsing());
    EXPECT_EQ(gToQString(edit.Text()), chosen.path());

    // A relative path that does not exist falls back to the folder given by SetInitialFolder.
    edit.SetText(CStringU("no/such/folder"));
    edit.ChooseDirectory();
    EXPECT_EQ(startedIn, initial.path());
}

// The folder dialog is titled after its field, never with Qt's own "Find
// Directory", and a browse from an empty field starts where relative paths
// lead (the open file's folder), where a relative text is also read.
TEST(BrowseEditTest, TheDialogIsTitledAfterItsFieldAndStartsInTheBaseFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("sub")));
    struct TCase {
        const char* name;
        const char* formLabel;  // the field's row label in a form
        const char* buddyLabel; // a label whose buddy is the field
        const char* title;      // set by the owner
        const char* text;       // in the field
        QString expectedTitle;
        QString expectedStart;
    } cases[] = {
        {"form label", "&Path:", nullptr, nullptr, "", QStringLiteral("Path"), base.path()},
        {"buddy label", nullptr, "Library folder:", nullptr, "sub", QStringLiteral("Library folder"),
         base.path() + QStringLiteral("/sub")},
        {"own title", "Path:", nullptr, "Choose the library folder", "", QStringLiteral("Choose the library folder"),
         base.path()},
        {"no label", nullptr, nullptr, nullptr, "no/such", QStringLiteral("Add Library"), base.path()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh owner each round, so layouts and labels from an earlier case cannot leak in.
        TDialog owner(151);
        owner.setWindowTitle(QStringLiteral("Add Library"));
        auto* edit = new TBrowseEdit;
        if (c.formLabel) {
            auto* form = new QFormLayout(&owner);
            form->addRow(QString::fromUtf8(c.formLabel), edit);
        } else {
            auto* column = new QVBoxLayout(&owner);
            if (c.buddyLabel) {
                auto* label = new QLabel(QString::fromUtf8(c.buddyLabel), &owner);
                label->setBuddy(edit->Edit());
                column->addWidget(label);
            }
            column->addWidget(edit);
        }
        edit->Initialize(TBrowseEdit::eFolder);
        if (c.title)
            edit->SetDialogTitle(QString::fromUtf8(c.title));
        // The base folder comes from a callback rather than a fixed value, here the temporary
        // folder.
        edit->SetBaseFolderSource([&] { return base.path(); });
        edit->SetText(CStringU(c.text));
        QString title, start;
        TModalDialogAnswerer answer([&](QDialog& d) {
            title = d.windowTitle();
            start = dynamic_cast<QFileDialog&>(d).directory().absolutePath();
            d.reject();
        });
        edit->BrowseButton()->click();
        EXPECT_EQ(title, c.expectedTitle);
        EXPECT_EQ(start, c.expectedStart);
        EXPECT_EQ(edit->Text(), CStringU(c.text)) << "Cancel keeps the text";
    }
}

TEST(BrowseEditTest, CancelKeepsTheText)
{
    TBrowseEdit edit;
    edit.Initialize(TBrowseEdit::eFile);
    edit.SetText(CStringU("/keep/me.defs"));
    // In file mode, too, a rejected dialog keeps the earlier text.
    TModalDialogAnswerer answer([](QDialog& d) { d.reject(); });
    edit.ChooseFile();
    EXPECT_EQ(edit.Text(), CStringU("/keep/me.defs"));
}

TEST(ListHelpersTest, ComboTextMatchesItemsWithoutRegardToCaseAndReturnsTheItem)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("abc"), QStringLiteral("xyz")});
    // With no current item, only the typed text decides the result.
    combo.setCurrentIndex(-1);
    struct TCase {
        const char* typed;
        bool verbatim;
        const char* expected;
    } cases[] = {{"ABC", false, "abc"}, {"q", false, ""}, {"q", true, "q"}, {"XyZ", true, "XyZ"}};
    for (const TCase& c : cases) {
        combo.setCurrentIndex(-1);
        combo.lineEdit()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(gGetComboText(combo, c.verbatim), CStringU(c.expected)) << c.typed;
    }
    // With a current item selected, that item's text is returned.
    combo.setCurrentIndex(1);
    EXPECT_EQ(gGetComboText(combo, false), CStringU("xyz"));
}

TEST(ListHelpersTest, PairsAndMovingSelectedItems)
{
    QListWidget list;
    list.addItems({QStringLiteral("lib1/catA"), QStringLiteral("lib2/catB/x"), QString(), QStringLiteral("plain")});
    // The segment after the first '/' is taken, up to the next '/'. Four items give three entries,
    // the last of them empty.
    const std::vector<CStringU> pairs = gReadListBoxPairs(list);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], CStringU("catA"));
    EXPECT_EQ(pairs[1], CStringU("catB"));
    EXPECT_TRUE(pairs[2].IsEmpty());

    QListWidget source, target;
    source.setSelectionMode(QAbstractItemView::MultiSelection);
    source.addItems(
        {QStringLiteral("i0"), QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3"), QStringLiteral("i4")});
    // Items are selected out of order to show that they move in list order.
    source.item(3)->setSelected(true);
    source.item(1)->setSelected(true);
    gMoveSelectedListBoxItems(source, target);
    ASSERT_EQ(source.count(), 3);
    EXPECT_EQ(source.item(0)->text(), QStringLiteral("i0"));
    EXPECT_EQ(source.item(1)->text(), QStringLiteral("i2"));
    EXPECT_EQ(source.item(2)->text(), QStringLiteral("i4"));
    ASSERT_EQ(target.count(), 2);
    EXPECT_EQ(target.item(0)->text(), QStringLiteral("i1"));
    EXPECT_EQ(target.item(1)->text(), QStringLiteral("i3"));
}

} // namespace
