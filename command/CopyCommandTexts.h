#pragma once
// Texts of the copy verbs of the library, cell and view commands, and the
// option pieces they share. Every value is quoted as one Tcl list element.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief The choices of a copy that are written as options. A list is
/// written only when the flag it belongs to is set and it is not empty;
/// each verb takes the fields named for it and ignores the others.
struct TCopyOptions {
    bool hierarchy = false;
    TNameList skipLibraries;   ///< -skiplibraries, with hierarchy
    TNameList viewsToCopy;     ///< -viewstocopy (cells), with hierarchy
    TNameList viewTypesToCopy; ///< -viewtypestocopy (cells), with hierarchy
    bool replaceInstances = false;
    TNameList inLibraries;      ///< -inlibraries, with replace-instances
    bool inCopiedCells = false; ///< -incopiedcells (cells), with replace-instances
    bool inCopiedViews = false; ///< -incopiedviews (views), with replace-instances
    bool overwrite = false;
    bool manage = false;
};

/// @brief In this order: -hierarchy and -skiplibraries {...} (hierarchy set;
/// the list when not empty), -replaceinstances and -inlibraries {...}
/// (replace-instances set; the list when not empty), -overwrite, -manage.
CStringU gBuildCopyOptions(const TCopyOptions& options);

/// @brief "-tolibrary L", the copy options, then -viewstocopy and
/// -viewtypestocopy (hierarchy set, list not empty), then -incopiedcells
/// (replace-instances and in-copied-cells both set).
CStringU gBuildCopyCellsArguments(const CStringU& toLibrary, const TCopyOptions& options);

/// @brief "-tocell {L C}", the copy options, then -incopiedviews
/// (replace-instances and in-copied-views both set).
CStringU gBuildCopyViewsArguments(const CStringU& toLibrary, const CStringU& toCell, const TCopyOptions& options);

/// @brief "library copy -library L -newname N -path P" and the copy options;
/// empty text for an object of no kind.
CStringU gBuildCopyLibraryCommand(const std::shared_ptr<qor::core::TBaseObject>& library, const CStringU& newName,
                                  const CStringU& path, const TCopyOptions& options);

/// @brief One "<kind> copy -<kinds> {...}" per kind, -suffix S when S is not
/// empty, then the cell-copy arguments.
std::vector<CStringU> gBuildCopyCellsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& suffix, const TCopyOptions& options);

/// @brief "<kind> copy -<kind> N", -newname M when M is not empty, then the
/// cell-copy arguments; empty text for an object of no kind.
CStringU gBuildCopyCellCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& newName, const TCopyOptions& options);

/// @brief "cell copy -cellmaps {...}" and the cell-copy arguments with
/// hierarchy, replace-instances and in-copied-cells taken as off (so only
/// -tolibrary, -overwrite and -manage follow); empty map: empty text.
CStringU gBuildCopyCellsWithMapsCommand(const TRenameMap& map, const CStringU& toLibrary, const TCopyOptions& options);

/// @brief One "<kind> copy -<kinds> {...}" per kind, -suffix S when S is not
/// empty, then the view-copy arguments.
std::vector<CStringU> gBuildCopyViewsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& toCell, const CStringU& suffix,
                                              const TCopyOptions& options);

/// @brief "<kind> copy -<kind> N", -newname M when M is not empty, then the
/// view-copy arguments; empty text for an object of no kind.
CStringU gBuildCopyViewCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& toCell, const CStringU& newName, const TCopyOptions& options);

/// @brief "view copy -cellviewmaps {...}" and the view-copy arguments with
/// hierarchy and replace-instances taken as off (so only -tocell,
/// -overwrite and -manage follow); empty map: empty text.
CStringU gBuildCopyViewsWithMapsCommand(const TCellViewMap& map, const CStringU& toLibrary, const CStringU& toCell,
                                        const TCopyOptions& options);

} // namespace qor::gui
