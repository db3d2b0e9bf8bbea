#pragma once
// Texts of the version-control verbs of the libdefs, library, cell, view and
// dmfile commands, and the two fixed working-copy texts. Objects of several
// kinds give one text per kind (see gBuildCommandsForObjects); an empty
// object list gives no text. Objects are named by their version-control
// names (a category file like any other file).

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief "<kind> commit -<kinds> {...} -description M", then -keeplock.
std::vector<CStringU> gBuildCommitCommands(const TObjectList& objects, const CStringU& message, bool keepLock);
/// @brief "<kind> manage -<kinds> {...} -description M", then -keeplock.
std::vector<CStringU> gBuildManageCommands(const TObjectList& objects, const CStringU& message, bool keepLock);
std::vector<CStringU> gBuildUnmanageCommands(const TObjectList& objects);
std::vector<CStringU> gBuildRepoLockCommands(const TObjectList& objects);
std::vector<CStringU> gBuildRepoUnlockCommands(const TObjectList& objects);
std::vector<CStringU> gBuildUpdateCommands(const TObjectList& objects);
std::vector<CStringU> gBuildDiscardCommands(const TObjectList& objects);
std::vector<CStringU> gBuildOpenCommands(const TObjectList& objects);
std::vector<CStringU> gBuildRefreshCommands(const TObjectList& objects);

/// @brief "workingcopy update".
CStringU gBuildWorkingCopyUpdateCommand();
/// @brief "workingcopy refresh".
CStringU gBuildWorkingCopyRefreshCommand();
/// @brief "workingcopy new -path P -vcstype svn -url U -username N".
CStringU gBuildWorkingCopyNewSvnCommand(const CStringU& path, const CStringU& url, const CStringU& userName);
/// @brief "workingcopy new -path P -vcstype sos -server S -project J".
CStringU gBuildWorkingCopyNewSosCommand(const CStringU& path, const CStringU& server, const CStringU& project);

/// @brief "<kind> history -<kind> N"; empty text for an object of no kind.
CStringU gBuildHistoryCommand(const std::shared_ptr<qor::core::TBaseObject>& object);
/// @brief "<kind> export -<kind> N -version V", then -name M when M is not
/// empty, then -overwrite; empty text for an object of no kind.
CStringU gBuildExportCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                             const CStringU& newName, bool overwrite);
/// @brief "<kind> revert -<kind> N -version V", then -force; empty text for
/// an object of no kind.
CStringU gBuildRevertCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                             bool force);

} // namespace qor::gui
