/*
 * Finds the user's private folder of journals, and reads journals and markers only after checking
 * them. StoreFolder picks $XDG_STATE_HOME or ~/.local/state, and StoreBelow uses CheckChain and
 * IsPrivateFolder to judge the Cellarium/journals folder below it and each folder on the way; an
 * unsafe $XDG_STATE_HOME falls back to ~/.local/state. DesignKey writes, and ParseDesignKey reads,
 * the key that ties a journal to a design folder. ReadOwnJournal and StoreNamedByMarker check
 * owner, type, links and size on the open file before reading it. Notices collect under a mutex
 * until TakeNotices empties them.
 */
#include "platform/core/actions/JournalStore.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/steering/SteeredWays.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qor::core::actions::journal {

namespace {

std::string Home()
{
    // HOME counts only when absolute; otherwise the password entry of the effective user gives it,
    // and "" means no home, which StoreFolder reports as an error.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// A folder of the user's own that nobody else may write into, not a link.
bool IsPrivateFolder(const std::string& path, std::string& error)
{
    struct stat st;
    // lstat rather than stat, so a link standing as the store is judged as a link and refused by
    // S_ISDIR.
    if (::lstat(path.c_str(), &st) != 0) {
        error = "folder " + gQuotePathForMessage(path) + ": " + detail::LastErrorText();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !detail::OnlyHarmlessMayReplace(path, st, nullptr)) {
        error = "folder " + gQuotePathForMessage(path) + " is not a folder of your own that only you may change";
        return false;
    }
    return true;
}

// Whether nobody but the user (and root) can rename, replace or fill the
// folder @p path or any folder above it: each is a folder, not a link, of
// the user's own or root's, and only they (or the user's private group)
// may write the folder above it, or that folder is sticky (there only an
// entry's owner and the folder's may move it), by bits and ACLs: the rule
// that judges the ways to libraries. Missing folders below the root are
// made (mode 0700) when @p create is set.
enum class EChain { Safe, Unusable, Unsafe };
EChain CheckChain(const std::string& path, bool create, std::string& error)
{
    // Walks the path one component at a time from the left: for "/a/b" it looks at "/a" and then
    // "/a/b", judging each against the folder before it, and after the loop judges the last folder
    // alone. Unusable means a folder is missing and not made, or cannot be looked at; Unsafe means
    // a link, a non-folder, a stranger's folder or a folder others may change was met.
    std::string above;
    struct stat aboveSt {};
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i == 1 ? 1 : i);
        struct stat st;
        if (::lstat(part.c_str(), &st) != 0) {
            // Before making a missing folder, or giving up on it, the folder above must be one
            // where a new entry of the user's own could not be replaced by others; if it is not,
            // the result is Unsafe rather than merely missing.
            if (errno == ENOENT && !above.empty()) {
                // Nothing is made, nor later looked for, in a folder others may change.
                struct stat made {};
                made.st_uid = ::geteuid();
                if (!detail::OnlyHarmlessMayReplace(above, aboveSt, &made)) {
                    error = "folder " + gQuotePathForMessage(above) + " may be changed by others";
                    return EChain::Unsafe;
                }
                // The check above may have changed errno, and the next condition reads it to tell
                // a missing folder from another failure.
                errno = ENOENT;
            }
            // A missing first component has no folder above to judge and is made directly; the
            // lstat after mkdir gives the new folder's status for the tests below.
            if (!create || errno != ENOENT || ::mkdir(part.c_str(), 0700) != 0 || ::lstat(part.c_str(), &st) != 0) {
                error = "folder " + gQuotePathForMessage(part) + ": " + detail::LastErrorText();
                return EChain::Unusable;
            }
        }
        if (S_ISLNK(st.st_mode))
            error = gQuotePathForMessage(part) + " is a symbolic link";
        else if (!S_ISDIR(st.st_mode))
            error = gQuotePathForMessage(part) + " is not a folder";
        else if (st.st_uid != ::geteuid() && st.st_uid != 0)
            error = "folder " + gQuotePathForMessage(part) + " belongs to user " + detail::UserName(st.st_uid);
        else if (!above.empty() && !detail::OnlyHarmlessMayReplace(above, aboveSt, &st))
            error = "folder " + gQuotePathForMessage(above) + " may be changed by others";
        // Any message set by the tests above stops the walk at this component as Unsafe.
        if (!error.empty())
            return EChain::Unsafe;
        // The folder just passed is the one the next component is judged against.
        above = part;
        aboveSt = st;
    }
    // The final folder is judged on its own, so others can neither move nor fill the store itself.
    if (!above.empty() && !detail::OnlyHarmlessMayReplace(above, aboveSt, nullptr)) {
        error = "folder " + gQuotePathForMessage(above) + " may be changed by others";
        return EChain::Unsafe;
    }
    return EChain::Safe;
}

