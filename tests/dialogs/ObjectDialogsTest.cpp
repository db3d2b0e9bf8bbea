// Each object dialog on a real design: when OK may be pressed, and the
// command texts OK runs (a table per dialog), with what they do on disk.
#include "DialogFixture.h"
#include "DialogKeysTest.h"
#include "tests/foundation/Typing.h"

#include "dialogs/CopyDialogIds.h"
#include "dialogs/CopyDialogs.h"
#include "dialogs/DeleteRenameDialogIds.h"
#include "dialogs/DeleteRenameDialogs.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/MultiChoice.h"
#include "dialogs/NewObjectDialogIds.h"
#include "dialogs/NewObjectDialogs.h"
#include "foundation/BrowseEdit.h"
#include "foundation/ModalDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace qor::gui::test {
namespace {

// Looks a control up by its numeric id, used as the object name. A missing control records a
// failure naming the id, and null is returned.
template <class T>
T* Find(QWidget& dialog, int id)
{
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Converts command texts to std::string so that comparisons print readable values.
std::vector<std::string> Texts(const std::vector<CStringU>& texts)
{
    std::vector<std::string> out;
    for (const CStringU& t : texts)
        out.push_back(t.GetBytes());
    return out;
}

// Chooses an entry or types a text and settles on it, as the user does by
// picking from the list or by leaving the field.
void SetCombo(QWidget& dialog, int id, const char* text)
{
    QComboBox* combo = Find<QComboBox>(dialog, id);
    // The match is exact and case-sensitive, so "Layout" or "LIB1" is typed rather than picked.
    const int index = combo->findText(QString::fromUtf8(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0) {
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // pick from the list would do.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    } else {
        typing::gTypeInto(combo, QString::fromUtf8(text));
    }
}

// Ok reports whether the dialog's OK button is enabled.
class ObjectDialogsTest : public DialogFixture {
protected:
    bool Ok(QWidget& dialog) { return Find<QPushButton>(dialog, cIdOk)->isEnabled(); }
};

// ---- helpers ---------------------------------------------------------------------

TEST_F(ObjectDialogsTest, TitlesNameOneObjectOrCountSeveral)
{
    // A single object is named by its type and path, while several are counted. A cell and a view
    // together count as 2 Cells.
    EXPECT_EQ(gMakeObjectsTitle(CStringU("Delete"), TObjectVector{Core().FindLibrary(CStringU("lib1"))}),
              CStringU("Delete Library lib1"));
    EXPECT_EQ(gMakeObjectsTitle(CStringU("Delete"),
                                TObjectVector{Cell("lib1", "cellA"), Cell("lib1", "cellB"), Cell("lib1", "cellC")}),
              CStringU("Delete 3 Cells"));
    EXPECT_EQ(
        gMakeObjectsTitle(CStringU("Delete"), TObjectVector{Cell("lib1", "cellA"), View("lib1", "cellA", "layout")}),
        CStringU("Delete 2 Cells"));
    EXPECT_EQ(gMakeObjectsTitle(CStringU("Rename"), TObjectVector{View("lib1", "cellA", "layout")}),
              CStringU("Rename View lib1/cellA/layout"));
    // An empty object list gives an empty title. A file type, or a count of zero, gives no type
    // word.
    EXPECT_TRUE(gMakeObjectsTitle(CStringU("Delete"), TObjectVector{}).IsEmpty());
    EXPECT_TRUE(gGetObjectTypeWord(qvcs::eVcsFile, 2).IsEmpty());
    EXPECT_TRUE(gGetObjectTypeWord(qvcs::eVcsCell, 0).IsEmpty());
    // gGetCellName gives a view's cell and is empty for a library.
    EXPECT_EQ(gGetCellName(*View("lib1", "cellB", "layout")->GetObjectPtr()), CStringU("cellB"));
    EXPECT_TRUE(gGetCellName(*Core().FindLibrary(CStringU("lib1"))->GetObjectPtr()).IsEmpty());
}

// ---- new objects ------------------------------------------------------------------

TEST_F(ObjectDialogsTest, NewLibraryOkRuleAndText)
{
    TNewLibraryDlg dialog(Context());
    dialog.EnsureInitialized();
    // The path starts at the design root, and OK stays off until a name is typed.
    EXPECT_EQ(Find<TBrowseEdit>(dialog, cIdPath)->Text().GetBytes(), root);
    EXPECT_FALSE(Ok(dialog));
    // choice is the offset from the first technology radio button. With 0, an existing technology
    // library is needed: LIB1 matches lib1 and an empty field fails. 1 refuses nolib, and 2 needs
    // no library at all. A space in the name, an empty name or a missing path turns OK off.
    struct TCase {
        const char* name;
        std::string path;
        int choice;
        const char* tech;
        bool ok;
    } cases[] = {
        {"newlib", root, 0, "", false},     {"newlib", root, 0, "LIB1", true}, {"newlib", root, 1, "nolib", false},
        {"newlib", root, 2, "nolib", true}, {"new lib", root, 2, "", false},   {"newlib", root + "/none", 2, "", false},
        {"", root, 2, "", false},
    };
    for (const TCase& c : cases) {
        typing::gTypeInto(Find<QLineEdit>(dialog, cIdLibraryName), QString::fromUtf8(c.name));
        typing::gTypeInto(Find<TBrowseEdit>(dialog, cIdPath)->Edit(), QString::fromStdString(c.path));
        // The library is typed while the field is on, then the choice made (local turns it off).
        Find<QRadioButton>(dialog, cIdTechnologyFirst)->click();
        SetCombo(dialog, cIdTechLibrary, c.tech);
        Find<QRadioButton>(dialog, cIdTechnologyFirst + c.choice)->click();
        EXPECT_EQ(Ok(dialog), c.ok) << c.name << " " << c.choice << " " << c.tech;
        // The technology library field is enabled for every choice but the third.
        EXPECT_EQ(Find<QComboBox>(dialog, cIdTechLibrary)->isEnabled(), c.choice != 2);
    }
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdLibraryName), QStringLiteral("newlib"));
    typing::gTypeInto(Find<TBrowseEdit>(dialog, cIdPath)->Edit(), QString::fromStdString(root));
    Find<QRadioButton>(dialog, cIdTechnologyFirst)->click();
    SetCombo(dialog, cIdTechLibrary, "LIB1");
    // LIB1 comes out as lib1 after -techlibrary, and the path is the root joined with the library
    // name.
    EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{"library new -name newlib -path " + root +
                                                                      "/newlib -tech reference -techlibrary lib1"}));
    SetCombo(dialog, cIdTechLibrary, "leftover"); // typed while it could be, then left behind
    Find<QRadioButton>(dialog, cIdTechnologyFirst + 2)->click();
    Find<QCheckBox>(dialog, cIdManage)->setChecked(true);
    // With the third choice, the leftover library still appears in the text as typed, and the
    // checked manage box adds -manage.
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"library new -name newlib -path " + root +
                                        "/newlib -tech local -techlibrary leftover -manage"}));
}

