#pragma once
// Path helpers: normalise, combine, split and relativise paths held as
// CStringU values, expand environment references, and turn paths into the
// bytes of the file system and back. The rules of this platform are in
// PathPolicy.h. All functions work on copies and keep no state; none throws.

#include "foundation/CStringU.h"
#include "foundation/Utf8Position.h"

#include <string>
#include <string_view>

/// @brief Expands "${NAME}", "$NAME" (letters, digits, '_') and "%NAME%".
/// Unset variables and malformed references stay as they are. A value that is
/// an absolute path replaces everything from the start of the text through
/// the reference; any other value replaces the reference. Values are not
/// expanded again; a variable whose value refers back to itself does not
/// recurse.
std::u16string gExpandEnvironmentVariables(std::u16string_view text);

/// @brief Normalises a path: '\' becomes '/', "." pieces and empty pieces go,
/// ".." removes the piece before it (a rooted path ignores ".." at its root; a
/// relative path keeps its leading ".."), no trailing separator; then
/// environment references are expanded.
CStringU gNormalizePath(const CStringU& path);
/// @brief True when the normalised path begins with '/'.
bool gIsAbsolutePath(const CStringU& path);
/// @brief directory + '/' + relative, normalised; an absolute relative path
/// or an empty directory gives the normalised relative path.
CStringU gCombinePath(const CStringU& directory, const CStringU& relative);
/// @brief path relative to base ("../" per level of base after their common
/// folder); the path unchanged when base is empty, the path is relative, or
/// the two share no folder below the root.
CStringU gMakeRelativePath(const CStringU& base, const CStringU& path);

/// @brief Position of the last separator; the content length when none.
TUtf8Position gFindLastSeparator(const CStringU& path);
/// @brief Position of the first separator at or after pos; the content length when none.
TUtf8Position gFindNextSeparator(const CStringU& path, const TUtf8Position& pos);
/// @brief Position of the first character of set at or after pos; the content length when none.
TUtf8Position gFindNextOf(const CStringU& path, std::u16string_view set, const TUtf8Position& pos);
/// @brief The content before pos (rebuilt by kind).
CStringU gLeftAtPosition(const CStringU& path, const TUtf8Position& pos);
/// @brief The first count content bytes (rebuilt by kind).
CStringU gLeftBytes(const CStringU& path, std::int64_t count);
/// @brief The text after the last separator; the whole path when it has none.
CStringU gGetFileName(const CStringU& path);
/// @brief The text before the last separator; "/" for a name right below the
/// root ("/file"); empty when the path has no separator.
CStringU gGetDirectory(const CStringU& path);
/// @brief The text after the last '.', unless a separator follows it; else empty.
CStringU gGetExtension(const CStringU& path);
/// @brief A copy of path: on this platform no '/' is ever turned into '\'.
CStringU gToBackslashes(const CStringU& path);

/// @brief The path as the user sees it: CStringU of CStringU::GetNativePath.
CStringU gToNativePath(const CStringU& path);
/// @brief A name or path from the file system (standard UTF-8 bytes) as a CStringU.
/// Inverse of CStringU::GetNativePath.
CStringU gFromNativePath(std::string_view bytes);
