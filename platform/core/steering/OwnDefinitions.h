#pragma once
// The library definitions this program wrote for the user into definitions
// files (a library made, copied, added, or given a new path). They are kept
// in the user's own state folder, beside the journals, which nobody else may
// change, and that record is written whole. svn's committed text tells only
// what was committed: a merge or a patch brings lines that are neither
// committed nor the user's, so a line of a versioned definitions file is the
// user's only when it is one of these, unchanged since.

#include <set>
#include <string>

namespace qor::core::detail {

/// @brief Notes that this program wrote, for the user, a definition of the
/// path written @p pathText into the definitions file @p file (absolute),
/// when that file lies in a working copy (elsewhere no merge brings lines).
/// Nothing is noted (the line then counts as nobody's own) when the state
/// folder is not safe.
void NoteOwnDefinition(const std::string& file, const std::string& pathText);

/// @brief Forgets that definition: the program took the line away or wrote
/// another path in its place.
void ForgetOwnDefinition(const std::string& file, const std::string& pathText);

/// @brief Forgets every definition noted for @p file whose path, as
/// written, no line of @p file (as just read) writes: a line taken away by
/// svn or by hand that a merge or a patch brings back later is not the
/// user's. The record is written only when it loses a definition.
void KeepOwnDefinitionsStanding(const std::string& file, const std::set<std::string>& pathTexts);

/// @brief Whether the definition of the path written @p pathText in @p file
/// is one this program wrote for the user. The record is read once until
/// gForgetOwnDefinitionsRead.
bool IsOwnDefinition(const std::string& file, const std::string& pathText);

/// @brief Reads the record afresh at the next question (at an open).
void gForgetOwnDefinitionsRead();

} // namespace qor::core::detail
