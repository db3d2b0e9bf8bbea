#pragma once
// Copies and removals of folder trees through folder descriptors only. A
// change stages its copies in hidden folders beside their targets, in
// folders the whole team may write: a member who renames a staged folder
// away and puts a link in its place must never get the rest of the copy,
// or its permission bits, written through that link. So every name is made
// in a folder held open (mkdirat, openat with O_EXCL and O_NOFOLLOW,
// symlinkat, fchmod), each folder made is checked to be ours once opened,
// and the staged name is checked to still hold the folder made.

#include "platform/core/FileIo.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qor::core::actions {

/// @brief What a copy leaves out or changes on its way. Reservations, disk
/// locks, folder lock files and the temporaries of other changes never
/// travel along.
struct TCopyRules {
    /// Names in the copied folder itself that are not copied (views not asked for).
    std::vector<std::string> leaveOut;
    /// The new text of each instances file copied (nullopt: copied as it is); none: all copied as they are.
    std::function<std::optional<std::string>(const std::string& text)> instances;
    /// The copied folder is a library's: the category files in it are design files too.
    bool libraryFolder = false;
    /// Called with the copy's identity once its folder is made, before
    /// anything goes into it (a file or link: once made), so that a journal
    /// knows it.
    std::function<void(const detail::TFileId& id)> made;
};

/// @brief A test's seam in the copies and made folders: called with the
/// staged or made folder's path after it is made and opened (@p files 0)
/// and after each file copied into it (@p files counted from 1), and with
/// its target once a staged folder is placed there (@p files 0). Inert
/// unless a test sets it.
using TStagingHook = std::function<void(const std::filesystem::path& staged, int files)>;
void gSetStagingHook(TStagingHook hook);

namespace staging {

/// @brief Calls the staging hook for a staged folder just placed at @p placed.
void NotePlaced(const std::filesystem::path& placed);

/// @brief Opens the folder @p path (links on the way followed: a library's
/// folder may be one) and gives its identity in @p id.
/// Failure: std::filesystem::filesystem_error.
int OpenFolder(const std::filesystem::path& path, detail::TFileId* id = nullptr);

/// @brief Opens the folder @p path only when it is still @p id.
/// Failure: TModelError when another folder stands there now; else
/// std::filesystem::filesystem_error.
int OpenSameFolder(const std::filesystem::path& path, const detail::TFileId& id);

/// @brief The identity of @p name itself in the folder @p folderFd; none when it does not exist.
detail::TFileId IdAt(int folderFd, const std::string& name);

/// @brief Copies @p from (a folder with everything in it, a file or a link;
/// links inside copied as links, permission bits kept) to the new name
/// @p name in the folder open as @p folderFd, following @p rules; @p shown
/// is the copy's path for messages. The made copy is checked to still
/// stand at @p name at the end.
/// @return the identity of the copy.
/// Failure: std::filesystem::filesystem_error naming the file whose step
/// failed; TModelError when the copy's folder was moved away or replaced
/// meanwhile, or when a design file (property, instances, category) holds
/// the markers of an unresolved update. What was made is removed first,
/// through descriptors.
detail::TFileId CopyTreeAt(const std::filesystem::path& from, int folderFd, const std::string& name,
                           const std::filesystem::path& shown, const TCopyRules& rules);

/// @brief Makes the empty folder @p name in the folder @p folderFd with
/// the umask's mode and checks that what stands there once opened is the
/// folder made (ours, empty, not a link).
/// @return the identity of the folder.
/// Failure: std::filesystem::filesystem_error; TModelError when it was replaced.
detail::TFileId MakeFolderAt(int folderFd, const std::string& name, const std::filesystem::path& shown);

/// @brief Removes what this program made as @p id: the tree at @p name in
/// the folder @p folderFd when it is still @p id, emptied through its own
/// descriptor (with @p onlyEmpty: only when it is empty); when another user
/// moved it to another name in that folder, it is found there by its
/// identity. Anything else of that name is left alone. Never throws.
void RemoveMadeAt(int folderFd, const std::string& name, const detail::TFileId& id, bool onlyEmpty = false) noexcept;

/// @brief The message of a staged folder found moved away or replaced.
[[noreturn]] void ThrowReplaced(const std::filesystem::path& shown);

} // namespace staging

} // namespace qor::core::actions
