// The filter popup of a table column driven by the keyboard: it opens in its
// search field, Tab walks it in reading order, Enter is OK and Escape Cancel.
#include "foundation/TriStateTreeControl.h"
#include "panes/ColumnFilterPopup.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qor::gui::TColumnFilter;
using qor::gui::TColumnFilterDialog;

std::string gName(const QWidget* widget) { return widget ? widget->objectName().toStdString() : "(none)"; }

TEST(FilterPopupKeysTest, OpensInTheSearchFieldEnterIsOkAndEscapeIsCancel)
{
    struct TCase {
        const char* name;
        Qt::Key key;
        bool applied;
    } cases[] = {{"Enter", Qt::Key_Return, true}, {"Escape", Qt::Key_Escape, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TColumnFilterDialog popup;
        std::optional<TColumnFilter> applied;
        popup.SetApplyHandler([&](int, const TColumnFilter& filter) { applied = filter; });
        popup.Load(3, TColumnFilter(), {{CStringU("layout"), true}, {CStringU("schematic"), true}});
        popup.show();
        popup.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
        ASSERT_EQ(QApplication::focusWidget(), popup.GetSearch());

        // Tab in reading order: toggles, the list, then OK and Cancel (Clear
        // Filter is off while the column has no filter).
        std::vector<std::string> walked;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(gName(QApplication::focusWidget()));
        }
        std::vector<std::string> expected;
        for (int id : {TColumnFilterDialog::cCaseId, TColumnFilterDialog::cWholeId, TColumnFilterDialog::cRegExId,
                       TColumnFilterDialog::cValuesId, TColumnFilterDialog::cOkId, TColumnFilterDialog::cCancelId,
                       TColumnFilterDialog::cSearchId})
            expected.push_back(std::to_string(id));
        EXPECT_EQ(walked, expected);

        QTest::keyClicks(popup.GetSearch(), QStringLiteral("sch"));
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_FALSE(popup.isVisible());
        ASSERT_EQ(applied.has_value(), c.applied);
        if (applied) {
            EXPECT_EQ(applied->pattern, CStringU("sch"));
            EXPECT_EQ(applied->excluded, (std::set<CStringU>{CStringU("layout")})) << "only schematic was listed";
        }
    }
}

} // namespace
