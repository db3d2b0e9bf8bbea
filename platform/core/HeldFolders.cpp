#include "platform/core/HeldFolders.h"

#include "foundation/MessageQuote.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/TModelError.h"
#include "platform/core/steering/OwnFolders.h"
#include "platform/core/steering/RepositoryReach.h"
#include "platform/core/steering/UnheldFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace fs = std::filesystem;

namespace qor::core::detail {

namespace {

TFileId IdOf(const struct stat& st)
{
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// A link to a folder that stood below a library when it was read: the
// folder it reached then, and what the steerers of its way allow.
struct TAcceptedLink {
    TFileId id;
    TWayVerdict way;
};

// The accepted links by path; how many of them refuse something.
std::mutex gLinksMutex;
std::map<std::string, TAcceptedLink>& AcceptedLinks()
{
    static std::map<std::string, TAcceptedLink> links;
    return links;
}
std::size_t gSteeredLinks = 0;

std::string Clean(const fs::path& path)
{
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsInside(const std::string& inner, const std::string& outer)
{
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              (outer == "/" || inner[outer.size()] == '/'));
}

// The library of the open design whose folder holds @p path, the innermost one.
std::shared_ptr<TContainerDmObject> HolderOf(const std::string& path, std::string& folder)
{
    std::shared_ptr<TContainerDmObject> holder;
    for (const auto& library : TCore::GetInstance().GetLibraries(true)) {
        if (library->IsMissing() || HeldIdentity(*library).id == TFileId{})
            continue;
        std::string candidate = Clean(Native(library->GetPath()));
        if (candidate.size() > folder.size() && IsInside(path, candidate)) {
            holder = library;
            folder = std::move(candidate);
        }
    }
    return holder;
}

CStringU LibraryText(const CStringU& library) { return CStringU("library '") + library + "'"; }

CStringU BelowText(const CStringU& library, const std::string& below)
{
    return gQuoteForMessage(library + "/" + FromNative(below), cMessageQuoteLimit, "'") + " of library '" + library +
           "'";
}

// Refuses what the steerers of the way @p way do not allow for @p purpose.
void RefuseSteered(const CStringU& what, const TWayVerdict& way, EHeldFor purpose)
{
    if (purpose == EHeldFor::Change ? way.changeRefused : way.readRefused)
        throw TModelError(WaySentence(what, way, purpose == EHeldFor::Read) + "; nothing was changed");
}

[[noreturn]] void ThrowBelowReplaced(const CStringU& library, const std::string& below)
{
    throw TModelError(BelowText(library, below) +
                      " was replaced on disk since the design was opened (it is now a link or another folder): "
                      "nothing was changed; reload the design (`libdefs open`)");
}

// Opens the library's folder, found to be the one recorded at the open.
int OpenLibraryFolder(const TContainerDmObject& library, const std::string& folder, EHeldFor purpose,
                      struct stat* opened = nullptr)
{
    const TFolderIdentity& held = HeldIdentity(library);
    if (held.arrivedLink == ".")
        ThrowLibraryReplaced(library.GetName());
    if (!held.arrivedLink.empty())
        ThrowBelowReplaced(library.GetName(), held.arrivedLink);
    RefuseSteered(LibraryText(library.GetName()), held.way, purpose);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
        ThrowErrno("cannot open the folder", folder);
    struct stat st, link;
    const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && IdOf(st) == held.id && ::lstat(folder.c_str(), &link) == 0 &&
                      (S_ISLNK(link.st_mode) == held.throughLink);
    if (same) {
        if (opened)
            *opened = st;
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    ThrowLibraryReplaced(library.GetName());
}

// One step below a library folder: never through a link, unless that link
// stood there at the open and still reaches the folder it reached then.
int OpenBelow(int parentFd, const std::string& name, const std::string& path, const CStringU& library,
              const std::string& below, EHeldFor purpose)
{
    int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    if (errno != ELOOP && errno != ENOTDIR)
        ThrowErrno("cannot open the folder", path);
    struct stat st;
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        ThrowErrno("cannot open the folder", path);
    TAcceptedLink accepted;
    {
        const std::lock_guard<std::mutex> lock(gLinksMutex);
        const auto found = AcceptedLinks().find(path);
        if (found == AcceptedLinks().end())
            ThrowBelowReplaced(library, below);
        accepted = found->second;
    }
    RefuseSteered(BelowText(library, below), accepted.way, purpose);
    fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && IdOf(st) == accepted.id)
        return fd;
    if (fd >= 0)
        ::close(fd);
    ThrowBelowReplaced(library, below);
}

#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
// The whole path below in one call where the kernel can; -1 when it cannot
// or met a link (then the walk decides).
int OpenBeneath(int libraryFd, const std::string& relative)
{
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, libraryFd, relative.c_str(), &how, sizeof how));
}
#else
int OpenBeneath(int, const std::string&)
{
    errno = ENOSYS;
    return -1;
}
#endif

// Refuses the entry @p below (its path below the library's folder) of
// @p library, in the folder open as @p folderFd, where it is a folder of the
// user's own that others could have exchanged at its name and it is not the
// one the user last had there. Our own temporaries have identity checks of
// their own. @p known: the folder's fstat, where the caller has it.
// @return what stands at the name (all zero when nothing could be looked at).
struct stat RefuseExchangedOwnFolder(int folderFd, const TContainerDmObject& library, const std::string& below,
                                     const struct stat* known = nullptr)
{
    struct stat folderSt, looked{};
    const std::string name = below.substr(below.rfind('/') + 1);
    if (IsTemporaryName(name))
        return looked;
    if (known)
        folderSt = *known;
    else if (::fstat(folderFd, &folderSt) != 0)
        ThrowErrno("cannot read the folder", Native(library.GetPath()));
    if (const auto exchanger = ExchangerOfOwnFolder(folderFd, folderSt, name, looked))
        throw TModelError(WaySentence(BelowText(library.GetName(), below), exchanger->step, *exchanger, false,
                                      CStringU("; nothing was changed")));
    // Where others may write: the folder the design read at another name of
    // the same folder (a cell of the library, a view of the cell) is not
    // this one's, also where the record first meets the name now.
    if (S_ISDIR(looked.st_mode)) {
        const auto slash = below.find('/');
        const auto cell = slash == std::string::npos || slash != below.rfind('/')
                              ? nullptr
                              : library.FindContainer(FromNative(below.substr(0, slash)));
        const TContainerDmObject* read = slash == std::string::npos ? &library : cell.get();
        if (read && read->ListedAtAnotherName(FromNative(name), static_cast<unsigned long long>(looked.st_ino)))
            ThrowBelowReplaced(library.GetName(), below);
    }
    return looked;
}

// Below a library, one folder at a time from its parent, never following a
// link (one accepted at the open aside). For a change, none of the user's
// own that another could have exchanged at its name is taken unless it is
// the one the user last had there.
// @p libraryFolderSt: the library folder's fstat, as @p fd holds it.
TFd OpenBelowOneByOne(TFd fd, const TContainerDmObject& library, const std::string& folder, const std::string& below,
                      EHeldFor purpose, const struct stat& libraryFolderSt)
{
    std::string reached = folder;
    // The fstat of the folder @p fd holds, where one was taken (a folder's own is asked only when needed).
    struct stat current = libraryFolderSt;
    bool known = true;
    for (std::size_t start = 0; start < below.size();) {
        std::size_t end = below.find('/', start);
        if (end == std::string::npos)
            end = below.size();
        const std::string name = below.substr(start, end - start);
        reached += "/" + name;
        struct stat looked {};
        if (purpose == EHeldFor::Change)
            looked = RefuseExchangedOwnFolder(fd.Get(), library, below.substr(0, end), known ? &current : nullptr);
        TFd next(OpenBelow(fd.Get(), name, reached, library.GetName(), below.substr(0, end), purpose));
        known = false;
        if (S_ISDIR(looked.st_mode)) {
            if (::fstat(next.Get(), &current) != 0 || current.st_dev != looked.st_dev ||
                current.st_ino != looked.st_ino)
                ThrowBelowReplaced(library.GetName(), below.substr(0, end));
            known = true;
        }
        fd = std::move(next);
        start = end + 1;
    }
    return fd;
}

// The way that leads to @p path below the library folder @p folder: the
// innermost accepted link's on the path (its verdict takes in the way to
// its library too), else the library's own.
TWayVerdict InnermostWay(const TContainerDmObject& library, const std::string& folder, const std::string& path)
{
    const std::lock_guard<std::mutex> lock(gLinksMutex);
    if (!AcceptedLinks().empty())
        for (std::string above = path; above.size() > folder.size(); above = Clean(fs::path(above).parent_path()))
            if (const auto found = AcceptedLinks().find(above); found != AcceptedLinks().end())
                return found->second.way;
    return HeldIdentity(library).way;
}

// A way judged read-only as it is (the user may not write where it leads)
// leads a change into the folder @p fd below it, which the user may write,
// only where each steerer that could not have written the folder it led
// to may write this one.
void RefuseWhereForgiven(const TContainerDmObject& library, const std::string& folder, const std::string& path, int fd)
{
    const TWayVerdict way = InnermostWay(library, folder, path);
    if (way.forgiven.empty())
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !UserMayWrite("/proc/self/fd/" + std::to_string(fd), st))
        return;
    TWayVerdict here = JudgeWay(path, way.forgiven);
    RequireReached(here, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    if (!here.unresolved.empty())
        throw TModelError(WaySentence(QuotedPath(path), here) + "; nothing was changed");
    if (here.changeRefused)
        throw TModelError(WaySentence(QuotedPath(path), here.leadsTo, here.by, false,
                                      CStringU(": it takes no change; nothing was changed")));
}

} // namespace

