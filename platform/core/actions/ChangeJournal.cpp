// The journal of a change of several files: its text, the recovery of one
// that an ended program left, and the transaction's side that writes it.
#include "platform/core/actions/ChangeJournal.h"

#include "foundation/MessageQuote.h"
#include "foundation/TemporaryNames.h"
#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FileNotices.h"
#include "platform/core/FolderLock.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CompletedChanges.h"
#include "platform/core/actions/JournalStore.h"
#include "platform/core/actions/RecoveredRemovals.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

struct TCompletedChange {
    std::string process;
    std::vector<std::string> folders; ///< absolute
};

// The journals of this program's changes whose undo failed: left for a
// recovery although their process still runs.
std::mutex& KeptJournalsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& KeptJournals()
{
    static std::set<std::string> markers;
    return markers;
}

// Whether the journal of @p marker is at work in a process that runs.
bool IsAtWork(const std::string& marker, long pid)
{
    if (pid != ::getpid())
        return !gIsProcessGone(pid);
    const std::lock_guard<std::mutex> guard(KeptJournalsMutex());
    return KeptJournals().count(marker) == 0;
}

std::string EscapeField(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return out;
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = line.find('\t', i);
        fields.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            return fields;
        i = j + 1;
    }
}

} // namespace

// ---- the journal ----------------------------------------------------------------------
//
// One line per record, tab-separated, written in the order things happen:
//   cellarium change journal 2
//   F <k> <device>:<inode> <path>   folder k, relative to the definitions folder
//   F <k> made <parent k> <name>    folder k, made by this change in folder parent k
//   T <k> <name>                    a temporary about to be made in folder k
//   M <k> <name> <device>:<inode>   that temporary, just made (before anything goes into it)
//   L <path>                        a folder about to be locked, relative to the definitions folder
//   S <kind> <replace> <existed> <from id> <old to id> <from k> <from> <to k> <to> <aside>
//                                   (ids as <device>:<inode>)
//   C                               the steps follow; none was taken before
//   R complete|rollback             what the end of the change (or its recovery) does
//   E <what the change said>        after R rollback: the undo failed, and the change said so
//   D                               that end is done: only the lock files are still to go
// Every name is one component in its folder.

namespace {

constexpr const char* kJournalHeader = "cellarium change journal 2";

// The room a journal keeps, once its steps are written, for the lines that
// may follow them: decisions, the end, and what a change whose undo failed
// said (cut to kJournalFailureRoom).
constexpr std::size_t kJournalFailureRoom = 8 * 1024;
constexpr long long kJournalEndRoom = 16 * 1024;

std::string SizeText(long long bytes)
{
    return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

// A change too large for a journal that its recovery reads is refused before
// it changes anything: a crash half-way would leave it with nobody to finish
// or undo it. @p steps: its steps when known (at its commit), else 0.
[[noreturn]] void ThrowTooLargeForJournal(long long needed, std::size_t steps)
{
    const long long room = journal::MaxJournalBytes() - kJournalEndRoom;
    const std::string parts = std::to_string(needed / std::max(room, 1ll) + 1);
    const std::string split =
        steps == 0 ? "make it in parts, with fewer objects in each command"
                   : "make it in at least " + parts + " commands, each with about 1/" + parts + " of its objects";
    throw TModelError(gFromStandardUtf8("this change is too large to be made in one command: its journal, which a "
                                        "recovery after a crash must read whole, would pass " +
                                        SizeText(journal::MaxJournalBytes()) + "; " + split + "; nothing was changed"));
}

bool IsOneName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() < 256;
}

bool IsTemporary(const std::string& name) { return IsOneName(name) && gParseTemporaryName(name); }

template <class T>
bool ParseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

bool ParseId(const std::string& text, detail::TFileId& id)
{
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseNumber(text.substr(0, colon), id.device) &&
           ParseNumber(text.substr(colon + 1), id.inode);
}

struct TJournalFolder {
    bool made = false;
    detail::TFileId id;
    std::string path; ///< relative to the definitions folder
    int parent = -1;
    std::string name;
    detail::TFd fd;
};

struct TJournalStep {
    int kind = 0; ///< TDiskTransaction::EKind
    bool replace = false, existed = false;
    detail::TFileId fromId, toId;
    int fromK = -1, toK = -1;
    std::string from, to, aside;
};

struct TParsedJournal {
    std::vector<TJournalFolder> folders;
    std::vector<std::pair<int, std::string>> temporaries;
    std::map<std::pair<int, std::string>, detail::TFileId> made; ///< the temporaries' identities, once made
    std::vector<std::string> lockFolders;                        ///< relative to the definitions folder
    std::vector<TJournalStep> steps;
    bool committed = false;
    bool ended = false;  ///< "D": nothing is left to complete or undo
    int decision = 0;    ///< 1 complete, 2 roll back
    std::string failure; ///< what a change whose undo failed said; empty otherwise
    /// Names (folder k, name) the recovery left since they hold something else than the change put there.
    mutable std::vector<std::pair<int, std::string>> kept;
};

// Kinds as TDiskTransaction::EKind numbers them.
enum { kPlaceCopy, kPlaceFile, kCreateFolder, kMove, kRemove };

bool ParseJournal(const std::string& text, TParsedJournal& journal, std::string& reason)
{
    reason = "it is not a journal of changes";
    std::size_t start = 0;
    bool first = true;
    const auto folderOk = [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < journal.folders.size(); };
    // A last line without its line end was cut by the kill: what it
    // announces had not begun.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (first) {
            if (line != kJournalHeader)
                return false;
            first = false;
            continue;
        }
        std::vector<std::string> f = SplitTabs(line);
        for (std::string& field : f)
            field = UnescapeField(field);
        const std::string& what = f[0];
        if (what == "F" && f.size() >= 4) {
            TJournalFolder folder;
            int k = -1;
            if (!ParseNumber(f[1], k) || static_cast<std::size_t>(k) != journal.folders.size())
                return false;
            if (f[2] == "made" && f.size() == 5) {
                folder.made = true;
                if (!ParseNumber(f[3], folder.parent) || !folderOk(folder.parent) || !IsOneName(f[4]))
                    return false;
                folder.name = f[4];
            } else if (f.size() == 4 && ParseId(f[2], folder.id) && !f[3].empty() && f[3][0] != '/') {
                folder.path = f[3];
            } else {
                return false;
            }
            journal.folders.push_back(std::move(folder));
        } else if (what == "T" && f.size() == 3) {
            int k = -1;
            if (!ParseNumber(f[1], k) || !folderOk(k) || !IsTemporary(f[2]))
                return false;
            journal.temporaries.emplace_back(k, f[2]);
        } else if (what == "M" && f.size() == 4) {
            int k = -1;
            detail::TFileId id;
            if (!ParseNumber(f[1], k) || !folderOk(k) || !IsTemporary(f[2]) || !ParseId(f[3], id))
                return false;
            journal.made[{k, f[2]}] = id;
        } else if (what == "S" && f.size() == 11 && !journal.committed) {
            TJournalStep step;
            if (!ParseNumber(f[1], step.kind) || step.kind < kPlaceCopy || step.kind > kRemove ||
                (f[2] != "0" && f[2] != "1") || (f[3] != "0" && f[3] != "1") || !ParseId(f[4], step.fromId) ||
                !ParseId(f[5], step.toId) || !ParseNumber(f[6], step.fromK) || !ParseNumber(f[8], step.toK) ||
                !folderOk(step.toK) || !IsOneName(f[9]))
                return false;
            step.replace = f[2] == "1";
            step.existed = f[3] == "1";
            step.from = f[7];
            step.to = f[9];
            step.aside = f[10];
            const bool hasFrom = step.kind == kPlaceCopy || step.kind == kPlaceFile || step.kind == kMove;
            if (hasFrom != (step.fromK >= 0) || (hasFrom && (!folderOk(step.fromK) || !IsOneName(step.from))))
                return false;
            // Staged and kept-aside names are temporaries beside their target.
            if ((step.kind == kPlaceCopy || step.kind == kPlaceFile) &&
                (step.fromK != step.toK || !IsTemporary(step.from)))
                return false;
            if (!step.aside.empty() && !IsTemporary(step.aside))
                return false;
            if (step.kind == kRemove && step.aside.empty())
                return false;
            journal.steps.push_back(std::move(step));
        } else if (what == "L" && f.size() == 2 && !f[1].empty() && f[1][0] != '/') {
            journal.lockFolders.push_back(f[1]);
        } else if (what == "C" && f.size() == 1) {
            journal.committed = true;
        } else if (what == "D" && f.size() == 1 && journal.committed) {
            journal.ended = true;
        } else if (what == "R" && f.size() == 2 && (f[1] == "complete" || f[1] == "rollback") && journal.committed) {
            journal.decision = f[1] == "complete" ? 1 : 2;
        } else if (what == "E" && f.size() == 2 && journal.decision == 2) {
            journal.failure = f[1];
        } else {
            return false;
        }
    }
    // Killed while the journal was being started: nothing had begun.
    if (first && std::string(kJournalHeader).compare(0, text.size(), text) != 0)
        return false;
    reason.clear();
    return true;
}

