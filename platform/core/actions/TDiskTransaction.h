#pragma once
// A set of file-system changes that takes effect as a whole or not at all.
//
// The expensive work (copying folders, writing new file contents) is done
// while staging, into hidden temporary siblings that nobody sees. Commit()
// then only renames: it places the staged copies and files, moves and
// removes folders (a removed folder is first moved aside), and undoes every
// step already taken when one fails. What was moved aside is deleted only
// after every step succeeded.

#include "platform/core/FileIo.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/DescriptorCopy.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qor::core::actions {

/// @brief Thrown by TDiskTransaction::Commit when a step failed and undoing
/// the steps before it failed too: the message says what stays where, and
/// the change's journal stays for the next open to finish the undo.
class TPartlyUndone : public TModelError {
public:
    using TModelError::TModelError;
};

class TDiskTransaction {
public:
    TDiskTransaction();
    TDiskTransaction(const TDiskTransaction&) = delete;
    TDiskTransaction& operator=(const TDiskTransaction&) = delete;
    /// @brief Removes whatever was staged and not committed.
    ~TDiskTransaction();

    /// @brief Copies the folder @p from, with everything in it, into a hidden
    /// sibling of @p to now, through folder descriptors (see DescriptorCopy.h),
    /// following @p rules; Commit() renames it to @p to (replacing an
    /// existing @p to only when @p replace is set: the old one is moved aside).
    /// @return the temporary folder, for CopyInto before Commit().
    /// Failure: std::filesystem::filesystem_error; TModelError when the
    /// temporary was moved away or replaced meanwhile. The partial copy is removed.
    std::filesystem::path StageFolderCopy(const std::filesystem::path& from, const std::filesystem::path& to,
                                          bool replace, const TCopyRules& rules = {});

    /// @brief Creates an empty hidden sibling of @p to now; Commit() renames
    /// it to @p to, which must not exist then.
    /// @return the temporary folder, for CopyInto before Commit().
    std::filesystem::path StageNewFolder(const std::filesystem::path& to);

    /// @brief Copies @p from as @p name into @p staged, a temporary folder
    /// that StageFolderCopy or StageNewFolder of this change returned, through
    /// its descriptor once it is found to be still the folder made.
    /// Failure: as StageFolderCopy; what this call made is removed.
    void CopyInto(const std::filesystem::path& staged, const std::string& name, const std::filesystem::path& from,
                  const TCopyRules& rules = {});

    /// @brief Writes @p bytes as the new file @p name into @p staged, a
    /// temporary folder that StageNewFolder or StageFolderCopy of this change
    /// returned, through its descriptor once it is found to be still the
    /// folder made. Failure: as CopyInto.
    void WriteInto(const std::filesystem::path& staged, const std::string& name, const std::string& bytes);

    /// @brief Writes @p bytes to a hidden sibling of @p path now; Commit()
    /// renames it over @p path in one step (the old content stays reachable
    /// through a hidden link until the end, for the undo).
    /// @p asRead, when given, tells whether the file's current text is the
    /// one the new bytes were made from; otherwise the text read now counts.
    /// Commit() refuses when the file no longer holds that text, and undoes
    /// everything when another program's write slipped in during the rename.
    /// Failure: std::filesystem::filesystem_error; TModelError when the file
    /// changed on disk.
    void StageFile(const std::filesystem::path& path, const std::string& bytes,
                   const std::function<bool(const std::string&)>& asRead = {});

    /// @brief At Commit(), creates the folder @p path when it does not exist.
    void StageFolderCreate(const std::filesystem::path& path);