// The selected cell's library is taken at the start. Any valid library name passes, even nolib,
// which is not open. An empty library, an empty cell name, or a brace in the name turns OK off.
TEST_F(ObjectDialogsTest, NewCellTakesTheSelectedLibraryAndAcceptsAnyValidLibraryName)
{
    Select(eCellsTab, {Cell("lib1", "cellB")});
    TNewCellDlg dialog(Context());
    dialog.EnsureInitialized();
    EXPECT_EQ(Find<QComboBox>(dialog, cIdNewInLibrary)->currentText(), QStringLiteral("lib1"));
    EXPECT_FALSE(Ok(dialog));
    struct TCase {
        const char* library;
        const char* cell;
        bool ok;
    } cases[] = {
        {"lib1", "", false}, {"lib1", "new", true}, {"nolib", "new", true}, {"", "new", false}, {"lib1", "a{b", false}};
    for (const TCase& c : cases) {
        SetCombo(dialog, cIdNewInLibrary, c.library);
        typing::gTypeInto(Find<QLineEdit>(dialog, cIdNewCellName), QString::fromUtf8(c.cell));
        EXPECT_EQ(Ok(dialog), c.ok) << c.library << "/" << c.cell;
    }
    SetCombo(dialog, cIdNewInLibrary, "lib1");
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdNewCellName), QStringLiteral("fresh"));
    EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{"cell new -name fresh -inlibrary lib1"}));
}

