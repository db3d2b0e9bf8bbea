#pragma once
// The "libdefs" command: the library definitions file of the design.
//
//   libdefs new -path FOLDER -name FILE      writes a new file (not opened)
//   libdefs open -path FILE                  opens a file, replacing the open one
//   libdefs add -namealias NAME -path FOLDER defines a library
//   libdefs remove -namealias NAME | -path FILE   removes a library definition
//                                            or an included file (by its path)
//   libdefs include -path FILE               includes another definitions file
//   libdefs swap -itempair {FIRST SECOND}    exchanges two members (library
//                                            names or included files' paths)
//   libdefs report                           the members of the open file
//
// Relative paths are taken from the current folder. Changing verbs return an
// empty result; "report" returns a Tcl list with one element per member in
// file order: {library NAME PATH} or {include FILENAME PATH}.

#include "platform/core/TCore.h"

namespace qor::cmd {

class TCommandRegistry;

/// @brief Opens a library definitions file as "libdefs open" does: between
/// TBeginOpenLibDefsMsg and TEndOpenLibDefsMsg, the problems of single lines
/// logged. @return the model's report; not opened: the open design stays.
qor::core::TOpenReport gOpenLibDefsAnnounced(const CStringU& path);
/// @brief The same for a file read already (it is not read again).
qor::core::TOpenReport gOpenLibDefsAnnounced(const CStringU& path, qor::core::TLibDefsFileRead file);

/// @brief Registers the libdefs verbs in the order of the command list:
/// new, open, add, remove, include, swap, report.
void gRegisterLibDefsCommands(TCommandRegistry& registry);

} // namespace qor::cmd
