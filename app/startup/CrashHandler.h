#pragma once
/// @file CrashHandler.h
/// @brief The program's last resort: a fatal signal (a crash, or an abort from
/// an unhandled C++ exception) writes a short crash note to standard error and
/// ends the process at once with exit code 255 (-1), without running any more
/// of the program's code.

namespace qor::gui {

/// @brief Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
/// SIGABRT. The handler runs on a stack of its own (of the calling thread,
/// the main thread), so a stack overflow writes its note too. Called once by main() once Qt is set up (so a start
/// without a usable screen keeps Qt's own message) and before the application object is made; calling it again changes
/// nothing.
void gInstallCrashHandler();

/// @brief The crash note for a signal, "Cellarium: crashed (NAME, signal N)"
/// with a line end; NAME is "unknown signal" for one it does not name. The
/// handler writes exactly this text.
/// @param buffer receives the note, cut to fit and always null-terminated
/// @return the length of the note in buffer
unsigned long gFormatCrashNote(int signal, char* buffer, unsigned long size);

} // namespace qor::gui
