#pragma once
// Texts of the copy verbs of the library, cell and view commands, and the
// option pieces they share. Every value is quoted as one Tcl list element.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief In this order: -hierarchy and -skiplibraries {...} (hierarchy set;
/// the list when not empty), -replaceinstances and -inlibraries {...}
/// (replace-instances set; the list when not empty), -overwrite, -manage.
CStringU gBuildCopyOptions(const TNameList& skipLibraries, bool hierarchy, bool replaceInstances,
                           const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief "-tolibrary L", the copy options, then -viewstocopy and
/// -viewtypestocopy (hierarchy set, list not empty), then -incopiedcells
/// (replace-instances and in-copied-cells both set).
CStringU gBuildCopyCellsArguments(const CStringU& toLibrary, const TNameList& views, const TNameList& viewTypes,
                                  const TNameList& skipLibraries, bool hierarchy, bool replaceInstances,
                                  const TNameList& inLibraries, bool inCopiedCells, bool overwrite, bool manage);

/// @brief "-tocell {L C}", the copy options, then -incopiedviews
/// (replace-instances and in-copied-views both set).
CStringU gBuildCopyViewsArguments(const CStringU& toLibrary, const CStringU& toCell, const TNameList& skipLibraries,
                                  bool hierarchy, bool replaceInstances, const TNameList& inLibraries,
                                  bool inCopiedViews, bool overwrite, bool manage);

/// @brief "library copy -library L -newname N -path P" and the copy options;
/// empty text for an object of no kind.
CStringU gBuildCopyLibraryCommand(const std::shared_ptr<qor::core::TBaseObject>& library, const CStringU& newName,
                                  const CStringU& path, bool hierarchy, const TNameList& skipLibraries,
                                  bool replaceInstances, const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief One "<kind> copy -<kinds> {...}" per kind, -suffix S when S is not
/// empty, then the cell-copy arguments.
std::vector<CStringU> gBuildCopyCellsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& suffix, bool hierarchy, const TNameList& skipLibraries,
                                              const TNameList& views, const TNameList& viewTypes, bool replaceInstances,
                                              bool inCopiedCells, const TNameList& inLibraries, bool overwrite,
                                              bool manage);

/// @brief "<kind> copy -<kind> N", -newname M when M is not empty, then the
/// cell-copy arguments; empty text for an object of no kind.
CStringU gBuildCopyCellCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& newName, bool hierarchy, const TNameList& skipLibraries,
                               const TNameList& views, const TNameList& viewTypes, bool replaceInstances,
                               bool inCopiedCells, const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief "cell copy -cellmaps {...}" and the cell-copy arguments with
/// hierarchy, replace-instances and in-copied-cells taken as off (so only
/// -tolibrary, -overwrite and -manage follow); empty map: empty text.
CStringU gBuildCopyCellsWithMapsCommand(const TRenameMap& map, const CStringU& toLibrary, bool hierarchy,
                                        const TNameList& skipLibraries, const TNameList& views,
                                        const TNameList& viewTypes, bool replaceInstances, bool inCopiedCells,
                                        const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief One "<kind> copy -<kinds> {...}" per kind, -suffix S when S is not
/// empty, then the view-copy arguments.
std::vector<CStringU> gBuildCopyViewsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& toCell, const CStringU& suffix, bool hierarchy,
                                              const TNameList& skipLibraries, bool replaceInstances, bool inCopiedViews,
                                              const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief "<kind> copy -<kind> N", -newname M when M is not empty, then the
/// view-copy arguments; empty text for an object of no kind.
CStringU gBuildCopyViewCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& toCell, const CStringU& newName, bool hierarchy,
                               const TNameList& skipLibraries, bool replaceInstances, bool inCopiedViews,
                               const TNameList& inLibraries, bool overwrite, bool manage);

/// @brief "view copy -cellviewmaps {...}" and the view-copy arguments with
/// hierarchy and replace-instances taken as off (so only -tocell,
/// -overwrite and -manage follow); empty map: empty text.
CStringU gBuildCopyViewsWithMapsCommand(const TCellViewMap& map, const CStringU& toLibrary, const CStringU& toCell,
                                        bool hierarchy, const TNameList& skipLibraries, bool replaceInstances,
                                        bool inCopiedViews, const TNameList& inLibraries, bool overwrite, bool manage);

} // namespace qor::gui
