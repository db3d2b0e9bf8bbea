#pragma once
// What the files of the steering rule share: what one open looked at (the
// walk's cache), and the steps between the walk, the accounts, the rights,
// the repository's reach, the verdicts and the sentences. Everything here
// is used under gMutex.

#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/steering/OwnFolders.h"
#include "platform/core/steering/RepositoryReach.h"
#include "platform/core/steering/SteeredWays.h"
#include "platform/core/steering/WorkingCopyFinder.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qor::core::detail::steering {

// Links followed on one way before it counts as a loop (the kernel's bound).
constexpr int kMaxLinks = 40;
// Descriptors the looks of one open keep before it lets go of them (a folder
// let go is opened again from its own, and must still be the one walked).
constexpr int kMaxKeptDescriptors = 256;

// The entries of a POSIX ACL beyond the permission bits.
struct TAcl {
    bool extended = false;
    bool unreadable = false; ///< it exists, but could not be read
    unsigned groupObj = 0;   ///< the owning group's entry (the bits show the mask)
    unsigned mask = 7;
    std::vector<std::pair<unsigned, unsigned>> users;  ///< named users and their permissions
    std::vector<std::pair<unsigned, unsigned>> groups; ///< named groups and their permissions
};

/// descriptors the looks hold now
extern int gKeptDescriptors;

// A folder or file a walk reached: its identity, and a path-only
// descriptor while one is needed (NodeFd opens it from its folder and checks
// it is still that file).
struct TNode : std::enable_shared_from_this<TNode> {
    int fd = -1; ///< -1 until needed, and once let go
    struct stat st {};
    std::shared_ptr<TNode> parent; ///< the folder holding it; none for the root
    std::string name;              ///< its name there
    std::string path;              ///< its name from the root, links resolved
    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode() { Release(); }
    void Hold(int descriptor)
    {
        Release();
        fd = descriptor;
        ++gKeptDescriptors;
    }
    void Release()
    {
        if (fd < 0)
            return;
        ::close(fd);
        fd = -1;
        --gKeptDescriptors;
    }
};
using TNodePtr = std::shared_ptr<TNode>;

// What one name of a held folder led to.
struct TEdge {
    TNodePtr reached;               ///< none: it led nowhere (see why)
    std::vector<TSteerer> steerers; ///< of this step and, for a link, of its target's way
    int links = 0;                  ///< links followed
    bool isLink = false;
    unsigned linkOwner = 0;
    std::string why; ///< why it led nowhere
    int error = 0;   ///< the errno of that
    bool busy = false;
};

// Who a steerer's rights are judged for: one account, an account whose
// only tie to the folder is one group, or anyone at all.
struct TSubject {
    enum class EKind { Account, OfGroup, Anyone } kind = EKind::Account;
    unsigned id = 0;                  ///< the account, or the group
    std::optional<unsigned> memberOf; ///< an unknown account's one group
    std::tuple<int, unsigned, long long> Key() const
    {
        return {static_cast<int>(kind), id, memberOf ? static_cast<long long>(*memberOf) : -1};
    }
};

// What one open looked at.
struct TLooked {
    TNodePtr root;
    std::map<std::pair<const TNode*, std::string>, TEdge> edges;
    /// looks at names of held folders taken ahead, by the workers (LookAtOnce)
    std::map<std::pair<const TNode*, std::string>, std::pair<struct stat, TOwnFolderMark>> ahead;
    std::vector<std::weak_ptr<TNode>> holding; ///< nodes that opened their descriptor
    std::map<std::pair<dev_t, ino_t>, TAcl> acls;
    /// groups of users by id; none: unknown to the account database
    std::map<unsigned, std::optional<std::vector<gid_t>>> groups;
    std::map<unsigned, std::vector<unsigned>> members;   ///< accounts of a group, by its id
    std::map<unsigned, std::vector<unsigned>> primaries; ///< accounts by primary group, one pass
    bool primariesRead = false;
    std::map<unsigned, bool> harmlessGroups;
    std::map<unsigned, std::optional<unsigned>> soleAccounts; ///< groups that stand for one account

    std::optional<unsigned> self;                    ///< the user, asked once per open
    std::optional<std::vector<gid_t>> processGroups; ///< this process's groups, asked once per open
    /// whether a subject reaches a node (may search every folder above it)
    /// and the bits it has there
    std::map<std::pair<std::tuple<int, unsigned, long long>, const TNode*>, std::pair<bool, unsigned>> reach;
    TWorkingCopyFinder roots; ///< the working copy holding each folder looked at
    /// working copy roots by whether only the harmless steer them
    std::map<std::string, bool> userAlone;
    /// steps and folders reached that a question to svn could decide
    std::set<std::string> toAsk;
    bool asked = false;
};