// The store below @p base; "" with the reason in @p error; @p unsafe tells
// that someone else could move it.
std::string StoreBelow(const std::string& base, bool create, std::string& error, bool* unsafe = nullptr)
{
    const std::string store = detail::Join(detail::Join(base, "Cellarium"), "journals");
    // Unusable, such as a store not made yet when create is false, leaves *unsafe false, so
    // callers can tell it from a folder others may move.
    const EChain chain = CheckChain(store, create, error);
    if (unsafe)
        *unsafe = chain == EChain::Unsafe;
    if (chain != EChain::Safe || !IsPrivateFolder(store, error))
        return {};
    return store;
}

// Said once per program and state folder: every change would say it again.
void SayOnce(const std::string& key, const std::string& text)
{
    static std::mutex mutex;
    static std::string said;
    const std::lock_guard<std::mutex> lock(mutex);
    // Only the last key said is kept: keys A, A, B, A add three notices, since saying B forgets A.
    if (said == key)
        return;
    said = key;
    AddNotice(text);
}

void SayFallBack(const std::string& unsafe, const std::string& why, const std::string& store)
{
    SayOnce(unsafe, "the state folder of $XDG_STATE_HOME (" + gQuotePathForMessage(unsafe) +
                        ") is not safe for the journals of changes (" + why + "): they are kept in " +
                        gQuotePathForMessage(store));
}

// No state folder may keep a journal: every change that needs one is
// refused, saying this; the open says it once beforehand.
std::string NoSafeStore(const std::string& unsafe)
{
    // The returned reason lacks the advice, which goes only into the one notice.
    const std::string reason = "no state folder is safe for the journals of changes (" + unsafe + ")";
    SayOnce(unsafe, reason + ": changes that need a journal are refused until $XDG_STATE_HOME names a folder " +
                        "that only you may change");
    return reason;
}

std::mutex& NoticeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}

} // namespace

std::string StoreFolder(bool create, std::string& error)
{
    // Anyone who may move a folder above the store could hide a pending
    // journal or make every change fail: such a state folder is not used.
    const std::string home = Home();
    const std::string fallBack = home.empty() ? std::string() : detail::Join(home, ".local/state");
    const char* state = std::getenv("XDG_STATE_HOME");
    // $XDG_STATE_HOME is taken only when absolute and not the same folder as ~/.local/state after
    // MakeAbsolute, so one folder is never tried twice.
    if (state && state[0] == '/' && detail::MakeAbsolute(state, "/") != fallBack) {
        const std::string base = detail::MakeAbsolute(state, "/");
        std::string why;
        bool unsafe = false;
        const std::string store = StoreBelow(base, create, why, &unsafe);
        // A safe store, or one that is merely missing or cannot be made, is returned as it stands
        // with its reason; only an unsafe one falls back.
        if (!unsafe) {
            error = why;
            return store;
        }
        const std::string unsafeState = "$XDG_STATE_HOME " + gQuotePathForMessage(base) + ": " + why;
        if (fallBack.empty()) {
            error = NoSafeStore(unsafeState);
            return {};
        }
        bool fallBackUnsafe = false;
        const std::string kept = StoreBelow(fallBack, create, error, &fallBackUnsafe);
        // When the fallback works, the notice, said once per unsafe state folder, names where
        // journals now go; when it is unsafe too, both reasons go into error; when it is only
        // missing, its own reason stays in error.
        if (!kept.empty())
            SayFallBack(base, why, kept);
        else if (fallBackUnsafe)
            error = NoSafeStore(unsafeState + "; " + gQuotePathForMessage(fallBack) + ": " + error);
        return kept;
    }
    if (fallBack.empty()) {
        error = "there is no home folder to keep the journals of changes in";
        return {};
    }
    bool unsafe = false;
    const std::string store = StoreBelow(fallBack, create, error, &unsafe);
    // With no $XDG_STATE_HOME there is nothing to fall back to, so an unsafe ~/.local/state
    // refuses every change that needs a journal.
    if (unsafe)
        error = NoSafeStore(gQuotePathForMessage(fallBack) + ": " + error);
    return store;
}

