/*
 * Builds the Available Libraries, Categories and Properties windows, puts each into the frame's
 * docking pane of the same name, and registers each in the frame's window registry. The category
 * and property windows get dialog implementations that this object owns. The three ordering
 * commands are bound to the libraries window's sort order. The object is a named direct child of
 * the frame, which is how Find locates it.
 */
#include "app/frame/PaneWindows.h"

#include "app/commands/CommandIds.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "dialogs/category/CategoryDialogs.h"
#include "dialogs/property/PropertyDialogs.h"
#include "panes/CommandTable.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/libraries/LibrariesWnd.h"
#include "panes/properties/PropertiesWnd.h"
#include "platform/core/TCore.h"

namespace qor::gui {

// Expects the three panes to exist already: the FindPane results are dereferenced without a check.
TPaneWindows::TPaneWindows(TMainFrame& frame) : QObject(&frame)
{
    // Find looks up exactly this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("TPaneWindows"));
    TDockingPane* libraries = frame.FindPane(cPaneLibraries);
    TDockingPane* categories = frame.FindPane(cPaneCategories);
    TDockingPane* properties = frame.FindPane(cPaneProperties);
    const TGuiContext& context = frame.GetContext();
    m_libraries = new TLibrariesWnd(libraries);
    m_categories = new TCategoriesWnd(context, categories, &frame.GetCommandTable());
    m_properties = new TPropertiesWnd(context, properties, &frame.GetCommandTable());
    libraries->setWidget(m_libraries);
    categories->setWidget(m_categories);
    properties->setWidget(m_properties);

    m_libraries->Register(frame.GetWindows());
    m_categories->Register(frame.GetWindows());
    m_properties->Register(frame.GetWindows());

    // The windows receive raw pointers to these dialogs, so the dialogs live exactly as long as
    // this object.
    m_categoryDialogs = std::make_unique<TCategoryDialogsImpl>(context);
    m_propertyDialogs = std::make_unique<TPropertyDialogsImpl>();
    m_categories->SetDialogs(m_categoryDialogs.get());
    m_properties->SetDialogs(m_propertyDialogs.get());

    // The ordering commands of the View tab.
    TCommandTable& table = frame.GetCommandTable();
    // Each ordering command maps to one sort order of the libraries list.
    const std::pair<unsigned, TLibraryOrder> orders[] = {{cmd::cOrderByFile, eLibraryOrderFile},
                                                         {cmd::cOrderAscending, eLibraryOrderAscending},
                                                         {cmd::cOrderDescending, eLibraryOrderDescending}};
    for (const auto& [id, order] : orders) {
        // Running a command sets its order. Its update enables it only while library definitions
        // are loaded, and checks the one whose order is current: after Ascending, only
        // cOrderAscending is checked.
        table.SetHandler(
            id, [this, order = order]() { m_libraries->SetSortOrder(order); },
            [this, model = &context.Model(), order = order]() {
                // The init-captures copy the structured bindings, which a lambda cannot capture
                // directly before C++20.
                return TCommandUpdate{model->IsLibDefsLoaded(), m_libraries->GetSortOrder() == order};
            });
    }
}

// The frame's registry and command table are gone by now (this is a child
// of the frame): nothing of them is touched here.
TPaneWindows::~TPaneWindows() = default;

TPaneWindows* TPaneWindows::Find(const TMainFrame& frame)
{
    // Only the frame's direct children are searched; this is null until the constructor has run.
    return frame.findChild<TPaneWindows*>(QStringLiteral("TPaneWindows"), Qt::FindDirectChildrenOnly);
}

} // namespace qor::gui
