#pragma once
// File-system helpers: existence tests, directory creation, the temporary
// and executable folders, and error texts. Paths are CStringU values handed
// to the file system by CStringU::GetNativePath. None of these throws; errors
// come back as a bool and a text.

#include "foundation/CStringU.h"

#include <string>

/// @brief The system temporary folder with a trailing '/' ($TMPDIR, else /tmp);
/// empty when it cannot be determined.
CStringU gGetTempPath();
/// @brief The folder of the running executable (from /proc/self/exe); empty on failure.
CStringU gGetModuleDirectory();
/// @brief The system's text for an errno value (strerror).
CStringU gGetErrorText(int errorCode);
/// @brief The same text as a message continues it, in the program's own case
/// ("...: no space left on device").
std::string gGetErrorReason(int errorCode);
/// @brief message, then "\n" when both parts are non-empty, then the text of
/// the current errno; the errno value is stored through code when given.
CStringU gGetLastErrorText(const CStringU& message, int* code = nullptr);
/// @brief True when path names an existing directory (symbolic links followed).
bool gDirectoryExists(const CStringU& path);
/// @brief True when path names an existing entry that is neither a directory
/// nor a device.
bool gFileExists(const CStringU& path);
/// @brief Creates path and every missing folder above it.
/// Results: true when the whole path exists afterwards (already existing, of
/// any kind, counts). Side effects: folders created before a failure stay; the
/// first failure is described, as one line, in *errorText when given.
bool gCreateDirectories(const CStringU& path, CStringU* errorText = nullptr);
