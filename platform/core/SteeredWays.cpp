#include "platform/core/SteeredWays.h"

#include "platform/core/FileIo.h"
#include "platform/core/WorkerPool.h"

#include "foundation/MessageQuote.h"

#include <grp.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace qor::core::detail {

namespace {

// Links followed on one way before it counts as a loop (the kernel's bound).
constexpr int kMaxLinks = 40;

struct TLook {
    bool ok = false;
    struct stat st {};
};

// What one open looked at, each path once.
struct TLooked {
    std::map<std::string, TLook> entries;       ///< lstat by path
    std::map<std::string, std::string> targets; ///< readlink by path
    std::map<std::string, std::string> roots;   ///< folder -> root of its working copy ("" none)
    /// groups of users by id; none: unknown to the account database
    std::map<unsigned, std::optional<std::vector<gid_t>>> groups;
    std::map<unsigned, bool> privateGroups; ///< whether a group is the user's own, by id
};

std::mutex gMutex;
int gLookDepth = 0; ///< TWayLooks alive
TLooked& Looked()
{
    static TLooked looked;
    return looked;
}

// Forgets what one judgement looked at, unless a TWayLooks keeps it.
struct TForgetOutsideLooks {
    ~TForgetOutsideLooks()
    {
        if (gLookDepth == 0)
            Looked() = TLooked{};
    }
};

const TLook& Lstat(const std::string& path)
{
    auto& entries = Looked().entries;
    if (const auto found = entries.find(path); found != entries.end())
        return found->second;
    TLook look;
    look.ok = ::lstat(path.c_str(), &look.st) == 0;
    return entries.emplace(path, look).first->second;
}

std::string Readlink(const std::string& path)
{
    auto& targets = Looked().targets;
    if (const auto found = targets.find(path); found != targets.end())
        return found->second;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return targets.emplace(path, target).first->second;
}

std::string Parent(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string Child(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool IsInside(const std::string& inner, const std::string& outer)
{
    return inner == outer || outer == "/" ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

// The root of the working copy holding the folder @p folder (no links in
// it): the nearest folder at or above it with svn's ".svn" folder.
std::string WorkingCopyRoot(const std::string& folder)
{
    auto& roots = Looked().roots;
    std::vector<std::string> asked;
    std::string root;
    for (std::string at = folder;; at = Parent(at)) {
        if (const auto found = roots.find(at); found != roots.end()) {
            root = found->second;
            break;
        }
        asked.push_back(at);
        const TLook& look = Lstat(Child(at, ".svn"));
        if (look.ok && S_ISDIR(look.st.st_mode)) {
            root = at;
            break;
        }
        if (at == "/")
            break;
    }
    for (const std::string& at : asked)
        roots[at] = root;
    return root;
}

// A group the owner @p owner of a step in the folder @p folder belongs to
// whatever the account database says: only that group, besides the
// folder's owner, may write there.
std::optional<unsigned> GroupOfWriter(unsigned owner, const struct stat& folder)
{
    if (owner != folder.st_uid && (folder.st_mode & S_IWGRP) != 0 && (folder.st_mode & S_IWOTH) == 0)
        return folder.st_gid;
    return std::nullopt;
}

void AddLinkSteerersLocked(const std::string& link, const std::string& folder, const struct stat& st,
                           const struct stat& folderSt, std::vector<TSteerer>& steerers)
{
    steerers.push_back({TSteerer::EKind::User, st.st_uid, GroupOfWriter(st.st_uid, folderSt), link, {}, true});
    if (std::string root = WorkingCopyRoot(folder); !root.empty())
        steerers.push_back({TSteerer::EKind::Repository, 0, std::nullopt, link, std::move(root), true});
}

// Resolves the absolute @p path as the kernel would, adding the steerers of
// every link met; a missing step and what follows are taken as written.
// Empty for a loop of links.
std::string Resolve(const std::string& path, std::vector<TSteerer>& steerers, int& budget)
{
    std::string reached = "/";
    for (const std::string& name : Components(path)) {
        if (name == ".")
            continue;
        if (name == "..") {
            reached = Parent(reached);
            continue;
        }
        const std::string next = Child(reached, name);
        const TLook& look = Lstat(next);
        if (!look.ok || !S_ISLNK(look.st.st_mode)) {
            reached = next;
            continue;
        }
        if (--budget < 0)
            return {};
        AddLinkSteerersLocked(next, reached, look.st, Lstat(reached).st, steerers);
        const std::string target = Readlink(next);
        if (target.empty())
            return {};
        reached = Resolve(target[0] == '/' ? target : Child(reached, target), steerers, budget);
        if (reached.empty())
            return {};
    }
    return reached;
}

// The groups of the user @p uid; none when the account database does not know it.
const std::optional<std::vector<gid_t>>& GroupsOf(unsigned uid)
{
    auto& groups = Looked().groups;
    if (const auto found = groups.find(uid); found != groups.end())
        return found->second;
    passwd entry;
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    std::optional<std::vector<gid_t>> list;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result) {
        int count = 64;
        list.emplace(static_cast<std::size_t>(count));
        if (::getgrouplist(result->pw_name, result->pw_gid, list->data(), &count) < 0) {
            list->resize(static_cast<std::size_t>(count));
            ::getgrouplist(result->pw_name, result->pw_gid, list->data(), &count);
        }
        list->resize(static_cast<std::size_t>(count > 0 ? count : 0));
    }
    return groups.emplace(uid, std::move(list)).first->second;
}

// Whether @p steerer belongs to the group @p gid: by the account database,
// or by the folder it wrote its step in.
bool InGroup(const TSteerer& steerer, unsigned gid)
{
    switch (steerer.kind) {
    case TSteerer::EKind::Group:
        return steerer.id == gid;
    case TSteerer::EKind::User: {
        if (steerer.memberOf == gid)
            return true;
        const auto& groups = GroupsOf(steerer.id);
        if (!groups)
            return false;
        for (const gid_t group : *groups)
            if (group == gid)
                return true;
        return false;
    }
    default:
        return false;
    }
}

// The permission bits (read 4, write 2, search 1) @p steerer has on @p st.
unsigned Bits(const TSteerer& steerer, const struct stat& st)
{
    if (steerer.kind == TSteerer::EKind::User && st.st_uid == steerer.id)
        return (st.st_mode >> 6) & 7u;
    if (InGroup(steerer, st.st_gid))
        return (st.st_mode >> 3) & 7u;
    return st.st_mode & 7u;
}

// Whether @p steerer could have written the folder @p end (no links in its
// path): it may write the folder itself, or a folder above it (where it
// could have put any folder in its place; in a sticky folder only in place
// of its own), searching the folders down to there.
bool MayChange(const TSteerer& steerer, const std::string& end)
{
    const std::vector<std::string> names = Components(end);
    std::string at = "/";
    for (std::size_t i = 0;; ++i) {
        const TLook& look = Lstat(at);
        if (!look.ok)
            return false;
        const unsigned bits = Bits(steerer, look.st);
        if (i == names.size())
            return (bits & 3u) == 3u;
        if ((bits & 3u) == 3u) {
            if ((look.st.st_mode & S_ISVTX) == 0)
                return true;
            const TLook& child = Lstat(Child(at, names[i]));
            if (steerer.kind == TSteerer::EKind::User && child.ok && child.st.st_uid == steerer.id)
                return true;
        }
        if ((bits & 1u) == 0)
            return false;
        at = Child(at, names[i]);
    }
}

// Whether @p steerer could have read the folder @p end (no links in its path).
bool MayRead(const TSteerer& steerer, const std::string& end)
{
    const std::vector<std::string> names = Components(end);
    std::string at = "/";
    for (std::size_t i = 0;; ++i) {
        const TLook& look = Lstat(at);
        if (!look.ok)
            return false;
        const unsigned bits = Bits(steerer, look.st);
        if (i == names.size())
            return (bits & 5u) == 5u;
        if ((bits & 1u) == 0)
            return false;
        at = Child(at, names[i]);
    }
}

// The user and the superuser steer nothing against the user; nor does the
// user's private group: the user's primary group, of the user's name, that
// names no other member.
bool Harmless(const TSteerer& steerer)
{
    if (steerer.kind == TSteerer::EKind::User)
        return steerer.id == ::geteuid() || steerer.id == 0;
    if (steerer.kind != TSteerer::EKind::Group)
        return false;
    auto& known = Looked().privateGroups;
    if (const auto found = known.find(steerer.id); found != known.end())
        return found->second;
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(16384);
    passwd user;
    passwd* self = nullptr;
    std::vector<char> userBuffer(16384);
    const bool own = ::getgrgid_r(steerer.id, &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
                     (result->gr_mem == nullptr || result->gr_mem[0] == nullptr) &&
                     ::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &self) == 0 && self &&
                     self->pw_gid == steerer.id && std::string(self->pw_name) == result->gr_name;
    known.emplace(steerer.id, own);
    return own;
}

bool HasBits(const TSteerer& steerer, const struct stat& st, unsigned wanted)
{
    return (Bits(steerer, st) & wanted) == wanted;
}

TWayVerdict JudgeReachedLocked(const std::string& reached, const std::vector<TSteerer>& steerers)
{
    TWayVerdict verdict;
    verdict.leadsTo = reached;
    // Where the user may not write anyway (a read-only kit), the folder is
    // read-only as it is: only the read is judged.
    int userMayWrite = -1;
    for (const TSteerer& steerer : steerers) {
        if (Harmless(steerer))
            continue;
        if (userMayWrite < 0) {
            const TLook& look = Lstat(reached);
            userMayWrite = look.ok && IsWritableByBits(look.st.st_uid, look.st.st_gid, look.st.st_mode) ? 1 : 0;
        }
        bool change = userMayWrite == 0, read = false;
        if (steerer.kind == TSteerer::EKind::Repository) {
            const bool inside = IsInside(reached, steerer.workingCopy);
            change = change || inside;
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            read = inside || MayRead(everyone, reached);
        } else {
            change = change || MayChange(steerer, reached);
            read = MayRead(steerer, reached);
        }
        if (!change && !verdict.changeRefused)
            verdict.by = steerer;
        if (!read && !verdict.readRefused)
            verdict.readBy = steerer;
        verdict.changeRefused = verdict.changeRefused || !change;
        verdict.readRefused = verdict.readRefused || !read;
    }
    if (verdict.Passes())
        verdict.leadsTo.clear(); // said only of a refused way; thousands of libraries keep none
    return verdict;
}

std::string GroupName(unsigned gid)
{
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->gr_name;
    return std::to_string(gid);
}

CStringU Quoted(const std::string& path) { return gQuoteForMessage(FromNative(path), cMessageQuoteLimit, "'"); }

} // namespace

TWayLooks::TWayLooks()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth++ == 0)
        Looked() = TLooked{};
}