extern std::mutex gMutex;
extern int gLookDepth; ///< TWayLooks alive
TLooked& Looked();

// Forgets what one judgement looked at, unless a TWayLooks keeps it.
struct TForgetOutsideLooks {
    ~TForgetOutsideLooks()
    {
        if (gLookDepth == 0)
            Looked() = TLooked{};
    }
};

// Paths (WayWalk.cpp).
std::string ProcName(int fd);
std::string Parent(const std::string& path);
std::string Child(const std::string& folder, const std::string& name);
std::vector<std::string> Components(const std::string& path);

// Accounts and ACLs (Accounts.cpp).
TAcl ReadAcl(const std::string& name, const std::string& path, bool noFollow = false);
const TAcl& AclOf(const struct stat& st, const std::string& name, const std::string& path, bool noFollow = false);
const TAcl& AclOf(TNode& node);
const std::optional<std::vector<gid_t>>& GroupsOf(unsigned uid);
bool IsKnown(unsigned uid);
const std::vector<unsigned>& MembersOf(unsigned gid);
unsigned Self();
/// the groups this process has, asked once per open
const std::vector<gid_t>& ProcessGroups();
std::optional<unsigned> SoleAccountOf(unsigned gid);
bool Harmless(const TSteerer& steerer);
std::optional<unsigned> UnknownsGroup(unsigned uid, const struct stat& folder);
void Push(std::vector<TSteerer>& steerers, TSteerer steerer);

// The walk and its cache (WayWalk.cpp).
int NodeFd(TNode& node, std::string& why, int& error);
void AddHolderWriters(const std::string& step, const struct stat& st, const TAcl& acl, const struct stat& entry,
                      bool viaLink, std::vector<TSteerer>& steerers);
void AddLinkSteerersOf(const std::string& link, const std::string& folder, const struct stat& st,
                       const struct stat& folderSt, const TAcl& acl, std::vector<TSteerer>& steerers);
TNodePtr Root(std::string& why, int& error);
TEdge& Step(const TNodePtr& folder, const std::string& name, int budget);
TNodePtr Walk(const std::string& text, TNodePtr from, std::vector<TSteerer>& steerers, int& budget, std::string& why,
              int& error, const TEdge** last = nullptr);
void TrimDescriptors();
TNodePtr WalkWay(const std::string& path, std::vector<TSteerer>& steerers, std::string& why, int& error,
                 const TEdge** last = nullptr);

// Rights (Rights.cpp).
bool InGroup(const TSubject& subject, unsigned gid);
unsigned Bits(const TSubject& subject, const struct stat& st, const TAcl& acl);
std::vector<TSubject> SubjectsOf(const TSteerer& steerer);
std::pair<bool, unsigned> Reach(const TSubject& subject, TNode& node);
bool MayAt(const TSteerer& steerer, TNode& node, unsigned wanted);
bool HasBits(const TSteerer& steerer, const struct stat& st, unsigned wanted, const std::string* path);
bool UserMayWriteLocked(const std::string& path, const struct stat& st);
/// whether the user may write what @p node is (its ACL too)
bool UserMayWriteNode(TNode& node);
/// whether only the harmless may write the folder of @p st (its ACL cannot
/// grant more than its group bits show)
bool OnlyHarmlessMayWriteFolder(const struct stat& st);

// The repository's reach (RepositorySteerers.cpp).
bool IsInside(const std::string& inner, const std::string& outer);
std::string WorkingCopyRoot(const std::string& folder);
bool AddEntryWriters(const TNodePtr& folder, const std::string& name, std::vector<TSteerer>& writers);
bool AllHarmless(const std::vector<TSteerer>& steerers);
bool UserAloneSteers(const std::string& root);
void AddRepositorySteerers(const std::string& step, const std::string& folder, bool viaLink,
                           std::vector<TSteerer>& steerers);
bool KnownUnversioned(const std::string& step);
bool RepositoryReaches(const TSteerer& steerer, const std::string& reached);
bool VersionedInReach(const std::string& path, const std::string* repository = nullptr);
void NoteToAsk(const TSteerer& steerer, const std::string& reached);

// Verdicts (Verdicts.cpp).
TWayVerdict JudgeReachedLocked(TNode& node, const std::vector<TSteerer>& steerers);
TWayVerdict Unresolved(const std::string& path, std::string why);

// Sentences (WaySentences.cpp).
CStringU Quoted(const std::string& path);
std::string QuotedText(const std::string& path);

} // namespace qor::core::detail::steering