// Reads every identity the journal holds on a device of @p devices with the
// device it maps to.
void MapDevices(TParsedJournal& journal, const std::map<unsigned long long, unsigned long long>& devices)
{
    if (devices.empty())
        return;
    const auto map = [&](detail::TFileId& id) {
        if (const auto it = devices.find(id.device); it != devices.end() && id != detail::TFileId{})
            id.device = it->second;
    };
    for (TJournalFolder& folder : journal.folders)
        map(folder.id);
    for (TJournalStep& step : journal.steps) {
        map(step.fromId);
        map(step.toId);
    }
    for (auto& [where, id] : journal.made)
        map(id);
}

// Opens every folder the journal names, each checked to be the very folder
// the change worked in. The journal is the user's own, written by a program
// of the user's on this host: the folders it names are those the change
// locked and worked in, whether or not the design names them now (a library
// made or deleted outside the definitions folder, killed half-way, is
// finished or undone where it lies).
bool OpenJournalFolders(TParsedJournal& journal, const std::string& designFolder, std::string& reason)
{
    for (TJournalFolder& folder : journal.folders) {
        if (folder.made) {
            const int parent = journal.folders[static_cast<std::size_t>(folder.parent)].fd.Get();
            folder.fd.Reset(
                parent < 0 ? -1
                           : ::openat(parent, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            continue;
        }
        const std::string path = detail::MakeAbsolute(folder.path, designFolder);
        folder.fd.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (folder.fd.Get() < 0 || ::fstat(folder.fd.Get(), &st) != 0 ||
            detail::TFileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)} !=
                folder.id) {
            reason = "folder " + gQuotePathForMessage(path) + " is no longer the folder that the change worked in";
            return false;
        }
    }
    return true;
}