TWayLooks::~TWayLooks()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (--gLookDepth == 0)
        Looked() = TLooked{};
}

bool LookedLstat(const std::string& path, struct stat& st)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth == 0)
        return ::lstat(path.c_str(), &st) == 0;
    const TLook& look = Lstat(path);
    if (look.ok)
        st = look.st;
    return look.ok;
}

void LookAtOnce(const std::vector<std::string>& paths)
{
    std::vector<const std::string*> unseen;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gLookDepth == 0)
            return;
        const auto& entries = Looked().entries;
        std::unordered_set<std::string_view> taken;
        for (const std::string& path : paths)
            if (entries.find(path) == entries.end() && taken.insert(path).second)
                unseen.push_back(&path);
    }
    std::vector<TLook> looks(unseen.size());
    gParallelFor(unseen.size(), [&](std::size_t i) { looks[i].ok = ::lstat(unseen[i]->c_str(), &looks[i].st) == 0; });
    const std::lock_guard<std::mutex> lock(gMutex);
    auto& entries = Looked().entries;
    for (std::size_t i = 0; i < unseen.size(); ++i)
        entries.emplace(*unseen[i], looks[i]);
}

std::vector<TSteerer> DefinitionsFileSteerers(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    int budget = kMaxLinks;
    const std::string reached = Resolve(MakeAbsolute(path, "/"), steerers, budget);
    struct stat st;
    if (reached.empty() || ::stat(reached.c_str(), &st) != 0)
        return steerers;
    const std::string folder = Parent(reached);
    steerers.push_back({TSteerer::EKind::User, st.st_uid, GroupOfWriter(st.st_uid, Lstat(folder).st), path, {}, false});
    if ((st.st_mode & S_IWGRP) != 0)
        steerers.push_back({TSteerer::EKind::Group, st.st_gid, std::nullopt, path, {}, false});
    if ((st.st_mode & S_IWOTH) != 0)
        steerers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
    if (std::string root = WorkingCopyRoot(folder); !root.empty())
        steerers.push_back({TSteerer::EKind::Repository, 0, std::nullopt, path, std::move(root), false});
    return steerers;
}

TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    int budget = kMaxLinks;
    // The links first: a refusal names the most particular steerer.
    std::vector<TSteerer> links;
    const std::string reached = Resolve(path, links, budget);
    if (reached.empty()) {
        TWayVerdict verdict;
        verdict.leadsTo = path;
        return verdict; // a loop reaches no folder to change
    }
    steerers.insert(steerers.begin(), links.begin(), links.end());
    return JudgeReachedLocked(reached, steerers);
}

TWayVerdict JudgeReached(const std::string& reached, const std::vector<TSteerer>& steerers)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return JudgeReachedLocked(reached, steerers);
}

void AddLinkSteerers(const std::string& link, const std::string& folder, const struct stat& st,
                     const struct stat& folderSt, std::vector<TSteerer>& steerers)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    AddLinkSteerersLocked(link, folder, st, folderSt, steerers);
}

bool IsHarmless(const TSteerer& steerer)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return Harmless(steerer);
}

std::vector<TSteerer> ReadersOf(const std::vector<TSteerer>& steerers, const std::string& reached)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> readers;
    for (const TSteerer& steerer : steerers)
        if (!Harmless(steerer) &&
            !(steerer.kind == TSteerer::EKind::Repository && IsInside(reached, steerer.workingCopy)))
            readers.push_back(steerer);
    return readers;
}

