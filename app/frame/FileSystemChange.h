#pragma once
/// @file FileSystemChange.h
/// @brief What happened to an entry of the watched folder: the watcher
/// reports it and the frame reacts to a modified library definition file.

namespace qor::gui {

/// @brief Change kinds of a notice.
enum EFileSystemChange : int {
    eFileAdded = 0,    ///< created, or moved in
    eFileRemoved = 1,  ///< deleted, or moved away
    eFileModified = 2, ///< written, attributes changed, or replaced by a rename onto its name
};

} // namespace qor::gui
