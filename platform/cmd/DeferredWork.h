#pragma once
/// @file DeferredWork.h
/// @brief Work put off until the running library command returns.
///
/// A command that creates or deletes thousands of objects sends a change
/// message per object. A view that refilled itself on each would be slow, so
/// it marks itself stale and defers its refresh here, keyed by itself: however
/// often it defers during one command, the refresh runs once.
///
/// The pending work runs (gRunDeferredWork):
///  - before each library or window command runs and when it returns (the
///    command dispatcher calls it, so every command of a sourced script is
///    followed by its refreshes and every read sees them);
///  - when the engine's evaluation of a command text ends;
///  - before anything reads what the window shows (the `window` commands
///    call it first), so every read sees the state after the last command.
/// Everything happens on the UI thread.

#include <functional>

namespace qor::cmd {

/// @brief Defers work until the running command returns. A second call with
/// the same owner before the work ran replaces the earlier work and keeps its
/// place in the order. Without a running command the work still waits for the
/// next gRunDeferredWork.
void gDeferUntilCommandEnd(const void* owner, std::function<void()> work);
/// @brief Drops the pending work of owner (an owner going away calls this).
void gCancelDeferredWork(const void* owner);
/// @brief Whether owner has work pending.
bool gHasDeferredWork(const void* owner);
/// @brief Runs every pending work, first deferred first; work deferred while
/// running also runs before this returns. An exception of one work is
/// swallowed so the others still run. A call made while the work runs
/// returns at once.
void gRunDeferredWork();

} // namespace qor::cmd
