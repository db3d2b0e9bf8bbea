#pragma once
// One seam in the model's file operations that a test can make fail: the
// Nth operation from now (a write, rename, removal, folder creation or copy)
// fails with a chosen error, so the failures that no permission bit can
// cause (a full disk, an input/output error half-way) can be tested.

#include <functional>
#include <string>

namespace qor::core::faults {

/// @brief The error value that makes the seam end the process at once
/// (SIGKILL), as a crash or a power cut would, instead of failing.
inline constexpr int kKillProcess = -9;
/// @brief Makes the @p n-th file operation of the model from now (1: the
/// next one) fail with @p error (an errno value); 0 turns the seam off.
void gFailFileOperationAt(int n, int error);
/// @brief File operations counted since the last gFailFileOperationAt.
int gFileOperationCount();
/// @brief Makes the @p n-th step from now (1: the next) that undoes part of a
/// failed change fail with @p error, as a name taken meanwhile or a folder
/// made read-only would; 0 turns the seam off.
void gFailUndoStepAt(int n, int error);
/// @brief Makes every listing of the folder @p path fail with @p error once
/// it has read @p reads batches of entries (0: before the first, as a folder
/// that cannot be read), as a disk or a server failing half-way would; an
/// empty path turns the seam off.
void gFailListingOf(const std::string& path, int reads, int error);
/// @brief Makes every read of the POSIX ACL of the file or folder @p path
/// (absolute, links resolved) fail with @p error, as a server that keeps
/// ACLs the system's ACL library cannot read would; an empty path turns the
/// seam off.
void gFailAclReadOf(const std::string& path, int error);
/// @brief Runs @p action at the @p n-th point from now (1: the next) where the
/// seam could end the process (a step of a recovery, a marker, a clean-up),
/// instead of ending it, so that a test can have another program act at that
/// very moment; 0 turns it off.
void gRunAtKillPoint(int n, std::function<void()> action);

} // namespace qor::core::faults

namespace qor::core::detail {

/// @brief Counts one file operation; true (with errno set) when the seam
/// makes this one fail.
bool FaultHere();
/// @brief A point where the seam may end the process (a step of a recovery,
/// a marker, a clean-up) but never makes a step fail.
void KillPointHere();
/// @brief Counts one undo step; true (with errno set) when the seam makes it fail.
bool UndoFaultHere();
/// @brief Whether the listing of @p path, after @p reads batches, fails
/// here (with errno set). Safe on any thread.
bool ListingFaultHere(const std::string& path, int reads);
/// @brief Whether the read of the ACL of @p path fails here (with errno set).
bool AclReadFaultHere(const std::string& path);

} // namespace qor::core::detail
