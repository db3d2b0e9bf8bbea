#pragma once
// The safe read of every kind of design file: never through a link another
// user could have planted, never blocking on a pipe, bounded; and the read
// before a rewrite, which also refuses a file an update left in conflict.

#include <string>
#include <string_view>

namespace qor::core::files {

/// @brief A kind of design file as its reads need it.
struct TFileKind {
    const char* what;  ///< in messages: "property file"
    long long maxSize; ///< a file past it is refused, never read into memory
};

/// @brief Reads a design file whole: a symbolic link is followed only where
/// it is trusted (the user's own, or the folder owner's in a folder nobody
/// else may write), only a regular file is read, never blocking, and never
/// more than the kind's bound.
/// @return false with the reason in @p problem ("is larger than 16 MiB, …",
/// "is a symbolic link, …"); @p missing tells that nothing of that name exists.
bool ReadText(const TFileKind& kind, const std::string& path, std::string& text, std::string& problem,
              bool* missing = nullptr);

/// @brief The first line (from 1) of @p text that is a conflict marker an
/// unresolved update left; 0 when there is none.
long long ConflictLine(std::string_view text);

/// @brief "'<path>' holds the conflict markers of an unresolved update (line
/// N)": what a command says of a file in conflict.
std::string ConflictText(const std::string& path, long long line);

/// @brief ConflictText followed by what a refused change says.
std::string ConflictRefusal(const std::string& path, long long line);

/// @brief Reads a design file that a change is about to rewrite. The change
/// is refused (qor::core::TModelError, "nothing was changed") when the file
/// cannot be read as ReadText reads it or holds conflict markers: a change
/// made from both sides of a conflict would send the markers to every
/// colleague. A missing file reads as empty with @p missing set.
std::string ReadForChange(const TFileKind& kind, const std::string& path, bool* missing = nullptr);

/// @brief The bound of @p kind in words ("16 MiB").
std::string BoundText(const TFileKind& kind);

/// @brief @p text, the new content of the file @p path of @p kind, when it
/// stays within the kind's bound: a file written past it could never be
/// read back. Failure: qor::core::TModelError ("property file '<path>'
/// would grow past 16 MiB; nothing was changed").
std::string Bounded(const TFileKind& kind, const std::string& path, std::string text);

/// @brief The file a rewrite of @p path changes: @p path itself, or the file
/// a trusted link there names (see ReadText).
std::string WritePath(const std::string& path);

} // namespace qor::core::files
