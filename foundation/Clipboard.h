#pragma once
/// @file Clipboard.h
/// @brief Putting text on the system clipboard.

#include "foundation/CStringU.h"

/// @brief Puts the text on the clipboard (as Unicode text; the platform offers
/// it in its plain-text forms too).
/// @return true when the clipboard holds the text afterwards; false when there
/// is no GUI application or the clipboard did not take it. Shows no message.
bool gCopyToClipboard(const CStringU& text);
