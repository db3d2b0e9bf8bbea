#pragma once
/// @file VcsFrameCommands.h
/// @brief The Version Control tab's commands: manage, unmanage, repository
/// lock and unlock, commit, discard, update and refresh (of the selection and
/// of everything), new working copy, history, export and revert. Each ends
/// in command texts on the command road.

namespace qor::gui {

struct TCommandSite;

/// @brief Attaches the handlers and update rules to the window's command
/// table.
void gAttachVcsCommands(const TCommandSite& site);

} // namespace qor::gui