bool ReadFolderIdentity(const std::string& path, TFolderIdentity& identity)
{
    // The walk the way's judgement takes too: what is held is what it reached.
    struct stat st;
    bool throughLink = false;
    unsigned linkOwner = 0;
    if (!LookAtWay(path, st, throughLink, linkOwner) || !S_ISDIR(st.st_mode))
        return false;
    identity.id = IdOf(st);
    identity.throughLink = throughLink;
    identity.linkOwner = linkOwner;
    return true;
}

TWayVerdict AcceptLinkedFolder(const std::string& path, const std::vector<TSteerer>& library)
{
    // Its own steerers and those of the way to its library: whoever could
    // have put its library in place could have put this link there.
    const std::string clean = Clean(path);
    TWayVerdict way = JudgeWay(clean, library);
    if (!way.unresolved.empty() || !way.reachedFolder)
        return {};
    // What is held is what was judged.
    const TFileId reached{way.reachedDevice, way.reachedInode};
    const std::lock_guard<std::mutex> lock(gLinksMutex);
    auto& accepted = AcceptedLinks()[clean];
    if (!accepted.way.Passes())
        --gSteeredLinks;
    accepted = {reached, way};
    if (!way.Passes())
        ++gSteeredLinks;
    return way;
}

void ForgetAcceptedLinks()
{
    const std::lock_guard<std::mutex> lock(gLinksMutex);
    AcceptedLinks().clear();
    gSteeredLinks = 0;
}