std::vector<std::string> KnownStoreFolders()
{
    std::vector<std::string> bases;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        bases.push_back(detail::MakeAbsolute(state, "/"));
    if (const std::string home = Home(); !home.empty())
        bases.push_back(detail::Join(home, ".local/state"));
    std::vector<std::string> stores;
    for (const std::string& base : bases) {
        std::string error;
        bool unsafe = false;
        // Nothing is created here; a store others may move is left out, since a journal found in
        // it proves nothing.
        std::string store = StoreBelow(base, false, error, &unsafe);
        // One not made yet holds nothing, but is named as looked at.
        if (store.empty() && !unsafe)
            store = detail::Join(detail::Join(base, "Cellarium"), "journals");
        // When both bases lead to one store it is listed once, in the order $XDG_STATE_HOME first.
        if (!store.empty() && std::find(stores.begin(), stores.end(), store) == stores.end())
            stores.push_back(store);
    }
    return stores;
}

bool IsSafeStoreFolder(const std::string& store)
{
    std::string error;
    // The path must already equal its MakeAbsolute form, so any spelling MakeAbsolute would change
    // is refused; the check creates nothing.
    return !store.empty() && store[0] == '/' && detail::MakeAbsolute(store, "/") == store &&
           CheckChain(store, false, error) == EChain::Safe && IsPrivateFolder(store, error);
}

std::string MarkerText(const std::string& store) { return "store\t" + store + "\n"; }

