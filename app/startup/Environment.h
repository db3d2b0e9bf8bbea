#pragma once
/// @file Environment.h
/// @brief Puts the installation's folders into the process environment once,
/// at start-up, before Tcl and the design libraries are initialised; child
/// processes inherit the result.
///
/// Each list gets, in this order: the user's override (the *_ZANTREL variable,
/// when set and not empty), the installation folders below the executable's
/// folder D, then the earlier value. Lists are ':'-separated; TCLLIBPATH is a
/// Tcl list (blank-separated, the installation folder quoted as one element).
///   OA_BIT          "64" when unset or empty
///   OA_PLUGIN_PATH  D/oa/holvane/data/plugins:D/oa/data/plugins[:old]
///   PYTHONPATH      [override:]D/pycells/...:D/Quillform/python[:old]
///   PATH            [override:]D/oa/bin/x64/opt:D/pycells/...:D/Quillform/bin[:old]
///   TCLLIBPATH      [override ]{D/oa/bin/x64/opt}[ old]
/// When D is not known, no installation folder is added at all: relative
/// folders in PATH would run programs from whatever the current folder is.

#include <string>

namespace qor::gui {

/// @brief Sets up the environment for the running executable's folder.
/// Side effects: writes the variables above; folders are not checked for existence.
void gSetUpEnvironment();

/// @brief The same with an explicit installation folder (native path, no
/// trailing '/'; empty when unknown).
void gSetUpEnvironmentFor(const std::string& installDir);

/// @brief Folder of the running executable (native path), empty when unknown.
std::string gExecutableDirectory();

} // namespace qor::gui