const TFolderIdentity& HeldIdentity(const TContainerDmObject& library)
{
    static const TFolderIdentity none;
    const TLibraryData* data = TLibraryData::Of(library);
    return data ? data->folder : none;
}

void HoldAgain(TContainerDmObject& library, const TFolderIdentity& identity)
{
    if (TLibraryData* data = TLibraryData::Of(library))
        data->folder = identity;
}

void HoldAsMade(TContainerDmObject& library, const TFileId& made)
{
    const TFolderIdentity& read = HeldIdentity(library);
    // The way judged was to what the name reached, not to the folder made:
    // a folder of the user's making is judged again at the next open.
    if (made != TFileId{} && (read.id != made || read.throughLink))
        HoldAgain(library, TFolderIdentity{made, false, 0, {}, {}});
}

void HoldForArrivedLink(TContainerDmObject& library, const std::string& below)
{
    if (TLibraryData* data = TLibraryData::Of(library); data && data->folder.arrivedLink.empty())
        data->folder.arrivedLink = below.empty() ? std::string(".") : below;
}

TFd OpenHeldFolder(const fs::path& given, TFileId* id, EHeldFor purpose)
{
    const std::string path = Clean(given.is_relative() ? fs::absolute(given) : given);
    std::string folder;
    const auto library = HolderOf(path, folder);
    TFd fd;
    if (!library) {
        fd = OpenUnheldFolder(path);
    } else {
        struct stat libraryFolderSt {};
        fd.Reset(OpenLibraryFolder(*library, folder, purpose, &libraryFolderSt));
        if (path.size() > folder.size()) {
            const std::string below = path.substr(folder == "/" ? 1 : folder.size() + 1);
            // A read takes the whole path in one call where the kernel can.
            TFd beneath(purpose == EHeldFor::Read ? OpenBeneath(fd.Get(), below) : -1);
            fd = beneath.Get() >= 0
                     ? std::move(beneath)
                     : OpenBelowOneByOne(std::move(fd), *library, folder, below, purpose, libraryFolderSt);
        }
        if (purpose == EHeldFor::Change) {
            RefuseWhereForgiven(*library, folder, path, fd.Get());
            gWriteOwnFoldersMet();
        }
    }
    if (id) {
        struct stat st;
        if (::fstat(fd.Get(), &st) != 0)
            ThrowErrno("cannot read the folder", path);
        *id = IdOf(st);
    }
    return fd;
}

