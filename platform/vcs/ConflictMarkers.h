#pragma once
// The marker lines svn writes into a file it leaves in text conflict, found
// in any file, text or binary. One set of them is a conflict: a line opening
// it ("<<<<<<< .mine", "<<<<<<< .working"), later a separating line
// ("=======" alone, or "||||||| .r2" before the common ancestor), later a
// line closing it (">>>>>>> .r3", ">>>>>>> .merge-right.r4"). A single
// marker-like line, such as "=======" underlining a heading, is none.

#include <QString>

#include <string_view>

namespace qvcs::svn {

/// @brief The line (from 1) that opens the first full set of svn's conflict
/// markers in @p content; 0 when it holds none.
long long gSvnConflictLine(std::string_view content);

/// @brief gSvnConflictLine of a file's content, read once; 0 when it holds
/// none or is no regular file that can be read.
long long gSvnConflictLineOf(const QString& path);

/// @brief How the refusals say what counts as svn's markers.
QString gSvnMarkersDescription();

} // namespace qvcs::svn