// From a selected view, the dialog takes its library and cell, and lists lib1's three cells.
TEST_F(ObjectDialogsTest, NewViewNamesAfterTheTypeAndCreatesAMissingCellFirst)
{
    Select(eViewsTab, {View("lib1", "cellA", "layout")});
    TNewCellViewDlg dialog(Context());
    dialog.EnsureInitialized();
    EXPECT_EQ(Find<QComboBox>(dialog, cIdNewInLibrary)->currentText(), QStringLiteral("lib1"));
    EXPECT_EQ(Find<QComboBox>(dialog, cIdNewViewCell)->currentText(), QStringLiteral("cellA"));
    EXPECT_EQ(Find<QComboBox>(dialog, cIdNewViewCell)->count(), 3);
    EXPECT_FALSE(Ok(dialog));
    SetCombo(dialog, cIdNewViewType, "schematic");
    // The first type chosen fills the view name. A later type leaves that name as it is.
    EXPECT_EQ(Find<QLineEdit>(dialog, cIdNewViewName)->text(), QStringLiteral("schematic"));
    SetCombo(dialog, cIdNewViewType, "layout");
    EXPECT_EQ(Find<QLineEdit>(dialog, cIdNewViewName)->text(), QStringLiteral("schematic"));
    EXPECT_TRUE(Ok(dialog));
    SetCombo(dialog, cIdNewViewType, "Layout"); // typed in another case: the listed type
    EXPECT_TRUE(Ok(dialog));
    // A type that is not listed turns OK off.
    SetCombo(dialog, cIdNewViewType, "nosuch");
    EXPECT_FALSE(Ok(dialog));
    SetCombo(dialog, cIdNewViewType, "layout");

    SetCombo(dialog, cIdNewInLibrary, "nolib"); // no library: the cell list stays, OK goes off
    EXPECT_EQ(Find<QComboBox>(dialog, cIdNewViewCell)->count(), 3);
    EXPECT_FALSE(Ok(dialog));
    SetCombo(dialog, cIdNewInLibrary, "lib1");
    // newcell is not in lib1, so the texts first create it and then make the view inside it.
    SetCombo(dialog, cIdNewViewCell, "newcell");
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdNewViewName), QStringLiteral("lay2"));
    const std::vector<CStringU> texts = dialog.CommandTexts();
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{"cell new -name newcell -inlibrary lib1",
                                                      "view new -name lay2 -incell {lib1 newcell} -type layout"}));
    // Running the texts through the engine shows they are accepted in this order.
    for (const CStringU& text : texts)
        EXPECT_EQ(m_engine->ExecuteCommand(text, eResultLogged), 0) << LogText();
    EXPECT_TRUE(Exists("lib1/newcell/lay2"));
}

// ---- copy ---------------------------------------------------------------------------