void CheckHeldPath(const fs::path& given, EHeldFor purpose)
{
    const std::string path = Clean(given.is_relative() ? fs::absolute(given) : given);
    for (const auto& library : TCore::GetInstance().GetLibraries(true)) {
        if (!library->IsMissing() && HeldIdentity(*library).id != TFileId{} &&
            Clean(Native(library->GetPath())) == path) {
            ::close(OpenLibraryFolder(*library, path, purpose));
            return;
        }
    }
    const fs::path parent = fs::path(path).parent_path();
    const TFd folder = OpenHeldFolder(parent.empty() ? fs::path("/") : parent, nullptr, purpose);
    // What a change takes away or renames is judged as the folders on its way are.
    std::string below;
    if (purpose == EHeldFor::Change)
        if (const auto library = LibraryHolding(path, below); library && !below.empty()) {
            RefuseExchangedOwnFolder(folder.Get(), *library, below);
            gWriteOwnFoldersMet();
        }
}

void CheckHeldEntry(const fs::path& given, const TFileId& id)
{
    const std::string path = Clean(given.is_relative() ? fs::absolute(given) : given);
    std::string below;
    const auto library = LibraryHolding(path, below);
    if (!library || below.empty() || id == TFileId{})
        return CheckHeldPath(given);
    const fs::path parent = fs::path(path).parent_path();
    const TFd folder = OpenHeldFolder(parent.empty() ? fs::path("/") : parent, nullptr, EHeldFor::Change);
    const struct stat looked = RefuseExchangedOwnFolder(folder.Get(), *library, below);
    gWriteOwnFoldersMet();
    // The folder judged is the one the change will take: an exchange since
    // the change looked at the name leaves the other one alone.
    if (S_ISDIR(looked.st_mode) && IdOf(looked) != id)
        ThrowBelowReplaced(library->GetName(), below);
}

void RequireHeldLibraryFolder(const std::string& folder, const TFileId& id)
{
    const std::string path = Clean(folder);
    for (const auto& library : TCore::GetInstance().GetLibraries(true)) {
        const TFolderIdentity& held = HeldIdentity(*library);
        if (library->IsMissing() || held.id == TFileId{} || Clean(Native(library->GetPath())) != path)
            continue;
        if (held.id != id)
            ThrowLibraryReplaced(library->GetName());
        return;
    }
}

std::shared_ptr<TContainerDmObject> LibraryHolding(const std::string& given, std::string& below)
{
    const std::string path = Clean(given);
    std::string folder;
    const auto library = HolderOf(path, folder);
    below.clear();
    if (library && path.size() > folder.size())
        below = path.substr(folder == "/" ? 1 : folder.size() + 1);
    return library;
}

void CheckHeldLibraryFolders(const std::vector<fs::path>& names)
{
    std::unordered_set<std::string> asked;
    for (const fs::path& name : names)
        asked.insert(Clean(name.is_relative() ? fs::absolute(name) : name));
    for (const auto& library : TCore::GetInstance().GetLibraries(true)) {
        if (library->IsMissing() || HeldIdentity(*library).id == TFileId{})
            continue;
        const std::string folder = Clean(Native(library->GetPath()));
        if (asked.count(folder) != 0)
            ::close(OpenLibraryFolder(*library, folder, EHeldFor::Change));
    }
}