bool MayReadEntry(const TSteerer& steerer, const struct stat& st)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return HasBits(steerer, st, S_ISDIR(st.st_mode) ? 5u : 4u);
}

bool MayPassFolder(const TSteerer& steerer, const struct stat& st)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return HasBits(steerer, st, 1u);
}

CStringU QuotedPath(const std::string& path) { return Quoted(path); }

CStringU WaySentence(const CStringU& what, const TWayVerdict& verdict, bool read)
{
    const bool change = !read && verdict.changeRefused;
    return WaySentence(what, verdict.leadsTo, change ? verdict.by : verdict.readBy, !change,
                       change ? CStringU(": it is shown read-only and takes no change")
                              : CStringU(": nothing is copied out of it"));
}

CStringU WaySentence(const CStringU& what, const std::string& leadsTo, const TSteerer& by, bool read,
                     const CStringU& outcome)
{
    const CStringU step = CStringU(by.viaLink ? "the link " : "the definitions file ") + Quoted(by.step);
    CStringU who;
    CStringU why;
    switch (by.kind) {
    case TSteerer::EKind::User:
        who = FromNative("user " + UserName(by.id)) + " (who owns " + step + ")";
        why = read ? "that user may not read there" : "that user may not write there";
        break;
    case TSteerer::EKind::Group:
        who = FromNative("the members of group " + GroupName(by.id)) + " (who may write " + step + ")";
        why = read ? "they may not read there" : "they may not write there";
        break;
    case TSteerer::EKind::Everyone:
        who = CStringU("everyone on this host (who may write ") + step + ")";
        why = read ? "not everyone may read there" : "not everyone may write there";
        break;
    case TSteerer::EKind::Repository:
        who = CStringU("whoever may commit to the working copy ") + Quoted(by.workingCopy) + " (" + step +
              " may be versioned)";
        why = read ? "that folder lies outside the working copy and not everyone may read it"
                   : "that folder lies outside the working copy";
        break;
    }
    const CStringU where = leadsTo.empty() ? CStringU(" is reached") : CStringU(" leads to ") + Quoted(leadsTo);
    return what + where + " by a way that " + who + " steers, and " + why + outcome;
}

} // namespace qor::core::detail