TEST_F(ObjectDialogsTest, CopyCellsOkRuleAndTexts)
{
    // With two cells, the field takes a suffix, and OK waits for a library and a suffix. The
    // hierarchy options and the instance libraries start disabled. Every view name of the cells
    // starts checked.
    const TObjectVector two{Cell("lib1", "cellA"), Cell("lib1", "cellB")};
    TCopyCellsDlg dialog(Context(), two);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy 2 Cells"));
    EXPECT_EQ(Find<QLabel>(dialog, cIdCopyCellSuffixLabel)->text(), QStringLiteral("Name suffix:"));
    EXPECT_FALSE(Ok(dialog));
    EXPECT_FALSE(Find<QWidget>(dialog, cIdSkipLibraries)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, cIdCopyViews)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    EXPECT_EQ(Texts(dialog.ViewsToCopy()->GetCheckedNames()), (std::vector<std::string>{"layout", "schematic"}));

    struct TCase {
        const char* library;
        const char* suffix;
        bool ok;
    } cases[] = {{"lib2", "", false},
                 {"lib2", "_c", true},
                 {"nolib", "_c", false},
                 {"LIB2", "_c", true},
                 {"lib2", "a b", false}};
    // LIB2 passes like lib2, while nolib or a suffix with a space turns OK off.
    for (const TCase& c : cases) {
        SetCombo(dialog, cIdCopyDestination, c.library);
        typing::gTypeInto(Find<QLineEdit>(dialog, cIdCopyCellSuffix), QString::fromUtf8(c.suffix));
        EXPECT_EQ(Ok(dialog), c.ok) << c.library << " " << c.suffix;
    }
    SetCombo(dialog, cIdCopyDestination, "lib2");
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdCopyCellSuffix), QStringLiteral("_c"));
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2"}));

    // Skipped libraries and views go along only with the hierarchy (typed while it was on).
    Find<QCheckBox>(dialog, cIdCopyHierarchy)->click();
    typing::gTypeInto(dialog.SkipLibraries()->Edit(), QStringLiteral("lib2"));
    Find<QCheckBox>(dialog, cIdCopyHierarchy)->click();
    // With hierarchy off again, the typed skip list leaves no trace in the text.
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2"}));
    Find<QCheckBox>(dialog, cIdCopyHierarchy)->click();
    EXPECT_TRUE(Find<QWidget>(dialog, cIdSkipLibraries)->isEnabled() &&
                Find<QWidget>(dialog, cIdCopyViews)->isEnabled());
    typing::gTypeInto(dialog.ViewsToCopy()->Edit(), QStringLiteral("layout"));
    // With hierarchy on, the skip list, the typed views and every view type are added, in that
    // order.
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2 "
                                        "-hierarchy -skiplibraries lib2 -viewstocopy layout -viewtypestocopy "
                                        "{layout schematic}"}));
    // Hierarchy goes off again, so the instance cases below start from the plain text.
    Find<QCheckBox>(dialog, cIdCopyHierarchy)->click();

    // Update instances: in copied cells only (the default) leaves the list out.
    Find<QCheckBox>(dialog, cIdUpdateInstances)->click();
    EXPECT_TRUE(Find<QWidget>(dialog, cIdInCopiedCellsOnly)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2 "
                                        "-replaceinstances -incopiedcells"}));
    // Unchecking the copied-cells-only box enables the library list.
    Find<QCheckBox>(dialog, cIdInCopiedCellsOnly)->click();
    EXPECT_TRUE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    SetCombo(dialog, cIdCopyDestination, "lib1");
    SetCombo(dialog, cIdCopyDestination, "lib2"); // the empty list took the first choice only
    EXPECT_EQ(dialog.InLibraries()->GetText(), CStringU("lib1"));
    // -overwrite follows the instance options in the text.
    Find<QCheckBox>(dialog, cIdOverwrite)->setChecked(true);
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2 "
                                        "-replaceinstances -inlibraries lib1 -overwrite"}));
}

// With one cell, the field takes a new name, and the text uses -cell and -newname. DoModal runs
// the text on OK, GetRunTexts returns what ran, and the copy is on disk.
TEST_F(ObjectDialogsTest, CopyOneCellTakesANewNameAndRunsOnOk)
{
    const TObjectVector one{Cell("lib1", "cellB")};
    TCopyCellsDlg dialog(Context(), one);
    TModalDialogAnswerer answer([](QDialog& d) {
        EXPECT_EQ(Find<QLabel>(d, cIdCopyCellSuffixLabel)->text(), QStringLiteral("New name:"));
        SetCombo(d, cIdCopyDestination, "lib2");
        typing::gTypeInto(Find<QLineEdit>(d, cIdCopyCellSuffix), QStringLiteral("cellB2"));
        Find<QPushButton>(d, cIdOk)->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(Texts(dialog.GetRunTexts()),
              (std::vector<std::string>{"cell copy -cell {lib1 cellB} -newname cellB2 -tolibrary lib2"}));
    EXPECT_TRUE(Exists("lib2/cellB2/layout"));
}

// Choosing lib2 lists its one cell and fills the instance libraries with lib2. A cell name not in
// that library turns OK off.
TEST_F(ObjectDialogsTest, CopyViewsFillsCellsOfTheChosenLibrary)
{
    const TObjectVector two{View("lib1", "cellA", "layout"), View("lib1", "cellB", "layout")};
    TCopyCellViewsDlg dialog(Context(), two);
    dialog.EnsureInitialized();
    EXPECT_FALSE(Ok(dialog));
    SetCombo(dialog, cIdCopyDestination, "lib2");
    EXPECT_EQ(Find<QComboBox>(dialog, cIdCopyDestinationCell)->count(), 1);
    EXPECT_EQ(dialog.InLibraries()->GetText(), CStringU("lib2")); // views: filled even while disabled
    SetCombo(dialog, cIdCopyDestinationCell, "cellA");
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdCopyViewSuffix), QStringLiteral("_v"));
    EXPECT_TRUE(Ok(dialog));
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"view copy -views {{lib1 cellA layout} {lib1 cellB layout}} -suffix _v "
                                        "-tocell {lib2 cellA}"}));
    SetCombo(dialog, cIdCopyDestinationCell, "nocell");
    EXPECT_FALSE(Ok(dialog));
}

