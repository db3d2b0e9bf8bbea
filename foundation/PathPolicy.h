#pragma once
// The path rules of this platform, said once.
//
// Paths are native Unix paths:
//  - '/' separates names; a '\' written by a user is read as a separator too
//    and becomes '/' when a path is normalised; nothing ever turns '/' into '\'.
//  - ':' is an ordinary character of a name; there are no drive ("X:") or
//    share ("//server/share") roots: the only root is a leading '/'.
//  - Paths compare exactly (case-sensitively) after normalisation.
//  - Lists of paths (PATH and the like) are joined with ':'.
//  - The bytes handed to the file system are standard UTF-8
//    (CStringU::GetNativePath); names read from it come back through
//    gFromNativePath.

/// @brief The separator written into paths.
inline constexpr char16_t kPathSeparator = u'/';
/// @brief The separator of path lists such as PATH.
inline constexpr char16_t kPathListSeparator = u':';

/// @brief True for the characters that separate names in a path ('/', '\').
inline constexpr bool gIsPathSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}
