#pragma once
/// @file ServiceTargets.h
/// @brief What the command message listener asks of the directory watcher
/// and of version control. They are registered in the frame's window registry
/// (command/WindowRegistry.h); until then the listener's calls do nothing.

#include "foundation/CStringU.h"
#include "panes/GuiMessages.h"
#include "platform/vcsobj/ToolVcsObjects.h"

namespace qor::gui {

/// @brief The watcher of the folder of the open library definition file.
class TDirectoryWatcherTarget {
public:
    virtual ~TDirectoryWatcherTarget() = default;
    /// @brief Watches the folder of this library definition file from now on
    /// (starts the watcher on the first call; a folder and file already watched,
    /// compared exactly, are left alone). The frame receives the changes of the
    /// file, not of the other entries of its folder (TMainFrame::OnFileSystemChange). A watcher that cannot start
    /// leaves the open without one; the next successful open tries again.
    virtual void WatchFolderOf(const CStringU& libDefsPath) = 0;
};

/// @brief The version-control package.
class TVersionControlTarget {
public:
    virtual ~TVersionControlTarget() = default;
    /// @brief Name of the version control that manages path ("" when none).
    virtual CStringU GetVcsName(const CStringU& path) const = 0;
    virtual void SetPrimaryVersionControl(const CStringU& name) = 0;
    virtual void SetWorkAreaRoot(const CStringU& directory) = 0;
    /// @brief The version-control objects of the selected objects.
    virtual qvcs::TToolSpecificVcsObjects ToVcsObjects(const TObjectList& objects) const = 0;
};

} // namespace qor::gui