std::string StoreNamedByMarker(const std::string& markerPath)
{
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO planted as the marker from blocking
    // the open.
    const detail::TFd fd(::open(markerPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    // Only the user's own: anyone who may write beside the design may put a marker there.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1 || st.st_size <= 0 || st.st_size > 8192)
        return {};
    // One read of exactly st_size bytes; a short read gives "". The text must be
    // "store\t<path>\n", as MarkerText writes it: "store\t/h/j\n" gives "/h/j".
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (::read(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return {};
    const std::string prefix = "store\t";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.back() != '\n')
        return {};
    const std::string store = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    // A store name holding a newline or NUL is refused.
    return store.find('\n') == std::string::npos && store.find('\0') == std::string::npos ? store : std::string();
}

bool ParseDesignKey(const std::string& key, TDesignId& id)
{
    unsigned long long device = 0, inode = 0, born = 0;
    char end = 0;
    // %c catches anything after the third number and makes sscanf return 4; the character check
    // refuses signs, blanks, capitals and "0x" prefixes that %llx would accept.
    if (std::sscanf(key.c_str(), "%llx.%llx.%llx%c", &device, &inode, &born, &end) != 3 ||
        key.find_first_not_of("0123456789abcdef.") != std::string::npos)
        return false;
    // The key holds the major number above bit 32 and the minor below, as DesignKey packs them,
    // and makedev turns them back into a device number. Example: "800000003.1a2.0" gives
    // makedev(8, 3), inode 418, born 0.
    id.device = static_cast<unsigned long long>(
        makedev(static_cast<unsigned int>(device >> 32), static_cast<unsigned int>(device & 0xffffffffu)));
    id.inode = inode;
    id.born = born;
    return true;
}

bool IsSameDesign(const TDesignId& stored, const TDesignId& now)
{
    // Birth times must match; a non-zero one overrides a changed device number, while born 0 also
    // needs the same device.
    return stored.inode == now.inode && stored.born == now.born && (stored.born != 0 || stored.device == now.device);
}

std::string DesignKey(const std::string& designFolder)
{
    struct statx st;
    if (::statx(AT_FDCWD, designFolder.c_str(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    const unsigned long long device = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    // Birth time in nanoseconds since the epoch, or 0 when statx reports none, which makes
    // IsSameDesign require the same device.
    const unsigned long long born =
        (st.stx_mask & STATX_BTIME)
            ? static_cast<unsigned long long>(st.stx_btime.tv_sec) * 1000000000ull + st.stx_btime.tv_nsec
            : 0;
    // Three 64-bit numbers take at most 16 hex digits each, 50 characters with the dots.
    char key[96];
    std::snprintf(key, sizeof key, "%llx.%llx.%llx", device, static_cast<unsigned long long>(st.stx_ino), born);
    return key;
}

std::string StoreName(const std::string& key, const std::string& marker) { return key + "~" + marker; }

namespace {
std::atomic<long long>& JournalLimit()
{
    // Atomic, so threads may read and set the limit without a lock.
    static std::atomic<long long> bytes{kMaxJournalBytes};
    return bytes;
}
} // namespace

long long MaxJournalBytes() { return JournalLimit().load(); }

// Zero or a negative value restores the default rather than lifting the limit.
void SetMaxJournalBytes(long long bytes) { JournalLimit() = bytes > 0 ? bytes : kMaxJournalBytes; }

bool ReadOwnJournal(int storeFd, const std::string& name, std::string& text, std::string& reason)
{
    // The name is looked up in the already open store; O_NOFOLLOW refuses a link and O_NONBLOCK
    // keeps a FIFO from blocking.
    const int fd = ::openat(storeFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = detail::LastErrorText();
        return false;
    }
    struct stat st;
    // Every check runs on the open descriptor, so the file judged is the file read; the mode must
    // be exactly 0600, and the size message gives the limit in MiB, 64 by default.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        reason = detail::LastErrorText();
    else if (!S_ISREG(st.st_mode))
        reason = "it is not a regular file";
    else if (st.st_uid != ::geteuid())
        reason = "it is not your own file";
    else if ((st.st_mode & 07777) != 0600)
        reason = "its permissions are not 0600";
    else if (st.st_nlink != 1)
        reason = "it has more than one name";
    else if (st.st_size > MaxJournalBytes())
        reason =
            "it is larger than any journal this program writes (" + std::to_string(MaxJournalBytes() >> 20) + " MiB)";
    ok = ok && reason.empty();
    if (ok) {
        text.assign(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        // Reads until st_size bytes are in, retrying on EINTR and stopping at end of file or an
        // error; text then holds what was read, possibly less, and the result stays true.
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return ok;
}

void AddNotice(const std::string& text)
{
    std::lock_guard<std::mutex> lock(NoticeMutex());
    Notices().push_back(text);
}

void AddNoticeOfLeftTemporaries(const std::vector<std::string>& left)
{
    // A separate lock and a set of every path named so far in the process keep a path from being
    // named twice.
    static std::mutex mutex;
    static std::set<std::string> named;
    std::vector<std::string> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& path : left)
            if (named.insert(path).second)
                fresh.push_back(path);
    }
    if (fresh.empty())
        return;
    // At most five paths are quoted: seven fresh ones give five names and " and 2 more".
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < fresh.size() && i < kNamed; ++i)
        names += (names.empty() ? "" : ", ") + gQuotePathForMessage(fresh[i]);
    // The notice is added after the lock above is released, and AddNotice takes its own lock.
    AddNotice("temporaries a program of yours left when it ended stay in folders others may change, since there "
              "another user could have given a temporary's name to a file or folder of yours: " +
              names + (fresh.size() > kNamed ? " and " + std::to_string(fresh.size() - kNamed) + " more" : "") +
              "; look at them and remove those you do not need");
}

std::vector<std::string> TakeNotices()
{
    std::lock_guard<std::mutex> lock(NoticeMutex());
    std::vector<std::string> taken;
    // Swapping under the lock hands back all notices and leaves the list empty, so each notice is
    // taken once.
    taken.swap(Notices());
    return taken;
}

} // namespace qor::core::actions::journal