namespace {

// Finds what refuses @p object for @p purpose; with @p sentence, says it.
bool FindSteeredRefusal(const TBaseObject& object, EHeldFor purpose, CStringU* sentence)
{
    const auto* dm = dynamic_cast<const TDmObject*>(&object);
    const auto library = dm ? dm->GetLibrary() : nullptr;
    if (!library || library->IsMissing())
        return false;
    const bool read = purpose == EHeldFor::Read;
    const TWayVerdict& way = HeldIdentity(*library).way;
    if (read ? way.readRefused : way.changeRefused) {
        if (sentence)
            *sentence = WaySentence(LibraryText(library->GetName()), way, read);
        return true;
    }
    const std::lock_guard<std::mutex> lock(gLinksMutex);
    if (gSteeredLinks == 0)
        return false;
    const std::string folder = Clean(Native(library->GetPath()));
    for (std::string path = Clean(Native(object.GetPath())); path.size() > folder.size() && IsInside(path, folder);
         path = Clean(fs::path(path).parent_path())) {
        const auto found = AcceptedLinks().find(path);
        if (found == AcceptedLinks().end() || !(read ? found->second.way.readRefused : found->second.way.changeRefused))
            continue;
        if (sentence)
            *sentence = WaySentence(BelowText(library->GetName(), path.substr(folder == "/" ? 1 : folder.size() + 1)),
                                    found->second.way, read);
        return true;
    }
    return false;
}

} // namespace

bool IsSteeredAway(const TBaseObject& object) { return FindSteeredRefusal(object, EHeldFor::Change, nullptr); }

CStringU SteeredRefusal(const TBaseObject& object, EHeldFor purpose)
{
    CStringU sentence;
    FindSteeredRefusal(object, purpose, &sentence);
    return sentence;
}

void RequireVersionedWhereRepositoryReaches(const fs::path& path)
{
    const std::string entry = Clean(fs::absolute(path).lexically_normal().string());
    std::string folder;
    const auto library = HolderOf(entry, folder);
    if (!library || entry == folder)
        return;
    // The innermost way on the path: an accepted link's verdict takes in
    // the way to its library too.
    TWayVerdict way = HeldIdentity(*library).way;
    std::string wayEnd = folder;
    {
        const std::lock_guard<std::mutex> lock(gLinksMutex);
        for (std::string above = Clean(fs::path(entry).parent_path()); above.size() > folder.size();
             above = Clean(fs::path(above).parent_path())) {
            if (const auto found = AcceptedLinks().find(above); found != AcceptedLinks().end()) {
                way = found->second.way;
                wayEnd = above;
                break;
            }
        }
    }
    if (!way.repository)
        return;
    // Below the library's own folder, with no link of a committer's on the
    // way, the names are the user's own choice: an entry the user made
    // there (a cell or view not yet managed) is the user's to take away.
    if (wayEnd == folder)
        if (struct stat st; ::lstat(entry.c_str(), &st) == 0 && st.st_uid == ::geteuid())
            return;
    const std::string reached = way.repositoryReached + entry.substr(wayEnd.size());
    if (AnswerFor(reached) == ESvnAnswer::Unasked)
        AskAbout({reached});
    if (AnswerFor(reached) == ESvnAnswer::Versioned)
        return;
    throw TModelError(WaySentence(QuotedPath(entry), reached, *way.repository, false,
                                  ": svn never takes unversioned work away, so neither does a change through it; "
                                  "nothing was changed"));
}

bool CopiedPrivately(const fs::path& path)
{
    const std::string entry = Clean(fs::absolute(path).lexically_normal().string());
    std::string folder;
    const auto library = HolderOf(entry, folder);
    if (!library)
        return false;
    if (HeldIdentity(*library).way.readPrivately)
        return true;
    const std::lock_guard<std::mutex> lock(gLinksMutex);
    for (std::string above = entry; above.size() > folder.size(); above = Clean(fs::path(above).parent_path()))
        if (const auto found = AcceptedLinks().find(above);
            found != AcceptedLinks().end() && found->second.way.readPrivately)
            return true;
    return false;
}

bool LeadsOutsideDesign(const fs::path& link, const std::string& target)
{
    std::error_code error;
    const fs::path reached =
        fs::weakly_canonical(fs::path(target).is_absolute() ? fs::path(target) : link.parent_path() / target, error);
    if (error)
        return true;
    for (const auto& library : TCore::GetInstance().GetLibraries(true)) {
        if (library->IsMissing())
            continue;
        const fs::path folder = fs::weakly_canonical(Native(library->GetPath()), error);
        if (!error && IsInside(Clean(reached), Clean(folder)))
            return false;
    }
    return true;
}

void ThrowLibraryReplaced(const CStringU& name)
{
    throw TModelError(CStringU("library '") + name +
                      "' was replaced on disk since the design was opened: nothing was changed; reload the design "
                      "(`libdefs open`)");
}

} // namespace qor::core::detail
