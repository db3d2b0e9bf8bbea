#pragma once
// Files the user asks a command to write (pane dumps, list files of the
// replace-instances dialog). Such a file is an output beside the design,
// never part of it: it never replaces a definitions file of the open design
// (included ones too) nor lands inside a library folder, and it follows the
// rules of foundation/OutputFile.h (never a pipe, a device, a file of
// somebody else or a planted link; written whole, permission bits kept).

#include "foundation/CStringU.h"

#include <string>

namespace qor::cmd {

/// @brief Why the file at @p realPath (a path whose folder has no symbolic
/// links) belongs to the open design; empty when it does not.
CStringU gDesignFileProblem(const std::string& realPath);

/// @brief Writes @p bytes to the file the user named; a relative path is
/// taken by the rule of every command (gDesignPath).
/// @throws TModelError naming the file and the reason; nothing is written then.
void gWriteRequestedFile(const CStringU& path, const std::string& bytes);

} // namespace qor::cmd
