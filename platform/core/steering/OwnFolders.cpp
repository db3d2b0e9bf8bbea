#include "platform/core/steering/OwnFolders.h"
#include "platform/core/steering/StateRecords.h"

#include "platform/core/OwnedFd.h"
#include "platform/core/actions/JournalStore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace qor::core::detail {

namespace {

constexpr const char* kRecordName = "own-folders";
constexpr const char* kLockName = "own-folders.lock";

using TRecord = std::map<std::string, TOwnFolderMark>; ///< by path

std::mutex gMutex;
std::optional<TRecord> gRead; ///< none: not read since the last open
TRecord gMet;                 ///< met for the first time, not written yet

// Lines "path TAB inode TAB seconds.nanoseconds" ("-" for no birth time).
TRecord ReadRecord(int storeFd)
{
    TRecord record;
    for (const std::string& line : ReadRecordLines(storeFd, kRecordName)) {
        const std::size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
        if (tab == std::string::npos || second == std::string::npos)
            continue;
        TOwnFolderMark mark;
        mark.inode = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
        const std::string born = line.substr(second + 1);
        if (born != "-") {
            mark.born = true;
            char* dot = nullptr;
            mark.bornSeconds = std::strtoll(born.c_str(), &dot, 10);
            mark.bornNanoseconds = dot && *dot == '.' ? static_cast<unsigned>(std::strtoul(dot + 1, nullptr, 10)) : 0;
        }
        record[UnescapedRecordField(line.substr(0, tab))] = mark;
    }
    return record;
}

// Writes @p record whole into the store @p storeFd.
void WriteRecord(int storeFd, const TRecord& record)
{
    std::string text;
    for (const auto& [path, mark] : record)
        text += EscapedRecordField(path) + "\t" + std::to_string(mark.inode) + "\t" +
                (mark.born ? std::to_string(mark.bornSeconds) + "." + std::to_string(mark.bornNanoseconds)
                           : std::string("-")) +
                "\n";
    WriteRecordText(storeFd, kRecordName, text);
}

// Whether @p path is @p top or lies below it.
bool AtOrBelow(const std::string& path, const std::string& top)
{
    return path.starts_with(top) && (path.size() == top.size() || path[top.size()] == '/');
}

// Whether @p record holds a name at or below one of @p tops.
bool HoldsAny(const TRecord& record, const std::vector<std::string>& tops)
{
    for (const std::string& top : tops)
        for (auto at = record.lower_bound(top); at != record.end() && at->first.starts_with(top); ++at)
            if (AtOrBelow(at->first, top))
                return true;
    return false;
}

// Takes out of @p record every name at or below one of @p forget.
// @return whether any was there.
bool Forget(TRecord& record, const std::vector<std::string>& forget)
{
    bool changed = false;
    for (const std::string& top : forget)
        for (auto at = record.lower_bound(top); at != record.end() && at->first.starts_with(top);)
            if (AtOrBelow(at->first, top)) {
                at = record.erase(at);
                changed = true;
            } else {
                ++at;
            }
    return changed;
}

// Under the record's lock, shared by the user's programs on every host:
// reads it afresh, takes out the names at or below @p forget, puts @p marks
// in (over what it holds, or only where it holds nothing, for @p overwrite
// false) and writes it back whole. @return the record as written.
std::optional<TRecord> Merge(int storeFd, const TRecord& marks, bool overwrite,
                             const std::vector<std::string>& forget = {})
{
    if (storeFd < 0)
        return std::nullopt;
    const TFd lockFd(::openat(storeFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int locked = -1;
    while (lockFd.Get() >= 0 && (locked = ::fcntl(lockFd.Get(), F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
    }
    if (locked != 0)
        return std::nullopt;
    TRecord record = ReadRecord(storeFd);
    bool changed = Forget(record, forget);
    for (const auto& [path, mark] : marks) {
        const auto [at, fresh] = record.try_emplace(path, mark);
        if (!fresh && overwrite) {
            at->second = mark;
            changed = true;
        }
        changed = changed || fresh;
    }
    if (changed)
        WriteRecord(storeFd, record);
    return record; // the lock ends with its descriptor
}

// The record as read at the open. Asked within a judgement, which holds
// the steering lock the store's own checks take, it is never read here: a
// judgement before any open finds it empty.
TRecord& Record()
{
    if (!gRead)
        gRead.emplace();
    return *gRead;
}

bool SameFolder(const TOwnFolderMark& kept, const TOwnFolderMark& now)
{
    if (kept.inode != now.inode)
        return false;
    return !kept.born || !now.born ||
           (kept.bornSeconds == now.bornSeconds && kept.bornNanoseconds == now.bornNanoseconds);
}

} // namespace

bool LookAtName(int folderFd, const char* name, struct stat& st, TOwnFolderMark& mark)
{
    struct statx sx {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    mark = {};
    mark.inode = sx.stx_ino;
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        mark.born = true;
        mark.bornSeconds = sx.stx_btime.tv_sec;
        mark.bornNanoseconds = sx.stx_btime.tv_nsec;
    }
    return true;
}

bool IsOwnFolderAsLastSeen(const std::string& path, const TOwnFolderMark& mark)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    TRecord& record = Record();
    if (const auto kept = record.find(path); kept != record.end())
        return SameFolder(kept->second, mark);
    // First met: taken as it stands, and kept so for the rest of this open.
    record.emplace(path, mark);
    gMet[path] = mark;
    return true;
}

namespace {

// What @p made, the folder of inode @p inode the program made there, is to
// be noted as: its path (links of its folder resolved) and identity. None
// where it is nothing others could exchange.
std::optional<std::pair<std::string, TOwnFolderMark>> MarkOfMade(const std::string& made, unsigned long long inode)
{
    struct stat st, folder;
    TOwnFolderMark mark;
    const auto slash = made.rfind('/');
    if (inode == 0 || slash == std::string::npos || slash + 1 == made.size())
        return std::nullopt;
    // Only a folder others may write holds what they could exchange.
    const std::string given = slash == 0 ? std::string("/") : made.substr(0, slash);
    if (::stat(given.c_str(), &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return std::nullopt;
    // Kept under the name a walk reaches it by: the holding folder's links resolved.
    char* real = ::realpath(given.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    const std::string holder = real;
    std::free(real);
    const std::string path = (holder == "/" ? "" : holder) + made.substr(slash);
    if (!LookAtName(AT_FDCWD, path.c_str(), st, mark) || st.st_ino != inode) {
        // Another folder stands there already (exchanged since it was
        // made): the one made is noted, so that this one is not taken.
        mark = {};
        mark.inode = inode;
    } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::nullopt;
    }
    return std::make_pair(path, mark);
}

} // namespace

void NoteOwnFolder(const std::string& made, unsigned long long inode) { NoteOwnFolders({{made, inode}}); }

void NoteOwnFolders(const std::vector<std::pair<std::string, unsigned long long>>& made)
{
    TRecord marks;
    for (const auto& [path, inode] : made)
        if (auto mark = MarkOfMade(path, inode))
            marks[mark->first] = mark->second;
    if (marks.empty())
        return;
    const TFd storeFd(OpenRecordStore(true)); // before the lock: the store's checks judge ways
    const std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& [path, mark] : marks) {
        Record()[path] = mark;
        gMet.erase(path);
    }
    // One write for them all.
    if (auto written = Merge(storeFd.Get(), marks, true)) {
        // What other programs noted meanwhile counts from now on too.
        for (const auto& [at, seen] : gMet)
            written->emplace(at, seen);
        gRead = std::move(*written);
    }
}

void ForgetOwnFolders(const std::vector<std::string>& emptied)
{
    // Most designs hold none of the user's folders where others may write:
    // then the store is not touched at all.
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (Record().empty() && gMet.empty())
            return;
    }
    std::vector<std::string> forget;
    for (const std::string& name : emptied) {
        const auto slash = name.rfind('/');
        if (slash == std::string::npos || slash + 1 == name.size())
            continue;
        // Under the name a walk reaches it by, as NoteOwnFolder keeps it.
        char* real = ::realpath(slash == 0 ? "/" : name.substr(0, slash).c_str(), nullptr);
        if (!real)
            continue;
        const std::string holder = real;
        std::free(real);
        forget.push_back((holder == "/" ? "" : holder) + name.substr(slash));
    }
    {
        // Only what this program knows of is forgotten in the store too.
        const std::lock_guard<std::mutex> lock(gMutex);
        if (!HoldsAny(Record(), forget) && !HoldsAny(gMet, forget))
            return;
    }
    const TFd storeFd(OpenRecordStore(true)); // before the lock: the store's checks judge ways
    const std::lock_guard<std::mutex> lock(gMutex);
    Forget(Record(), forget);
    Forget(gMet, forget);
    if (auto written = Merge(storeFd.Get(), {}, false, forget)) {
        for (const auto& [at, seen] : gMet)
            written->emplace(at, seen);
        gRead = std::move(*written);
    }
}

void gWriteOwnFoldersMet()
{
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gMet.empty())
            return;
    }
    const TFd storeFd(OpenRecordStore(true));
    const std::lock_guard<std::mutex> lock(gMutex);
    Merge(storeFd.Get(), gMet, false);
    gMet.clear();
}

void gReadOwnFoldersAfresh()
{
    const TFd storeFd(OpenRecordStore(false));
    TRecord record = ReadRecord(storeFd.Get());
    const std::lock_guard<std::mutex> lock(gMutex);
    // What this program met and has not written yet still counts.
    for (const auto& [path, mark] : gMet)
        record.emplace(path, mark);
    gRead = std::move(record);
}

std::string OwnFoldersRecordPath()
{
    std::string error;
    const std::string store = actions::journal::StoreFolder(false, error);
    return store.empty() ? std::string() : store + "/" + kRecordName;
}

} // namespace qor::core::detail