// A new name alone enables OK with the default path, while a folder that does not exist turns it
// off. The new library goes under the path as path/newname.
TEST_F(ObjectDialogsTest, CopyLibraryNeedsAnExistingFolder)
{
    const TObjectVector one{Core().FindLibrary(CStringU("lib1"))};
    TCopyLibraryDlg dialog(Context(), one);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Library lib1"));
    EXPECT_FALSE(Ok(dialog));
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdCopyNewName), QStringLiteral("lib3"));
    EXPECT_TRUE(Ok(dialog));
    typing::gTypeInto(Find<TBrowseEdit>(dialog, cIdPath)->Edit(), QString::fromStdString(root + "/missing"));
    EXPECT_FALSE(Ok(dialog));
    typing::gTypeInto(Find<TBrowseEdit>(dialog, cIdPath)->Edit(), QString::fromStdString(root));
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"library copy -library lib1 -newname lib3 -path " + root + "/lib3"}));
}

// The dialog holds its own list of objects: the caller's list may change or go
// while the dialog is open.
TEST_F(ObjectDialogsTest, CopyKeepsItsObjectsWhenTheCallersListChanges)
{
    TObjectVector objects{View("lib1", "cellA", "layout")};
    TCopyCellViewsDlg dialog(Context(), objects);
    // The list is cleared before EnsureInitialized, so the title and the text below can only come
    // from the dialog's own list.
    objects.clear();
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy View lib1/cellA/layout"));
    SetCombo(dialog, cIdCopyDestination, "lib2");
    SetCombo(dialog, cIdCopyDestinationCell, "cellA");
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"view copy -view {lib1 cellA layout} -tocell {lib2 cellA}"}));
}

// ---- delete -------------------------------------------------------------------------

TEST_F(ObjectDialogsTest, DeleteOptionsExcludeEachOtherAndShapeTheText)
{
    const TObjectVector cells{Cell("lib1", "cellA"), Cell("lib1", "cellB")};
    TDeleteCellsDlg dialog(Context(), cells);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete 2 Cells"));
    // The options stand in their two groups.
    const std::pair<const char*, std::vector<int>> groups[] = {
        {"Hierarchy", {cIdDeleteHierarchy, cIdDeleteSkipLabel, cIdSkipLibraries}},
        {"Instances", {cIdDeleteWithInstances, cIdPreserveIfInstantiated, cIdDeleteInLibrariesLabel, cIdInLibraries}}};
    // Each listed control's direct parent must be the group box with that title.
    for (const auto& [title, ids] : groups)
        for (int id : ids) {
            auto* group = qobject_cast<QGroupBox*>(Find<QWidget>(dialog, id)->parentWidget());
            ASSERT_NE(group, nullptr) << id;
            EXPECT_EQ(group->title().toStdString(), title) << id;
        }
    // With-instances and preserve-if-instantiated disable each other, and either one enables the
    // instance libraries.
    auto* with = Find<QCheckBox>(dialog, cIdDeleteWithInstances);
    auto* preserve = Find<QCheckBox>(dialog, cIdPreserveIfInstantiated);
    EXPECT_FALSE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    with->click();
    EXPECT_FALSE(preserve->isEnabled());
    EXPECT_TRUE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    with->click();
    preserve->click();
    EXPECT_FALSE(with->isEnabled());
    EXPECT_TRUE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    preserve->click();

    // The text is the head alone while every option is off.
    const std::string head = "cell delete -cells {{lib1 cellA} {lib1 cellB}}";
    EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{head}));
    // Typed while their options were on; neither applies with the options off.
    Find<QCheckBox>(dialog, cIdDeleteHierarchy)->click();
    with->click();
    typing::gTypeInto(Find<TMultiChoiceControl>(dialog, cIdSkipLibraries)->Edit(), QStringLiteral("lib2"));
    typing::gTypeInto(Find<TMultiChoiceControl>(dialog, cIdInLibraries)->Edit(), QStringLiteral("lib2"));
    Find<QCheckBox>(dialog, cIdDeleteHierarchy)->click();
    with->click();
    EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{head})); // neither applies yet
    Find<QCheckBox>(dialog, cIdDeleteHierarchy)->click();
    with->click();
    // With both options on again, the two lists come back as they were typed.
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{head + " -hierarchy -skiplibraries lib2 -deleteinstances -inlibraries lib2"}));
}