// The recovery's own steps, each one a point where it may be killed too.
bool ExistsAt(int fd, const std::string& name)
{
    struct stat st;
    return fd >= 0 && !name.empty() && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

detail::TFileId IdAt(int fd, const std::string& name)
{
    struct stat st;
    if (fd < 0 || name.empty() || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Each @return "", or why it failed.
std::string RenameAt(int fromFd, const std::string& from, int toFd, const std::string& to)
{
    detail::KillPointHere();
    if (fromFd < 0 || toFd < 0)
        return "its folder cannot be opened";
    if (detail::UndoFaultHere() || ::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0)
        return detail::LastErrorText();
    return {};
}

std::string ExchangeAt(int fromFd, const std::string& from, int toFd, const std::string& to)
{
#ifdef RENAME_EXCHANGE
    detail::KillPointHere();
    if (fromFd < 0 || toFd < 0)
        return "its folder cannot be opened";
    if (detail::UndoFaultHere() || ::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_EXCHANGE) != 0)
        return detail::LastErrorText();
#endif
    return {};
}

// Removes what the change made or put aside at @p name in the journal's
// folder @p k, only while that name still holds it (@p id): never by name
// alone, since another user who may change the folder can give the name to
// a file or folder of the user's at any moment. A name that holds something
// else is kept, and noted for the recovery to say.
void RemoveAsideAt(const TParsedJournal& journal, int k, const std::string& name, const detail::TFileId& id)
{
    const int fd = journal.folders[static_cast<std::size_t>(k)].fd.Get();
    if (!ExistsAt(fd, name) || id == detail::TFileId{})
        return;
    detail::KillPointHere();
    TRemoveFailure failure;
    const ERemovedIfSame removed = gRemoveTreeIfSameAt(fd, name, id.device, id.inode, &failure);
    if (removed == ERemovedIfSame::NotTheSame)
        journal.kept.emplace_back(k, name);
    else if (removed == ERemovedIfSame::RoomTaken)
        journal.kept.emplace_back(k, failure.name);
}

std::string RemoveEmptyFolderAt(int fd, const std::string& name)
{
    if (ExistsAt(fd, name)) {
        detail::KillPointHere();
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
            return detail::LastErrorText();
    }
    return {};
}

bool IsStepDone(const TParsedJournal& journal, const TJournalStep& step)
{
    const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd.Get();
    switch (step.kind) {
    case kCreateFolder:
        return !step.existed && ExistsAt(to, step.to);
    case kRemove:
        // Another user who may change the folder can give the hidden name
        // to a folder of the user's: only what the journal removed counts.
        return ExistsAt(to, step.aside) && (step.toId == detail::TFileId{} || IdAt(to, step.aside) == step.toId);
    default:
        return step.fromId != detail::TFileId{} && IdAt(to, step.to) == step.fromId;
    }
}

void CompleteSteps(const TParsedJournal& journal)
{
    for (const TJournalStep& step : journal.steps) {
        // What a step put aside is the old target it met.
        if (!step.aside.empty())
            RemoveAsideAt(journal, step.toK, step.aside, step.toId);
        // After a swap the old target stands at the source's name.
        const int from = step.fromK >= 0 ? journal.folders[static_cast<std::size_t>(step.fromK)].fd.Get() : -1;
        if (step.kind == kMove && step.replace && step.toId != detail::TFileId{} && IdAt(from, step.from) == step.toId)
            RemoveAsideAt(journal, step.fromK, step.from, step.toId);
    }
}

// What the completed change removed, as absolute paths.
std::vector<std::string> RemovedPaths(const TParsedJournal& journal, const std::vector<std::string>& paths)
{
    std::vector<std::string> removed;
    for (const TJournalStep& step : journal.steps)
        if (step.kind == kRemove && static_cast<std::size_t>(step.toK) < paths.size())
            removed.push_back(detail::Join(paths[static_cast<std::size_t>(step.toK)], step.to));
    return removed;
}

// Where the journal's folders are, for messages: each named as the change
// named it, a folder it made below its parent.
std::vector<std::string> JournalFolderPaths(const TParsedJournal& journal, const std::string& designFolder)
{
    std::vector<std::string> paths;
    for (const TJournalFolder& folder : journal.folders)
        paths.push_back(folder.made && folder.parent >= 0 && static_cast<std::size_t>(folder.parent) < paths.size()
                            ? detail::Join(paths[static_cast<std::size_t>(folder.parent)], folder.name)
                            : detail::MakeAbsolute(folder.path, designFolder));
    return paths;
}

// What a step whose undo did not finish leaves where, and why: @p why is what
// the undo met; without it, the name that blocks it.
std::string StepLeft(const TParsedJournal& journal, const TJournalStep& step, const std::vector<std::string>& paths,
                     std::string why)
{
    const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd.Get();
    const int from = step.fromK >= 0 ? journal.folders[static_cast<std::size_t>(step.fromK)].fd.Get() : -1;
    const auto at = [&](int k, const std::string& name) {
        return gQuotePathForMessage(detail::Join(paths[static_cast<std::size_t>(k)], name));
    };
    const auto taken = [&](int k, const std::string& name) {
        return "the name " + at(k, name) + " is taken by something else";
    };
    std::string left;
    switch (step.kind) {
    case kCreateFolder:
        left = "the new folder " + at(step.toK, step.to) + " stays";
        break;
    case kRemove:
        left = at(step.toK, step.to) + " stays in the hidden " + at(step.toK, step.aside);
        if (why.empty() && ExistsAt(to, step.to))
            why = taken(step.toK, step.to);
        break;
    case kPlaceFile:
        left = step.existed ? at(step.toK, step.to) + " holds the new text and its old text is in the hidden " +
                                  at(step.toK, step.aside)
                            : "the new file " + at(step.toK, step.to) + " stays";
        break;
    case kPlaceCopy:
    case kMove:
        if (step.replace && step.toId != detail::TFileId{} && IdAt(from, step.from) == step.toId) {
            left = at(step.toK, step.to) + " is the new one and the one it replaced is in the hidden " +
                   at(step.fromK, step.from);
            break;
        }
        left =
            (step.kind == kMove ? at(step.fromK, step.from) + " stays moved to " : "what this change made stays at ") +
            at(step.toK, step.to);
        if (!step.aside.empty() && ExistsAt(to, step.aside))
            left += " and what it replaced is in the hidden " + at(step.toK, step.aside);
        break;
    }
    return why.empty() ? left : left + " (" + why + ")";
}

// Undoes the steps taken. @return what stays where, for each step whose undo
// did not finish (a name it needs is taken, a folder cannot be changed).
std::vector<std::string> RollBackSteps(const TParsedJournal& journal, const std::vector<std::string>& paths)
{
    std::vector<std::string> left;
    // Newest first; each step is looked at on the disk, so a roll-back that
    // was itself cut short goes on where it stopped.
    for (std::size_t i = journal.steps.size(); i-- > 0;) {
        const TJournalStep& step = journal.steps[i];
        const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd.Get();
        const int from = step.fromK >= 0 ? journal.folders[static_cast<std::size_t>(step.fromK)].fd.Get() : -1;
        const bool taken = IsStepDone(journal, step);
        std::string why;
        switch (step.kind) {
        case kCreateFolder:
            if (taken)
                why = RemoveEmptyFolderAt(to, step.to);
            break;
        case kRemove:
            if (taken && !ExistsAt(to, step.to))
                why = RenameAt(to, step.aside, to, step.to);
            break;
        case kPlaceFile:
            if (taken && step.existed && ExistsAt(to, step.aside))
                why = RenameAt(to, step.aside, to, step.to);
            else if (taken && !step.existed)
                RemoveAsideAt(journal, step.toK, step.to, step.fromId);
            else if (!taken && step.existed && ExistsAt(to, step.aside) && IdAt(to, step.aside) == IdAt(to, step.to))
                RemoveAsideAt(journal, step.toK, step.aside, IdAt(to, step.to)); // only linked
            else if (!taken && step.existed && ExistsAt(to, step.aside) && !ExistsAt(to, step.to))
                RenameAt(to, step.aside, to, step.to);
            break;
        case kPlaceCopy:
        case kMove:
            if (taken && ExistsAt(from, step.from))
                why = ExchangeAt(from, step.from, to, step.to);
            else if (taken)
                why = RenameAt(to, step.to, from, step.from);
            if (!step.aside.empty() && ExistsAt(to, step.aside) && !ExistsAt(to, step.to))
                RenameAt(to, step.aside, to, step.to);
            break;
        }
        if (taken && IsStepDone(journal, step))
            left.push_back(StepLeft(journal, step, paths, why));
        // A hidden name of the step that still holds something the undo did
        // not take back holds what the journal cannot prove: it stays, named.
        else if (!step.aside.empty() && ExistsAt(to, step.aside))
            journal.kept.emplace_back(step.toK, step.aside);
    }
    return left;
}

// Removes a temporary the journal names. One a step placed is known by
// what it held when the steps were written (the staged copy or file, or
// after a swap the old target), one the change was still making by the
// identity it had when made: only that is removed, whatever else holds the
// name. One killed between its making and that record is proved by nothing
// but its name, which another user may have given to a folder or file of
// the user's: it goes only from a folder nobody else may change, and
// elsewhere its path is returned, to be named.
std::optional<std::string> RemoveTemporary(const TParsedJournal& journal, int k, const std::string& name,
                                           const std::vector<std::string>& paths)
{
    const int fd = journal.folders[static_cast<std::size_t>(k)].fd.Get();
    if (!ExistsAt(fd, name) ||
        std::find(journal.kept.begin(), journal.kept.end(), std::make_pair(k, name)) != journal.kept.end())
        return std::nullopt;
    const TJournalStep* placing = nullptr;
    for (const TJournalStep& step : journal.steps)
        if (step.fromK == k && step.from == name && step.fromId != detail::TFileId{})
            placing = &step;
    if (!placing) {
        if (const auto made = journal.made.find({k, name}); made != journal.made.end()) {
            RemoveAsideAt(journal, k, name, made->second);
            return std::nullopt;
        }
        struct stat folder;
        struct stat st;
        if (::fstat(fd, &folder) != 0 || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_uid != ::geteuid())
            return std::nullopt;
        if (!gIsFolderOnlyMine(folder))
            return static_cast<std::size_t>(k) < paths.size() ? detail::Join(paths[static_cast<std::size_t>(k)], name)
                                                              : name;
        RemoveAsideAt(journal, k, name,
                      {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
        return std::nullopt;
    }
    const detail::TFileId now = IdAt(fd, name);
    if (now == placing->fromId)
        RemoveAsideAt(journal, k, name, placing->fromId);
    else if (placing->replace && now == placing->toId)
        RemoveAsideAt(journal, k, name, placing->toId);
    else
        journal.kept.emplace_back(k, name);
    return std::nullopt;
}

// Says which hidden names the recovery left since each held something else
// than what the change put there: another program may have given one to a
// file or folder of the user's, which must not be lost without a word.
void SayKeptNames(const TParsedJournal& journal, const std::vector<std::string>& paths, const std::string& process,
                  const std::string& folder)
{
    if (journal.kept.empty())
        return;
    constexpr std::size_t kNamed = 5;
    std::set<std::pair<int, std::string>> said;
    std::string names;
    std::size_t count = 0;
    for (const auto& [k, name] : journal.kept) {
        if (!said.insert({k, name}).second || ++count > kNamed)
            continue;
        names += (names.empty() ? "" : ", ") +
                 gQuotePathForMessage(static_cast<std::size_t>(k) < paths.size()
                                          ? detail::Join(paths[static_cast<std::size_t>(k)], name)
                                          : name);
    }
    journal::AddNotice("the recovery of a change (" + process + ") in " + gQuotePathForMessage(folder) + " left " +
                       names + (count > kNamed ? " and " + std::to_string(count - kNamed) + " more" : "") +
                       ": each holds something else than what the change put there (another program may have given "
                       "that hidden name to a file or folder of yours), so it stays as it is; look at it");
}

// Writes the decision of a recovery into its journal before it acts.
bool NoteDecision(int storeFd, const std::string& name, bool complete)
{
    const int fd = ::openat(storeFd, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string line = std::string("R\t") + (complete ? "complete" : "rollback") + "\n";
    detail::KillPointHere();
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A journal of the user's own of a design, as a store holds it.
struct TOwnJournal {
    std::string marker;            ///< its marker's name beside the design
    std::string store, name;       ///< the store folder and its name there
    unsigned long long device = 0; ///< the design's device when the journal was written
};

// The user's own journals of the design whose identity is @p design in the
// store folder @p store (those with a marker in @p only, when given). A
// journal is the design's by its folder's inode and birth time, not by the
// device number a remount changes.
// @return whether the store was read.
bool FindOwnJournals(const journal::TDesignId& design, const std::string& store, std::vector<TOwnJournal>& own,
                     const std::string* only = nullptr)
{
    std::vector<detail::TDirEntry> stored;
    if (store.empty() || !detail::ListDir(store, stored))
        return false;
    for (const auto& entry : stored) {
        const std::size_t tilde = entry.name.find('~');
        journal::TDesignId id;
        if (tilde == std::string::npos || !journal::ParseDesignKey(entry.name.substr(0, tilde), id) ||
            !journal::IsSameDesign(id, design))
            continue;
        const std::string marker = entry.name.substr(tilde + 1);
        if ((only && marker != *only) ||
            std::any_of(own.begin(), own.end(), [&](const TOwnJournal& j) { return j.marker == marker; }))
            continue;
        own.push_back({marker, store, entry.name, id.device});
    }
    return true;
}

// The user's own journals of the design in `folder` in the store used now;
// @p design receives the design's identity, @p listed whether that store
// was read.
std::vector<TOwnJournal> OwnJournals(const std::string& folder, journal::TDesignId& design, bool* listed = nullptr)
{
    std::vector<TOwnJournal> own;
    std::string error;
    const std::string store = journal::StoreFolder(false, error);
    const bool known = journal::ParseDesignKey(journal::DesignKey(folder), design);
    // No store yet: no journal of the user's is here.
    const bool read = known && (store.empty() || FindOwnJournals(design, store, own));
    if (listed)
        *listed = read;
    return own;
}

// A marker of the user's own, of a program on this host that ended, whose
// journal is in none of the stores looked at: nothing is done with it.
// Without its journal nothing proves what the hidden names beside it hold
// nor what the change had done, so everything stays as it is, and the open
// says what it found and where it looked.
void SayJournalNotFound(const std::string& folder, const std::string& marker, long pid,
                        const std::vector<std::string>& searched)
{
    std::string where;
    for (const std::string& store : searched)
        where += (where.empty() ? "" : ", ") + gQuotePathForMessage(store);
    journal::AddNotice("a change of yours (process " + std::to_string(pid) + ") left its marker " +
                       gQuotePathForMessage(detail::Join(folder, marker)) + ", but its journal is in none of " +
                       (where.empty() ? std::string("your state folders (none is safe to read)") : where) +
                       "; nothing was done with it: what it changed or kept aside under hidden names stays as it "
                       "is. Open the design in a session with the state folder that change used "
                       "($XDG_STATE_HOME) to finish or undo it; else look at the hidden .cellarium- names it "
                       "left, then remove the marker");
}

// What an open finds beside the design: the markers of changes pending
// there that are not the user's own journals are said once, as a count with
// the first few names and owners (anyone may put thousands there); the
// user's own ended write temporaries and lock file are removed.
// A marker of the user's own, of an ended program on this host, whose
// journal is not in the store used now is looked for in every store it may
// be in (the one the marker names, $XDG_STATE_HOME's, ~/.local/state's):
// one found is added to @p own, to be recovered. @p design: the design's
// identity when the store used now was read; null otherwise.
void LookBesideTheDesign(const std::string& folder, std::vector<TOwnJournal>& own, const journal::TDesignId* design)
{
    constexpr std::size_t kNamed = 5;
    std::vector<detail::TDirEntry> entries;
    if (!detail::ListDir(folder, entries))
        return;
    std::vector<std::string> markers;
    bool lockFile = false;
    for (const auto& entry : entries) {
        if (detail::IsJournalName(entry.name))
            markers.push_back(entry.name);
        else if (!entry.isDir && entry.name == detail::kLockFileName)
            lockFile = true;
        else if (!entry.isDir)
            gRemoveEndedWriteTemporary(folder, entry.name);
    }
    if (lockFile)
        detail::RemoveEndedLockFile(folder);
    std::sort(markers.begin(), markers.end());
    std::size_t count = 0;
    std::string named;
    const uid_t me = ::geteuid();
    const std::string here = gHostTag();
    std::optional<std::vector<std::string>> known; // looked up once, for the first such marker
    for (const std::string& marker : markers) {
        if (std::any_of(own.begin(), own.end(), [&](const TOwnJournal& j) { return j.marker == marker; }))
            continue;
        TTemporaryName parts;
        const bool parsed = gParseTemporaryName(marker, &parts);
        const std::string markerPath = detail::Join(folder, marker);
        struct stat markerSt {};
        // A marker as a program of the user's makes it: one name, empty (an
        // older version) or naming its store. Anything else (a file an
        // update brought) is someone's pending change, reported below.
        std::string storeNamed;
        if (parsed && design && parts.host == here && gIsProcessGone(parts.pid) &&
            ::lstat(markerPath.c_str(), &markerSt) == 0 && markerSt.st_uid == me && S_ISREG(markerSt.st_mode) &&
            markerSt.st_nlink == 1 &&
            (markerSt.st_size == 0 || !(storeNamed = journal::StoreNamedByMarker(markerPath)).empty())) {
            if (!known)
                known = journal::KnownStoreFolders();
            std::vector<std::string> searched = *known;
            if (!storeNamed.empty() && std::find(searched.begin(), searched.end(), storeNamed) == searched.end() &&
                journal::IsSafeStoreFolder(storeNamed))
                searched.push_back(storeNamed);
            bool found = false;
            for (const std::string& store : searched)
                if (!found) {
                    const std::size_t before = own.size();
                    FindOwnJournals(*design, store, own, &marker);
                    found = own.size() > before;
                }
            if (!found)
                SayJournalNotFound(folder, marker, parts.pid, searched);
            continue;
        }
        // Owners are looked up only for the few named and for markers of
        // running processes here (a change of ours that runs now holds the
        // lock until it is done).
        const bool running = parsed && parts.host == here && !gIsProcessGone(parts.pid);
        if (!running && count >= kNamed) {
            ++count;
            continue;
        }
        struct stat st {};
        const bool found = ::lstat(markerPath.c_str(), &st) == 0;
        if (running && found && st.st_uid == me)
            continue;
        if (++count > kNamed)
            continue;
        named += std::string(named.empty() ? "" : "; ") + "an unfinished change of user " +
                 (found ? detail::UserName(st.st_uid) : std::string("unknown")) + " on host " +
                 (parts.host.empty() ? "unknown" : parts.host) + " (" + marker + ")";
    }
    if (count == 1)
        journal::AddNotice(named.substr(0, named.size() - 1) + ") is pending in " + gQuotePathForMessage(folder) +
                           "; nothing was done with it");
    else if (count > 1)
        journal::AddNotice(std::to_string(count) + " unfinished changes of other programs are pending in " +
                           gQuotePathForMessage(folder) + "; nothing was done with them: " + named +
                           (count > kNamed ? "; and more" : ""));
}

// Recovers the user's own journals of the design in `folder`. At an open
// (@p report given) it also says what else is pending beside the design.
// The folder's lock is taken only when there is a journal of the user's own
// to recover: a lock held by anyone else stops no open.
// @return whether a journal of the user's own stays pending (left alone).
bool RecoverPending(const std::string& folder, std::vector<std::string>* report,
                    std::vector<TCompletedChange>* completed = nullptr)
{
    bool othersPending = false;
    journal::TDesignId design;
    bool listed = false;
    std::vector<TOwnJournal> own = OwnJournals(folder, design, &listed);
    if (report)
        LookBesideTheDesign(folder, own, listed ? &design : nullptr);
    if (own.empty())
        return false;
    detail::TFolderLock lock(folder);
    const std::string me = detail::CurrentUser();
    const auto pending = [&](const std::string& user, const std::string& host, const std::string& name,
                             const std::string& why) {
        othersPending = true;
        journal::AddNotice("an unfinished change of user " + user + " on host " + (host.empty() ? "unknown" : host) +
                           " is pending in " + gQuotePathForMessage(folder) + " (" + name +
                           "); nothing was done with it" + (why.empty() ? "" : ": " + why));
    };
    std::map<std::string, detail::TFd> storeFds;
    const int designFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const TOwnJournal& own1 : own) {
        const std::string& marker = own1.marker;
        auto storeAt = storeFds.find(own1.store);
        if (storeAt == storeFds.end())
            storeAt =
                storeFds
                    .emplace(own1.store,
                             detail::TFd(::open(own1.store.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)))
                    .first;
        const int storeFd = storeAt->second.Get();
        TTemporaryName parts;
        if (!gParseTemporaryName(marker, &parts) || parts.purpose != detail::kJournalPurpose) {
            pending(me, parts.host, marker, "its name is not a journal's");
            continue;
        }
        if (parts.host != gHostTag()) {
            pending(me, parts.host, marker, "it was written on another host");
            continue;
        }
        if (IsAtWork(marker, parts.pid))
            continue;
        const std::string& name = own1.name;
        std::string text, reason;
        TParsedJournal parsed;
        // The design's file system came back under another device number
        // (its folder is the same by inode and birth time): the journal's
        // identities on it are read with the device it has now.
        const std::map<unsigned long long, unsigned long long> devices =
            own1.device != design.device
                ? std::map<unsigned long long, unsigned long long>{{own1.device, design.device}}
                : std::map<unsigned long long, unsigned long long>{};
        if (storeFd < 0 || designFd < 0 || !journal::ReadOwnJournal(storeFd, name, text, reason) ||
            !ParseJournal(text, parsed, reason) || (MapDevices(parsed, devices), false) ||
            !OpenJournalFolders(parsed, folder, reason)) {
            pending(me, parts.host, marker, reason.empty() ? "its folders cannot be opened" : reason);
            continue;
        }
        std::size_t done = 0;
        for (const TJournalStep& step : parsed.steps)
            done += IsStepDone(parsed, step) ? 1 : 0;
        if (parsed.committed && parsed.decision == 0 && !parsed.ended) {
            parsed.decision = done == parsed.steps.size() ? 1 : 2;
            if (!NoteDecision(storeFd, name, parsed.decision == 1)) {
                pending(me, parts.host, marker, "its recovery cannot be written down");
                continue;
            }
        }
        const std::vector<std::string> paths = JournalFolderPaths(parsed, folder);
        if (parsed.decision == 1 && completed && !parsed.ended)
            completed->push_back({std::to_string(parts.pid), paths});
        const std::string process = "process " + std::to_string(parts.pid);
        // What the change said when its own undo failed, shortened as a
        // message shortens what it repeats.
        const std::string said =
            parsed.failure.empty()
                ? std::string()
                : "; the change had said: " +
                      gToStandardUtf8(gShortenForMessage(gFromStandardUtf8(parsed.failure), 4 * cMessageQuoteLimit));
        // An ended change was finished by its own program, killed while it
        // let go of its locks: only its lock files are left to remove.
        if (!parsed.ended && parsed.decision == 1) {
            CompleteSteps(parsed);
            for (const std::string& line : recovered::AfterRemovals(RemovedPaths(parsed, paths)))
                journal::AddNotice(line);
        } else if (const std::vector<std::string> left =
                       parsed.ended ? std::vector<std::string>() : RollBackSteps(parsed, paths);
                   !left.empty()) {
            // An undo that did not finish (a name it needs is taken, a folder
            // cannot be changed) keeps the journal for the next try.
            othersPending = true;
            std::string stays;
            for (const std::string& step : left)
                stays += (stays.empty() ? "" : "; ") + step;
            journal::AddNotice("the undo of a change (" + process + ") in " + gQuotePathForMessage(folder) + " (" +
                               marker + ") did not finish: " + stays + "; the next open tries again" + said);
            SayKeptNames(parsed, paths, process, folder);
            continue;
        }
        std::vector<std::string> unproved;
        for (const auto& [k, temporary] : parsed.temporaries)
            if (auto left = RemoveTemporary(parsed, k, temporary, paths))
                unproved.push_back(std::move(*left));
        journal::AddNoticeOfLeftTemporaries(unproved);
        SayKeptNames(parsed, paths, process, folder);
        for (const TJournalFolder& journalFolder : parsed.folders)
            if (journalFolder.fd.Get() >= 0)
                ::fsync(journalFolder.fd.Get());
        // The ended change's locks went with its process; their files stay,
        // and so may the temporary of one it was making.
        std::set<std::string> lockFolders{folder};
        for (const TJournalFolder& journalFolder : parsed.folders)
            if (!journalFolder.made)
                lockFolders.insert(detail::MakeAbsolute(journalFolder.path, folder));
        for (const std::string& path : parsed.lockFolders)
            lockFolders.insert(detail::MakeAbsolute(path, folder));
        for (const std::string& lockFolder : lockFolders) {
            detail::RemoveEndedLockFile(lockFolder);
            journal::AddNoticeOfLeftTemporaries(gRemoveDeadTemporaries(lockFolder, "write"));
        }
        if (report && !parsed.ended) {
            const std::string steps = std::to_string(parsed.steps.size());
            // A change that failed and said its undo failed was not cut
            // short: its undo is finished now.
            report->push_back(
                !said.empty() ? "the undo of a change that failed (" + process +
                                    ") was finished: what it had changed is as it was before" + said
                : !parsed.committed ? "a change interrupted before its first step (" + process + ") was rolled back"
                : parsed.decision == 1
                    ? "a change interrupted after all of its " + steps + " steps (" + process + ") was completed"
                    : "a change interrupted after " + std::to_string(done) + " of its " + steps + " steps (" + process +
                          ") was rolled back");
        }
        // The marker first: a journal without one is still found here. What
        // the recovery did on the design's file systems reaches the disk
        // before the journal goes.
        detail::KillPointHere();
        ::unlinkat(designFd, marker.c_str(), 0);
        detail::FlushFolders(std::vector<std::string>(lockFolders.begin(), lockFolders.end()));
        detail::KillPointHere();
        ::unlinkat(storeFd, name.c_str(), 0);
        ::fsync(storeFd);
    }
    if (designFd >= 0)
        ::close(designFd);
    return othersPending;
}

} // namespace

void TDiskTransaction::StartJournal()
{
    if (m_journal)
        return;
    const std::string designFolder = JournalFolder();
    if (designFolder.empty())
        return;
    auto j = std::make_unique<TJournal>();
    j->designFolder = detail::MakeAbsolute(designFolder, "/");
    std::string error;
    j->store = journal::StoreFolder(true, error);
    if (j->store.empty()) // the user's state folder, not the design, is at fault
        throw TModelError(gFromStandardUtf8("the journal of this change cannot be kept: " + error));
    const std::string key = journal::DesignKey(designFolder);
    if (key.empty())
        ThrowErrno("cannot read the folder", designFolder);
    j->marker = detail::BaseName(detail::TemporarySibling(detail::Join(designFolder, "x"), detail::kJournalPurpose));
    j->storeName = journal::StoreName(key, j->marker);
    const std::string path = detail::Join(j->store, j->storeName);
    j->fd = detail::FaultHere()
                ? -1
                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (j->fd < 0)
        ThrowErrno("cannot write the journal", path);
    m_journal = std::move(j);
    ::fchmod(m_journal->fd, 0600);
    AppendToJournal(std::string(kJournalHeader) + "\n", false);
    // A change that read what it rewrites under its folders' locks holds
    // them already: their lock files are named too, so that a recovery of
    // this change removes them.
    if (const std::vector<std::string> held = detail::HeldLockFolders(); !held.empty())
        NoteLockFolders(held);
    // A sign for others that a change is pending; a read-only folder simply
    // has none. It names the store for a later session of the user's that
    // uses another state folder (read only by the user: it names a folder
    // of the user's home).
    const std::string marker = detail::Join(designFolder, m_journal->marker);
    detail::KillPointHere();
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string text = journal::MarkerText(m_journal->store);
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

void TDiskTransaction::AppendToJournal(const std::string& line, bool flush)
{
    if (!m_journal)
        return;
    // What follows the steps (the decision, what a failed undo said, the
    // end) fits in the room kept for it.
    if (!m_journal->stepsNamed &&
        m_journal->bytes + static_cast<long long>(line.size()) + kJournalEndRoom > journal::MaxJournalBytes())
        ThrowTooLargeForJournal(m_journal->bytes + static_cast<long long>(line.size()), 0);
    const fs::path path = fs::path(m_journal->store) / m_journal->storeName;
    if (detail::FaultHere() || ::write(m_journal->fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ThrowErrno("cannot write the journal", path);
    m_journal->bytes += static_cast<long long>(line.size());
    if (flush && (::fsync(m_journal->fd) != 0 || !detail::SyncFolderOf(path.string())))
        ThrowErrno("cannot write the journal", path);
}

int TDiskTransaction::JournalFolderIndex(const fs::path& given)
{
    const std::string folder = detail::MakeAbsolute(given.string(), "/");
    auto& folders = m_journal->folders;
    const auto it = std::find(folders.begin(), folders.end(), folder);
    if (it != folders.end())
        return static_cast<int>(it - folders.begin());
    struct stat st;
    std::string line;
    if (::stat(folder.c_str(), &st) == 0) {
        const std::string relative = fs::path(folder).lexically_relative(m_journal->designFolder).string();
        line = EscapeField(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)) + "\t" +
               EscapeField(relative.empty() ? "." : relative);
    } else {
        // Made by this change (a cell folder that a rename moves views into).
        const int parent = JournalFolderIndex(fs::path(folder).parent_path());
        line = "made\t" + std::to_string(parent) + "\t" + EscapeField(fs::path(folder).filename().string());
    }
    folders.push_back(folder);
    const int k = static_cast<int>(folders.size() - 1);
    AppendToJournal("F\t" + std::to_string(k) + "\t" + line + "\n", false);
    return k;
}

void TDiskTransaction::NoteLockFolders(const std::vector<std::string>& folders)
{
    StartJournal();
    if (!m_journal)
        return;
    std::set<std::string> named;
    std::string lines;
    for (const std::string& given : folders) {
        if (given.empty())
            continue;
        const std::string folder = detail::MakeAbsolute(given, "/");
        if (!named.insert(folder).second)
            continue;
        const std::string relative = fs::path(folder).lexically_relative(m_journal->designFolder).string();
        lines += "L\t" + EscapeField(relative.empty() ? "." : relative) + "\n";
    }
    AppendToJournal(lines, false);
}

void TDiskTransaction::NoteTemporary(const fs::path& path)
{
    StartJournal();
    if (!m_journal)
        return;
    const int k = JournalFolderIndex(path.parent_path());
    AppendToJournal("T\t" + std::to_string(k) + "\t" + EscapeField(path.filename().string()) + "\n", false);
}

void TDiskTransaction::NoteTemporaryMade(const fs::path& path, const detail::TFileId& id)
{
    if (!m_journal)
        return;
    const int k = JournalFolderIndex(path.parent_path());
    AppendToJournal("M\t" + std::to_string(k) + "\t" + EscapeField(path.filename().string()) + "\t" +
                        std::to_string(id.device) + ":" + std::to_string(id.inode) + "\n",
                    false);
}

std::string TDiskTransaction::JournalStepsText()
{
    // Steps are found done or not from the disk itself.
    std::string text;
    for (const TStep& step : m_steps) {
        const int fromK = step.from.empty() ? -1 : JournalFolderIndex(step.from.parent_path());
        const int toK = JournalFolderIndex(step.to.parent_path());
        text += "S\t" + std::to_string(static_cast<int>(step.kind)) + "\t" + (step.replace ? "1" : "0") + "\t" +
                (step.existed ? "1" : "0") + "\t" + std::to_string(step.fromId.device) + ":" +
                std::to_string(step.fromId.inode) + "\t" + std::to_string(step.toId.device) + ":" +
                std::to_string(step.toId.inode) + "\t" + std::to_string(fromK) + "\t" +
                EscapeField(step.from.filename().string()) + "\t" + std::to_string(toK) + "\t" +
                EscapeField(step.to.filename().string()) + "\t" + EscapeField(step.aside.filename().string()) + "\n";
    }
    return text;
}

void TDiskTransaction::RefuseIfJournalWouldPassBound(const std::vector<std::string>& lockFolders)
{
    // Counted before the locks, the journal's folders and the steps' ids are
    // taken: those cost a system call or more per folder, and a change of
    // thousands of folders a little past the bound would do all of it only
    // to be refused. A low count: it never refuses a change that fits.
    const std::string designFolder = m_journal ? m_journal->designFolder : detail::MakeAbsolute(JournalFolder(), "/");
    long long bytes = m_journal ? m_journal->bytes : static_cast<long long>(std::string(kJournalHeader).size() + 1);
    std::unordered_set<std::string> named;
    const auto relative = [&](const std::string& folder) {
        const std::string path = fs::path(detail::MakeAbsolute(folder, "/")).lexically_relative(designFolder).string();
        return path.empty() ? std::string(".") : path;
    };
    for (const std::string& folder : lockFolders)
        if (!folder.empty() && named.insert(detail::MakeAbsolute(folder, "/")).second)
            bytes += static_cast<long long>(3 + EscapeField(relative(folder)).size()); // "L\t<path>\n"
    // A hidden name: its shortest prefix, the host, and at least one digit of each number.
    const long long hidden = static_cast<long long>(std::string(".cellarium-old-").size() + gHostTag().size() + 4);
    // A folder this change makes is named in the journal by its parent and its own name.
    std::unordered_set<std::string> made;
    for (const TStep& step : m_steps)
        if (step.kind == EKind::CreateFolder)
            made.insert(step.to.string());
    std::unordered_set<std::string> folders;
    for (const TStep& step : m_steps) {
        for (const fs::path* path : {&step.to, &step.from}) {
            const fs::path folder = path->parent_path();
            if (path->empty() || !folders.insert(folder.string()).second)
                continue;
            bytes +=
                static_cast<long long>(made.count(folder.string()) ? 12 + EscapeField(folder.filename().string()).size()
                                                                   : 9 + EscapeField(relative(folder.string())).size());
        }
        // "S" and its ten fields, the ids "0:0" at least.
        bytes += static_cast<long long>(22 + EscapeField(step.to.filename().string()).size() +
                                        EscapeField(step.from.filename().string()).size());
        if (step.kind == EKind::Remove ||
            (step.replace && step.kind != EKind::PlaceFile && step.kind != EKind::CreateFolder))
            bytes += hidden;
    }
    if (bytes + 2 + kJournalEndRoom > journal::MaxJournalBytes())
        ThrowTooLargeForJournal(bytes + 2, m_steps.size());
}

void TDiskTransaction::WriteStepsToJournal()
{
    if (!m_journal)
        return;
    const std::string text = JournalStepsText() + "C\n";
    if (const long long needed = m_journal->bytes + static_cast<long long>(text.size());
        needed + kJournalEndRoom > journal::MaxJournalBytes())
        ThrowTooLargeForJournal(needed, m_steps.size());
    AppendToJournal(text, true);
    m_journal->stepsNamed = true;
}

std::string TDiskTransaction::KeepJournal() noexcept
{
    if (!m_journal)
        return "no journal of it was kept for a later open to repair it";
    ::close(m_journal->fd);
    {
        const std::lock_guard<std::mutex> guard(KeptJournalsMutex());
        KeptJournals().insert(m_journal->marker);
    }
    m_journal.reset();
    return "the next open of the library definitions file, or the next change, finishes the undo";
}

void TDiskTransaction::NoteFailureInJournal(const std::string& said) noexcept
{
    if (!m_journal)
        return;
    try {
        // Within the room kept for the end; the open shortens it further.
        std::string line = EscapeField(said);
        if (line.size() > kJournalFailureRoom) {
            line.resize(kJournalFailureRoom);
            while (!line.empty() && (line.back() == '\\' || (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80))
                line.pop_back();
            if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80))
                line.pop_back();
            line += "...";
        }
        AppendToJournal("E\t" + line + "\n", true);
    } catch (...) {
    }
}

void TDiskTransaction::DropJournal(const std::vector<std::string>& changed) noexcept
{
    if (!m_journal)
        return;
    ::close(m_journal->fd);
    // The marker first: a journal without one is still found by its owner.
    detail::KillPointHere();
    ::unlink(detail::Join(m_journal->designFolder, m_journal->marker).c_str());
    std::vector<std::string> flushed = changed;
    flushed.push_back(m_journal->designFolder);
    detail::FlushFolders(flushed);
    const std::string path = detail::Join(m_journal->store, m_journal->storeName);
    detail::KillPointHere();
    ::unlink(path.c_str());
    detail::SyncFolderOf(path);
    m_journal.reset();
}

bool TDiskTransaction::RecoverBeforeChange(const std::string& folder)
{
    std::vector<TCompletedChange> completed;
    const bool othersPending = RecoverPending(detail::MakeAbsolute(folder, "/"), nullptr, &completed);
    // The open model does not know what that change made: this command and
    // every later one in its folders is refused until the design is read again.
    for (const TCompletedChange& change : completed) {
        completed::Note(change.process, change.folders);
        completed::RequireUntouched(change.folders);
    }
    return othersPending;
}

std::vector<std::string> TDiskTransaction::RecoverJournals(const std::string& folder)
{
    std::vector<std::string> report;
    RecoverPending(detail::MakeAbsolute(folder, "/"), &report);
    return report;
}

bool journal::HasOwnJournal(const std::string& folder)
{
    journal::TDesignId design;
    return !folder.empty() && !OwnJournals(folder, design).empty();
}

} // namespace qor::core::actions
