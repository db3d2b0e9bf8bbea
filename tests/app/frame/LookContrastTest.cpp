// Every look keeps every text readable where the user meets it: each kind of
// widget is drawn as on screen, and the colour of its text is measured
// against the background around it (4.5:1 at least).
#include "AppTestSupport.h"

#include "app/backstage/Backstage.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/LookTables.h"
#include "app/frame/MainFrame.h"
#include "app/frame/PaneWindows.h"
#include "app/frame/Ribbon.h"
#include "command/TclQuoting.h"
#include "dialogs/ConflictReportView.h"
#include "dialogs/ConflictResolutionDlg.h"
#include "dialogs/ConflictRunner.h"
#include "dialogs/DeleteRenameDialogs.h"
#include "dialogs/MultiChoice.h"
#include "dialogs/NewObjectDialogs.h"
#include "foundation/ModalDialog.h"
#include "panes/ReportControl.h"
#include "panes/TabsView.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "panes/properties/PropertiesWnd.h"
#include "platform/cmd/NameConflictStorage.h"
#include "platform/core/TCore.h"
#include "platform/kit/BackstageView.h"
#include "platform/kit/Contrast.h"
#include "platform/kit/PropertyGrid.h"
#include "platform/kit/RibbonBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>

namespace qor::gui::test {
namespace {

/// The contrast of the text in an image: the most frequent colour is the
/// background, the colour furthest from it the text (the test draws text
/// without anti-aliasing, so glyphs are in the full text colour). A blank
/// image measures 1.
double gMeasuredContrast(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ::kit::gContrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

/// One place where text is read: the widget and the part of it to grab.
struct TTextPlace {
    std::string what;
    QWidget* widget;
    QRect rect;
};

class LookContrastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        QFont font = QApplication::font();
        m_font = font;
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        for (const char* cell : {"design/lib1/inv", "design/lib1/nand2", "design/lib1/dff", "design/lib2/inv"})
            std::filesystem::create_directories(m_fixture.Path(cell));
        const std::string libDefs = m_fixture.WriteFile("design/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()), TCL_OK);
        ASSERT_EQ(Run("property new -name count -type integer -value 12 -incells {{lib1 inv}}"), TCL_OK);
        ASSERT_EQ(Run("category new -name logic -inlibrary lib1 -addcells {inv nand2}"), TCL_OK);
        m_frame = m_app->GetMainFrame();
        m_frame->resize(1400, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        ASSERT_EQ(Run("window activate -cellspane"), TCL_OK);
        ASSERT_EQ(Run("window select -cellspane {{lib1 inv}}"), TCL_OK);
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
        QApplication::setFont(m_font);
    }
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }

    /// The places of text in the window as it is now.
    std::vector<TTextPlace> Places()
    {
        std::vector<TTextPlace> places;
        // Ribbon: tab captions, the File button, every group caption and
        // button caption (under the icon) of the current tab.
        ::kit::TRibbonBar* bar = m_frame->GetRibbon()->GetBar();
        auto* tabs = bar->findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
        for (int i = 0; i < tabs->count(); ++i)
            places.push_back({"ribbon tab " + tabs->tabText(i).toStdString(), tabs, tabs->tabRect(i)});
        places.push_back({"File button", bar->GetFileButton(), bar->GetFileButton()->rect()});
        for (::kit::TRibbonGroup* group : bar->GetGroups(bar->GetCurrentTab())) {
            auto* caption = group->findChild<QLabel*>(QStringLiteral("GroupCaption"));
            if (caption->isVisible())
                places.push_back({"group " + caption->text().toStdString(), caption, caption->rect()});
            for (QWidget* control : group->GetControls())
                if (auto* button = qobject_cast<QToolButton*>(control);
                    button != nullptr && button->isVisible() && button->isEnabled())
                    places.push_back({"button " + button->text().toStdString(), button,
                                      button->rect().adjusted(0, button->iconSize().height() + 4, 0, 0)});
        }
        // Tables: a plain row and a selected one.
        TReportControl* cells = m_frame->GetTabsView()->GetTable(eCellsTab);
        for (int row : {0, 1}) {
            const int cell = cells->FindColumn(CStringU("Cell"));
            const bool selected = cells->selectionModel()->isRowSelected(row, {});
            places.push_back({selected ? "selected table row" : "table row", cells->viewport(),
                              cells->visualRect(cells->model()->index(row, cell))});
        }
        places.push_back(
            {"table header", cells->horizontalHeader(),
             QRect(0, 0, cells->horizontalHeader()->sectionSize(0) - 20, cells->horizontalHeader()->height())});
        // Grid: the selected root row, a property's name and editable value.
        TPaneWindows* panes = TPaneWindows::Find(*m_frame);
        QTreeWidget* grid = panes->GetProperties()->GetGrid()->GetTree();
        for (QTreeWidgetItemIterator it(grid); *it != nullptr; ++it) {
            QTreeWidgetItem* item = *it;
            const std::string name = item->text(0).toStdString();
            places.push_back({"grid caption " + name, grid->viewport(), grid->visualItemRect(item)});
            if (!item->text(1).isEmpty()) {
                const QRect row = grid->visualItemRect(item);
                places.push_back(
                    {"grid value " + name, grid->viewport(),
                     QRect(grid->columnViewportPosition(1), row.top(), grid->columnWidth(1), row.height())});
            }
        }
        // Tree: the categories of the Categories pane, in front of the pane
        // it shares its place with.
        m_frame->FindPane(cPaneCategories)->raise();
        QApplication::processEvents();
        QTreeWidget* tree = panes->GetCategories()->GetTree();
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            places.push_back({"tree " + (*it)->text(0).toStdString(), tree->viewport(), tree->visualItemRect(*it)});
        // Panes: titles and the tabs of tabbed panes.
        for (QDockWidget* dock : m_frame->findChildren<QDockWidget*>())
            if (dock->isVisible() && dock->titleBarWidget() == nullptr)
                places.push_back({"pane title " + dock->windowTitle().toStdString(), dock,
                                  QRect(0, 0, dock->width() / 2, dock->widget()->geometry().top())});
        for (QTabBar* tabBar : m_frame->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            for (int i = 0; i < tabBar->count(); ++i)
                places.push_back({"pane tab " + tabBar->tabText(i).toStdString(), tabBar, tabBar->tabRect(i)});
        return places;
    }
    void Measure(std::vector<TTextPlace> places, unsigned look)
    {
        for (const TTextPlace& place : places) {
            ASSERT_FALSE(place.rect.isEmpty()) << place.what;
            // Inside frames and borders, where the text sits on its background.
            const QImage image = place.widget->grab(place.rect.adjusted(3, 2, -3, -2)).toImage();
            const double measured = gMeasuredContrast(image);
            EXPECT_GE(measured, ::kit::kReadableContrast) << "look " << look << ": " << place.what;
            if (measured < ::kit::kReadableContrast && qEnvironmentVariableIsSet("CONTRAST_DUMP"))
                image.save(QDir::tempPath() +
                           QStringLiteral("/contrast-%1-%2.png")
                               .arg(look)
                               .arg(QString::fromStdString(place.what).replace(' ', '_').replace('/', '_')));
        }
    }

    /// A place whose every pixel Measure looks at (it leaves out a border).
    static QRect Around(const QRect& rect) { return rect.adjusted(-3, -2, 3, 2); }
    /// The places where a dialog is read: every text, and the edges of its
    /// check boxes, option buttons and edit fields measured against the
    /// dialog around them (a margin of the dialog's background on every side).
    std::vector<TTextPlace> DialogPlaces(QWidget& dialog, const std::string& name)
    {
        std::vector<TTextPlace> places;
        // Labels of controls that are off need not stand out.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && label->isEnabled() && !label->text().isEmpty())
                places.push_back({name + " label " + label->text().toStdString(), label, label->rect()});
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->isEnabled() && !button->text().isEmpty())
                places.push_back({name + " button " + button->text().toStdString(), button, button->rect()});
        for (QAbstractButton* box : dialog.findChildren<QAbstractButton*>()) {
            const bool check = qobject_cast<QCheckBox*>(box) != nullptr;
            if (!box->isVisible() || !box->isEnabled() || box->isChecked() ||
                (!check && qobject_cast<QRadioButton*>(box) == nullptr))
                continue;
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(
                check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, box);
            places.push_back(
                {name + (check ? " check box " : " option button ") + box->text().toStdString(), &dialog,
                 Around(QRect(box->mapTo(&dialog, indicator.topLeft()), indicator.size()).adjusted(-8, -6, 1, 6))});
        }
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            if (!field->isVisible() || !field->isEnabled() || field->hasFocus() ||
                qobject_cast<QComboBox*>(field->parentWidget()) != nullptr)
                continue;
            // A strip across the left edge: mostly the dialog, then the edge.
            const QRect edge(field->mapTo(&dialog, QPoint(0, 0)), QSize(1, field->height()));
            places.push_back({name + " field edge " + field->objectName().toStdString(), &dialog,
                              Around(edge.adjusted(-5, 4, 1, -4))});
            if (field->text().isEmpty() && !field->placeholderText().isEmpty())
                places.push_back(
                    {name + " placeholder " + field->placeholderText().toStdString(), field, field->rect()});
        }
        return places;
    }
    /// The float and close buttons of the docking panes, on their captions.
    std::vector<TTextPlace> PaneButtonPlaces()
    {
        std::vector<TTextPlace> places;
        for (QDockWidget* dock : m_frame->findChildren<QDockWidget*>())
            for (QAbstractButton* button : dock->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (button->isVisible() && button->objectName().startsWith(QLatin1String("qt_dockwidget_")))
                    places.push_back(
                        {"pane " + dock->windowTitle().toStdString() + " " + button->objectName().toStdString(), dock,
                         Around(button->geometry())});
        return places;
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    TMainFrame* m_frame = nullptr;
    QFont m_font;
};

TEST_F(LookContrastTest, EveryTextOfEveryLookReadsWellOnItsBackground)
{
    ::kit::TRibbonBar* bar = m_frame->GetRibbon()->GetBar();
    for (unsigned look = cLookFirst; look <= cLookLast; ++look) {
        m_frame->OnApplicationLook(look);
        for (int tab = 0; tab < bar->GetTabCount(); ++tab) {
            bar->SetCurrentTab(tab);
            QApplication::processEvents();
            std::vector<TTextPlace> places = Places();
            EXPECT_GT(places.size(), 20u);
            Measure(places, look);
        }

        // A dialog as it opens.
        TNewCellDlg dialog(m_frame->GetContext(), m_frame);
        dialog.show();
        QApplication::processEvents();
        std::vector<TTextPlace> texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.push_back({"dialog label " + label->text().toStdString(), label, label->rect()});
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->isEnabled() && !button->text().isEmpty())
                texts.push_back({"dialog button " + button->text().toStdString(), button, button->rect()});
        EXPECT_GE(texts.size(), 3u);
        Measure(texts, look);
        dialog.hide();

        // The backstage column: the tabs beside the shown one and the shown one.
        m_frame->GetBackstage()->Show(true);
        QApplication::processEvents();
        ::kit::TBackstageView* view = m_frame->GetBackstage()->GetView();
        std::vector<TTextPlace> column;
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->isEnabled() && !button->text().isEmpty())
                column.push_back({"backstage " + button->text().toStdString() + (button->isChecked() ? " (shown)" : ""),
                                  button, button->rect()});
        EXPECT_GE(column.size(), 5u);
        Measure(column, look);
        m_frame->GetBackstage()->Show(false);
    }
}

// What the first test did not look at: dialogs (every text, check box, option
// button, field edge and placeholder, and the conflict dialog's toned-down
// and red names) and the panes' float and close buttons.
// A pane too narrow for its toolbar folds the rest of its buttons behind a
// "»" button: it stands out on the toolbar in every look.
TEST_F(LookContrastTest, TheFoldedToolbarsButtonOfEveryLookReadsWell)
{
    QDockWidget* dock = m_frame->FindPane(cPaneProperties);
    ASSERT_NE(dock, nullptr);
    m_frame->resizeDocks({dock}, {90}, Qt::Horizontal);
    QApplication::processEvents();
    auto* bar = dock->findChild<QToolBar*>(QString::number(TPropertiesWnd::cToolBarId));
    ASSERT_NE(bar, nullptr);
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    for (unsigned look = cLookFirst; look <= cLookLast; ++look) {
        m_frame->OnApplicationLook(look);
        QApplication::processEvents();
        ASSERT_TRUE(more->isVisible()) << "the toolbar is not folded";
        Measure({{"the toolbar's \u00bb", bar, Around(more->geometry())}}, look);
    }
}

TEST_F(LookContrastTest, DialogsAndPaneButtonsOfEveryLookReadWell)
{
    const TObjectVector cells{qor::core::TCore::GetInstance().FindCell(CStringU("lib1"), CStringU("inv"))};
    for (unsigned look = cLookFirst; look <= cLookLast; ++look) {
        m_frame->OnApplicationLook(look);
        QApplication::processEvents();
        const std::vector<TTextPlace> buttons = PaneButtonPlaces();
        EXPECT_GE(buttons.size(), 3u);
        Measure(buttons, look);

        {
            TNewLibraryDlg dialog(m_frame->GetContext(), m_frame);
            dialog.show();
            QApplication::processEvents();
            Measure(DialogPlaces(dialog, "new library"), look);
        }
        {
            TDeleteCellsDlg dialog(m_frame->GetContext(), cells, m_frame);
            dialog.EnsureInitialized();
            dialog.show();
            QApplication::processEvents();
            const std::vector<TTextPlace> places = DialogPlaces(dialog, "delete");
            EXPECT_GE(std::count_if(places.begin(), places.end(),
                                    [](const TTextPlace& p) { return p.what.find("check box") != std::string::npos; }),
                      3);
            Measure(places, look);
        }
        {
            TMultiChoiceDlg dialog({{CStringU("lib1"), false}, {CStringU("lib2"), true}}, m_frame);
            dialog.show();
            QApplication::processEvents();
            dialog.List()->setFocus();
            const std::vector<TTextPlace> places = DialogPlaces(dialog, "choices");
            EXPECT_TRUE(std::any_of(places.begin(), places.end(), [](const TTextPlace& p) {
                return p.what.find("placeholder") != std::string::npos;
            }));
            Measure(places, look);
        }

        // The conflict dialog as it opens: names in conflict in red, the
        // library and the notes toned down.
        qor::cmd::TNameConflictStorage::GetInstance().ClearConflicts();
        {
            const qor::cmd::TNameConflictScope scope;
            ASSERT_EQ(Run("cell copy -cells {{lib1 inv}} -tolibrary lib2"), TCL_OK);
        }
        int measured = 0;
        TModalDialogAnswerer answer([&](QDialog& d) {
            auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
            dialog.show();
            QApplication::processEvents();
            TConflictReportView* report = dialog.Report();
            std::vector<TTextPlace> places;
            for (const TConflictRow& row : dialog.Rules().Rows())
                for (int column = 0; column < 6; ++column) {
                    const QModelIndex index = dialog.IndexOf(row.id, column);
                    if (index.data().toString().isEmpty() || report->selectionModel()->isSelected(index))
                        continue;
                    places.push_back({"conflict " + index.data().toString().toStdString(), report->viewport(),
                                      report->visualRect(index)});
                }
            measured = static_cast<int>(places.size());
            Measure(places, look);
            dialog.reject();
        });
        gResolveNameConflicts(m_frame->GetContext());
        EXPECT_GE(measured, 4) << "look " << look;
    }
}

} // namespace
} // namespace qor::gui::test