    /// @brief At Commit(), renames @p from to @p to. When @p replace is set and
    /// @p to exists, the old @p to is moved aside first.
    void StageMove(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

    /// @brief At Commit(), moves @p path aside; it is deleted once all steps
    /// succeeded. A symbolic link at @p path is removed itself, never what it
    /// leads to; it must still be the link staged.
    void StageRemove(const std::filesystem::path& path);

    /// @brief Takes the staged steps in staging order, holding the locks of
    /// every folder they change (the same locks each single-file write of the
    /// model takes), after checking that no staged file changed on disk.
    /// Results: nothing.
    /// Side effects: on failure every step taken is undone in reverse order
    /// and std::filesystem::filesystem_error is thrown with the failing path;
    /// the disk is then as it was before Commit(). When an undo step fails
    /// too, TPartlyUndone says what stays where. A failure to delete what was
    /// moved aside after success is ignored (the hidden leftovers are
    /// harmless and named so that they are recognisable).
    void Commit();

    /// @brief Finishes or undoes the changes of the design whose definitions
    /// are in @p folder that a program of this user on this host ended
    /// half-way: completed when every step was taken, else rolled back, so
    /// that no data is lost either way. Only journals of the user's own state
    /// folder are acted on, in the folders each names, each found to be the
    /// very folder the change worked in; any other pending change is left
    /// alone and reported through journal::AddNotice.
    /// The recovery is journaled too: a recovery killed half-way goes on the
    /// same way the next time.
    /// @return one line per journal, saying which was done.
    static std::vector<std::string> RecoverJournals(const std::string& folder);

    /// @brief RecoverJournals before a change of the open design; when a
    /// change of another program was completed, the open model is out of date
    /// and TModelError is thrown (nothing else is done).
    /// @return whether another change stays pending (left alone).
    static bool RecoverBeforeChange(const std::string& folder);

    /// @brief detail::UpdateSharedFile for a file of the open design, after
    /// finishing or undoing a change that a program left half-way (a quick
    /// look for a journal; the locks of both folders are taken together only
    /// when there is one), so a single-file change never works on a
    /// half-done state.
    static bool
    UpdateSharedFile(const std::string& path,
                     const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
                     std::string& error);

    /// @brief After Commit: the folder this change made and placed at @p to
    /// (a copy or a new folder), as it was made; none for any other name.
    detail::TFileId PlacedFolder(const std::filesystem::path& to) const;

    /// @brief After Commit: each folder this change made and placed (a copy
    /// or a new folder), by its name, as it was made.
    std::vector<std::pair<std::filesystem::path, detail::TFileId>> Placed() const;

    /// @brief After Commit: each name a move gave, with the identity of what
    /// stood at its source when the journal was written.
    std::vector<std::pair<std::filesystem::path, detail::TFileId>> Moved() const;

    /// @brief After Commit: each name a move or a removal of this change left
    /// empty (what stands there now, if anything, came after).
    std::vector<std::filesystem::path> Emptied() const;

    /// @brief The folder whose journals the changes of the open design use:
    /// that of the open library definitions file ("" when none is open).
    static std::string JournalFolder();

    /// @brief A hidden, unused sibling name for @p path.
    static std::filesystem::path HiddenSibling(const std::filesystem::path& path, const char* purpose);

private:
    enum class EKind { PlaceCopy, PlaceFile, CreateFolder, Move, Remove };
    struct TStep {
        EKind kind = EKind::Move;
        std::filesystem::path from; ///< staged temporary, or the source of a move
        std::filesystem::path to;   ///< target
        bool replace = false;
        bool existed = false; ///< a staged file: whether it existed when read
        std::string expected; ///< a staged file: its text when read
        // Filled while committing, for undo:
        bool done = false;
        bool exchanged = false;  ///< the old target now stands at `from`
        bool movedAside = false; ///< the old target was moved to `aside`
        detail::TFileId fromId;  ///< identity of `from` when the journal was written
        detail::TFileId toId;    ///< identity of the old `to` then (none when there was none)
        detail::TFileId
            madeId; ///< a staged copy or folder: what this change made at `from` (a created folder: at `to`)
        detail::TFileId parentId; ///< and the folder it was made in
        /// a removal of a symbolic link: the link itself, as staged (it goes
        /// alone, wherever it leads, so no way through it is judged)
        detail::TFileId linkId;
        std::filesystem::path aside; ///< where an existing target was moved or linked
        /// what stands at `aside` when it is not the old target itself (a
        /// copy of an old file where no second link could be made)
        detail::TFileId asideId;
    };

    static TStep MakeStep(EKind kind, std::filesystem::path from, std::filesystem::path to, bool replace);
    /// Removes the staged temporary of a step, never anything another user put in its place.
    void RemoveStaged(const TStep& step) noexcept;
    /// Keeps the folder open as @p fd, where something was staged, to find
    /// what was staged there even once that folder is renamed away.
    void KeepStagingFolder(int fd, const detail::TFileId& id);
    /// Renames a staged folder to its target once its name is found to hold still what was made.
    static void PlaceStaged(TStep& step);
    /// Takes a move into a folder this change made, through that folder's
    /// descriptor. @return false when the target's folder is not one made.
    bool MoveIntoMade(TStep& step);
    struct TJournal;
    /// Starts the journal when the design is open and it is not started yet.
    void StartJournal();
    /// Names a temporary in the journal before it is made.
    void NoteTemporary(const std::filesystem::path& path);
    /// Names in the journal the identity a temporary has once made, so that
    /// the recovery removes that temporary only, whatever else takes its name.
    void NoteTemporaryMade(const std::filesystem::path& path, const detail::TFileId& id);
    /// Names the folders whose lock files are about to be made, so that the
    /// recovery of a change killed before its end removes them.
    void NoteLockFolders(const std::vector<std::string>& folders);
    /// The journal's number of a folder ("F" line written on first use).
    int JournalFolderIndex(const std::filesystem::path& folder);
    void AppendToJournal(const std::string& line, bool flush);
    /// Removes the marker and the journal. The marker's folder and
    /// @p changed, the folders the end of the change wrote, reach the disk
    /// before the journal goes (they may lie on another file system than
    /// the journal): a power cut never keeps a half-ended change without it.
    void DropJournal(const std::vector<std::string>& changed = {}) noexcept;
    /// Leaves the journal of a change whose undo failed for a recovery.
    /// @return what the user is told about its repair.
    std::string KeepJournal() noexcept;
    /// Writes what a change whose undo failed said into its journal (a
    /// failure to write it changes nothing: the recovery does the same).
    void NoteFailureInJournal(const std::string& said) noexcept;
    void Take(TStep& step);
    /// The journal's lines of the steps: every name their undo needs.
    std::string JournalStepsText();
    /// Writes the steps and flushes the journal; refuses (TModelError) a
    /// change whose journal would pass the size a recovery reads.
    void WriteStepsToJournal();
    /// Refuses (TModelError), before any lock is taken, a change whose
    /// journal would surely pass that size: the lines of the lock folders
    /// @p lockFolders, of the steps' folders and of the steps, counted
    /// from their names, with the fewest digits their numbers may have.
    void RefuseIfJournalWouldPassBound(const std::vector<std::string>& lockFolders);
    /// Undoes a step taken (or half taken). @return what stays where when
    /// an undo step failed, "" when all was undone.
    std::string Undo(TStep& step) noexcept;
    /// Where @p path, a name step @p i worked with, stands once every step
    /// is taken: a later step may have moved or removed a folder holding it
    /// (a library renamed after the instances files in it were rewritten).
    std::filesystem::path WhereNow(std::size_t i, std::filesystem::path path) const;
    /// The step that staged @p staged as a new folder; throws when none did.
    const TStep& StagedFolderStep(const std::filesystem::path& staged) const;

    std::vector<TStep> m_steps;
    bool m_committed = false;
    /// Folders something was staged in, held open (a few at most).
    std::vector<std::pair<detail::TFileId, int>> m_stagingFolders;
    std::unique_ptr<TJournal> m_journal;
};

} // namespace qor::core::actions
