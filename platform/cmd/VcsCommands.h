#pragma once
// The version-control verbs of the libdefs, library, cell, view and dmfile
// commands, and the workingcopy command.
//
//   <noun> manage|commit  <objects> [-description TEXT] [-keeplock]
//   <noun> unmanage|update|discard|refresh|repolock|repounlock <objects>
//   libdefs|view|dmfile history <object>
//   libdefs|view|dmfile revert <object> -version V [-force]
//   libdefs|view|dmfile export <object> -version V [-name NEW] [-overwrite]
//   libdefs reserve|unreserve
//   workingcopy new -path P -vcstype svn -url U [-username N]
//   workingcopy new -path P -vcstype sos -server S -project J   (not available)
//   workingcopy delete -path P [-force]
//   workingcopy update|refresh [-path P]
//
// Objects: libdefs takes none (the open file); library -libraries {L ...};
// cell -cells {{L C} ...}; view -views {{L C V} ...} (one -view {L C V} for
// history, revert, export); dmfile -libfiles/-cellfiles/-viewfiles (one
// -libfile/-cellfile/-viewfile for history, revert, export).
// A change on disk (update, discard, revert, export) is read back into the
// model; a refresh writes the version-control columns of the objects.

#include "foundation/CStringU.h"

#include <memory>
#include <set>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers the verbs of each noun with that noun's other verbs:
/// call each after the noun's own registration.
void gRegisterLibDefsVcsCommands(TCommandRegistry& registry);
void gRegisterLibraryVcsCommands(TCommandRegistry& registry);
void gRegisterCellVcsCommands(TCommandRegistry& registry);
void gRegisterViewVcsCommands(TCommandRegistry& registry);
void gRegisterWorkingCopyCommands(TCommandRegistry& registry);
void gRegisterDmFileVcsCommands(TCommandRegistry& registry);

/// @brief For a creating verb given -manage: the new object's path (or the
/// folder it goes into) must lie in a working copy, checked before anything
/// is created.
/// @throws qor::core::TModelError otherwise.
void gRequireManageable(bool manage, const CStringU& folder);
/// @brief After a creating verb given -manage made its objects: puts them
/// under version control. Those at copiedPaths are copies svn made of a
/// managed source (gRecordVcsMoves): they are committed, keeping the
/// source's history, without the objects at leftOut (conflicted at the
/// source), which the notes name. @return false with the reason in error
/// (the objects stay, unmanaged).
bool gManageCreated(bool manage, const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects, CStringU& error,
                    const std::set<CStringU>& copiedPaths = {}, const std::vector<CStringU>& leftOut = {});
/// @brief What the version-control steps of the running command want the
/// user to know ("committed rN", what was left out), "; "-joined; emptied
/// by the call.
CStringU gTakeVcsNotes();
/// @brief After an open of a design whose definitions file lies in a
/// working copy: the version-control columns show what the working copy
/// knows at once (one local svn status per working copy, no server); a
/// refresh adds what only the repository knows. Quiet: the open stands
/// whatever svn says.
void gShowWorkingCopyStateOfOpenDesign();

} // namespace qor::cmd
