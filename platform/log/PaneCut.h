#pragma once
/// @file PaneCut.h
/// @brief What the log pane shows of one message. A message of megabytes (a
/// dump of every view, a file read as text) is unreadable in a pane, and the
/// pane's layout of it costs more than the command that wrote it; the log, the
/// transcript on standard error and a command's output file keep it whole.

#include "foundation/CStringU.h"

namespace qlog {

/// @brief The message as the pane shows it: whole when it has at most limit
/// characters. Otherwise its whole lines within the first limit characters
/// (the first limit characters when its first line is longer), then a line
/// that says how many lines and characters the message has and how to get it
/// whole, so a cut never looks like the end of a message or splits a field.
CStringU gCutForPane(const CStringU& text, int limit);

} // namespace qlog
