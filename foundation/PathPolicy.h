#pragma once
// The path rules of this platform, said once.
//
// Paths are native Unix paths:
//  - '/' alone separates names; '\' is an ordinary character of a name (a file
//    may be called "a\b" on disk), and nothing ever turns '/' into '\'.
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

/// @brief True for the character that separates names in a path ('/').
inline constexpr bool gIsPathSeparator(char16_t c) { return c == u'/'; }
