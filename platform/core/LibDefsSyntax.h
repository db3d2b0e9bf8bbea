#pragma once
// The line syntax of library definitions files. Internal to the model.

#include "platform/core/FileIo.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/steering/SteeredWays.h"

#include <string>
#include <sys/stat.h>

namespace qor::core::detail {

/// @brief Parses one line into its statement and fields (line.text must be
/// set). @return an empty text, or the reason the line is malformed (the
/// statement is then Unknown, and the line is kept as written).
std::string ParseLibDefsLine(TLibDefsLine& line);

/// @brief The trailing comment of a statement line with the blanks before
/// it ("  # note"), or an empty text.
std::string TrailingComment(const std::string& text);

/// @brief Replaces $VAR and ${VAR} by environment values.
/// @return false with the reason when a variable is not set or "${" is not closed.
bool ExpandVariables(const std::string& text, std::string& out, std::string& error);

/// @brief Why a path cannot stand in a line of the file (empty, or holding a
/// quote or a line break); an empty text when it can.
std::string PathTextProblem(const std::string& path);

/// @brief The text of a statement line with its fields, a field quoted
/// only when it is empty, holds a blank or tab, or would start a comment.
std::string FormatLibDefsLine(TLibDefsStatement statement, const std::string& first,
                              const std::string& second = std::string(), const std::string& third = std::string());

/// @brief The largest library definitions file the model reads: far above
/// any real design, far below what would exhaust memory.
inline constexpr long long kMaxLibDefsFileSize = 64LL * 1024 * 1024;

/// @brief The most lines the model reads from one definitions file: each
/// line is kept as an object of its own, so a file of blank lines within the
/// size bound would still take gigabytes.
inline constexpr long long kMaxLibDefsLines = 1000000;

/// @brief Opens a library definitions file for reading as ReadRegularFile
/// does, through a symbolic link at its name only where WriteTarget writes
/// through it (a link someone else could have put there is refused, nothing
/// is read through it), and only where everyone who steers its way, and
/// @p steerers (of the files that name it), may read it.
/// @return the descriptor, or -1 with the reason in error.
int OpenLibDefsFile(const std::string& path, struct stat& st, std::string& error,
                    const std::vector<TSteerer>* steerers = nullptr);

/// @brief The whole text of a library definitions file, opened by
/// OpenLibDefsFile (to compare with what was read).
bool ReadLibDefsText(const std::string& path, std::string& content, std::string& error);

/// @brief Reads a library definitions file (a regular file, never blocking
/// on a pipe or device) in pieces, refusing it as soon as it proves to be no
/// such file: larger than kMaxLibDefsFileSize, of more than kMaxLibDefsLines
/// lines, or holding a NUL byte (binary data, or UTF-16 text, which
/// definitions files never are).
/// @return false with the reason in error (as ReadRegularFile gives it).
bool ReadLibDefsFile(const std::string& path, std::string& content, std::string& error, TFileId* id = nullptr,
                     const std::vector<TSteerer>* steerers = nullptr);

} // namespace qor::core::detail
