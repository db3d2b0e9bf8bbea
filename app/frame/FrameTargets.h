#pragma once
/// @file FrameTargets.h
/// @brief Where the window parts built after the main frame attach
/// themselves: the frame holds one TFrameTargets (TMainFrame::GetTargets) and
/// the command message listener reaches every part through it.
///
/// A part sets its pointer when its window exists and clears it before it
/// goes (the panes are set by TPaneWindows, which lives as long as the
/// frame), for example in the tabs view:
///   frame.GetTargets().tabsView = this;      // after creation
///   frame.GetTargets().tabsView = nullptr;   // in the destructor
/// Pointers are not owned. A null pointer means the part is not there: its
/// calls are skipped.

#include "app/backstage/EditPageTarget.h"
#include "app/commands/ServiceTargets.h"
#include "app/frame/ViewTargets.h"
#include "panes/PaneTargets.h"

namespace qor::gui {

struct TFrameTargets {
    TTabsViewTarget* tabsView = nullptr;
    TLibrariesPaneTarget* librariesPane = nullptr;
    TCategoriesPaneTarget* categoriesPane = nullptr;
    TPropertiesPaneTarget* propertiesPane = nullptr;
    TEditPageTarget* editPage = nullptr;
    TDirectoryWatcherTarget* watcher = nullptr;
    TVersionControlTarget* versionControl = nullptr;
};

} // namespace qor::gui