TEST_F(ObjectDialogsTest, DeletingRunsOnOk)
{
    // TDeleteDlg runs its text on OK. The schematic folder goes and the cell's layout stays.
    const TObjectVector views{View("lib1", "cellA", "schematic")};
    TDeleteDlg dialog(Context(), views);
    TModalDialogAnswerer answer([](QDialog& d) { Find<QPushButton>(d, cIdOk)->click(); });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(Exists("lib1/cellA/schematic"));
    EXPECT_TRUE(Exists("lib1/cellA/layout"));
}

// ---- rename -------------------------------------------------------------------------

TEST_F(ObjectDialogsTest, RenameLibraryTakesAValidNameAndEveryLibraryForInstances)
{
    // An invalid name keeps OK off. Updating instances enables the library list and names every
    // open library, lib1 included.
    TRenameLibraryDlg dialog(Context(), Core().FindLibrary(CStringU("lib1")));
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename Library lib1"));
    EXPECT_FALSE(Ok(dialog));
    EXPECT_FALSE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdLibraryName), QStringLiteral("bad$name"));
    EXPECT_FALSE(Ok(dialog));
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdLibraryName), QStringLiteral("libX"));
    EXPECT_TRUE(Ok(dialog));
    EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{"library rename -library lib1 -newname libX"}));
    Find<QCheckBox>(dialog, cIdUpdateInstances)->click();
    EXPECT_TRUE(Find<QWidget>(dialog, cIdInLibraries)->isEnabled());
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{
                  "library rename -library lib1 -newname libX -replaceinstances -inlibraries {lib1 lib2}"}));
}

TEST_F(ObjectDialogsTest, RenameOneCellOrViewByKind)
{
    // A cell gives a cellmap and a view gives a viewmap. An empty name or a slash in the name
    // turns OK off, and such a case's text is not checked.
    struct TCase {
        std::shared_ptr<qor::core::TBaseObject> object;
        const char* name;
        bool ok;
        const char* text;
    } cases[] = {
        {Cell("lib1", "cellA"), "cellZ", true, "cell rename -cellmaps {{{lib1 cellA} cellZ}}"},
        {View("lib1", "cellA", "layout"), "lay2", true, "view rename -viewmaps {{{lib1 cellA layout} lay2}}"},
        {Cell("lib1", "cellA"), "", false, ""},
        {Cell("lib1", "cellA"), "a/b", false, ""},
    };
    for (const TCase& c : cases) {
        TRenameSingleDlg dialog(Context(), c.object);
        dialog.EnsureInitialized();
        typing::gTypeInto(Find<QLineEdit>(dialog, cIdRenameNewName), QString::fromUtf8(c.name));
        EXPECT_EQ(Ok(dialog), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(Texts(dialog.CommandTexts()), (std::vector<std::string>{c.text}));
    }
    // Renames cellA onto the existing cellB with overwrite. After OK, lib1/cellA is gone and cellB
    // holds cellA's schematic.
    TRenameSingleDlg dialog(Context(), Cell("lib1", "cellA"));
    TModalDialogAnswerer answer([](QDialog& d) {
        typing::gTypeInto(Find<QLineEdit>(d, cIdRenameNewName), QStringLiteral("cellB"));
        Find<QCheckBox>(d, cIdOverwrite)->setChecked(true);
        Find<QPushButton>(d, cIdOk)->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(Texts(dialog.GetRunTexts()),
              (std::vector<std::string>{"cell rename -cellmaps {{{lib1 cellA} cellB}} -overwrite"}));
    EXPECT_FALSE(Exists("lib1/cellA"));
    EXPECT_TRUE(Exists("lib1/cellB/schematic"));
}

TEST_F(ObjectDialogsTest, TabLeavesTheRenameGridForTheControlsAroundIt)
{
    const TObjectVector cells{Cell("lib1", "cellA"), Cell("lib1", "cellB")};
    TRenameMultiDlg dialog(Context(), cells);
    dialog.EnsureInitialized();
    // The window is shown and made active so that keys go to the focused widget.
    gShowActive(dialog);
    QTableWidget* grid = dialog.Grid();
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentCell(0, 0);
        ASSERT_EQ(gFocused(), grid);
        // Backtab is sent with Shift held down, as a keyboard sends it.
        gPress(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NE(gFocused(), grid) << key;         // the focus went on to a control around it
        EXPECT_EQ(grid->currentColumn(), 0) << key; // and did not walk the cells
    }
    dialog.reject();
}

// New names start as the name with _ren appended, and an empty suffix turns OK off.
// OnApplyOnSelection applies the suffix to the selected rows, or to every row when none is
// selected.
TEST_F(ObjectDialogsTest, RenameSeveralAppliesTheSuffixToSelectedRowsOrAll)
{
    const TObjectVector cells{Cell("lib1", "cellA"), Cell("lib1", "cellB")};
    TRenameMultiDlg dialog(Context(), cells);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename 2 Cells"));
    QTableWidget* grid = dialog.Grid();
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("New cell name"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("cellA_ren"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("cellB_ren"));
    EXPECT_TRUE(Ok(dialog));
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdRenameSuffix), QString());
    EXPECT_FALSE(Ok(dialog));
    typing::gTypeInto(Find<QLineEdit>(dialog, cIdRenameSuffix), QStringLiteral("_x"));
    grid->selectRow(1);
    dialog.OnApplyOnSelection();
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("cellA_ren"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("cellB_x"));
    grid->clearSelection();
    dialog.OnApplyOnSelection();
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("cellA_x"));
    // A new name typed over in the grid: F2 on the cell, the name, Tab.
    typing::gFocus(grid);
    grid->setCurrentCell(0, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    typing::gTypeInto(qobject_cast<QLineEdit*>(QApplication::focusWidget()), QStringLiteral("typed"));
    // The typed name replaces the suffixed name of row 0, and row 1 keeps cellB_x.
    EXPECT_EQ(Texts(dialog.CommandTexts()),
              (std::vector<std::string>{"cell rename -cellmaps {{{lib1 cellA} typed} {{lib1 cellB} cellB_x}}"}));
}

// ---- multi-choice -------------------------------------------------------------------

TEST_F(ObjectDialogsTest, MultiChoiceKeepsChecksAcrossSearchesAndNamesUnknownWords)
{
    TMultiChoiceControl control;
    // The choices include an empty name, which the list shows as (Blank).
    control.SetChoices({CStringU("lib1"), CStringU("lib2"), CStringU("other"), CStringU("")}, false);
    typing::gTypeInto(control.Edit(), QStringLiteral("lib2; nosuch; other"));
    // Words are split on semicolons. Known words are checked and unknown ones are named in the
    // tooltip.
    EXPECT_EQ(Texts(control.GetCheckedNames()), (std::vector<std::string>{"lib2", "other"}));
    EXPECT_TRUE(control.Edit()->toolTip().contains(QStringLiteral("nosuch")));

    TModalDialogAnswerer answer([](QDialog& d) {
        auto& dialog = dynamic_cast<TMultiChoiceDlg&>(d);
        QListWidget* list = dialog.List();
        // There are five items: (Select All), then (Blank), then the three names. Since only some
        // names are checked, (Select All) shows as partly checked.
        ASSERT_EQ(list->count(), 5);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("(Blank)"));
        EXPECT_EQ(list->item(0)->checkState(), Qt::PartiallyChecked);
        // The search ignores case: LIB leaves (Select All) and the two libraries, and lib1 sits at
        // index 1.
        typing::gTypeInto(dialog.SearchField(), QStringLiteral("LIB"));
        ASSERT_EQ(list->count(), 3);
        list->item(1)->setCheckState(Qt::Checked); // lib1
        typing::gTypeInto(dialog.SearchField(), QStringLiteral("o"));
        ASSERT_EQ(list->count(), 2);                 // other
        list->item(0)->setCheckState(Qt::Unchecked); // "(Select All)" unchecks what is shown
        // Clearing the search shows every item again, and checks made under a filter are kept.
        typing::gTypeInto(dialog.SearchField(), QString());
        EXPECT_EQ(list->count(), 5);
        Find<QPushButton>(d, cIdOk)->click();
    });
    control.OnBrowse();
    // lib1 was checked under LIB, other was unchecked under o, and lib2 kept its check. The text
    // joins them with a semicolon and a space.
    EXPECT_EQ(control.GetText(), CStringU("lib1; lib2"));
    EXPECT_EQ(Texts(control.GetCheckedNames()), (std::vector<std::string>{"lib1", "lib2"}));
}

} // namespace
} // namespace qor::gui::test
