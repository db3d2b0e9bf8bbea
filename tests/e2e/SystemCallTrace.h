#pragma once
// Reads what `strace -f -o FILE` wrote of a run of the program and counts,
// per step of its script, the file-system calls that touch one folder tree
// and the runs of svn. A step begins where the script opens the missing file
// "<marks>/mark-<step>"; calls before the first mark belong to step "".

#include <map>
#include <string>
#include <vector>

namespace e2e {

/// The calls of one step.
struct TStepCalls {
    std::map<std::string, int> folderOpens; ///< path -> openat of it for a listing (opendir)
    std::map<std::string, int> fileOpens;   ///< path -> openat of it as a file
    /// path -> openat of it with O_PATH (a descriptor to walk from or read an
    /// ACL through, a folder's too); one by a name relative to such a
    /// descriptor is counted here only
    std::map<std::string, int> pathOpens;
    int listings = 0;   ///< getdents64, of any folder
    int stats = 0;      ///< newfstatat, statx, stat, lstat of paths in the tree
    int readlinks = 0;  ///< readlink, readlinkat of paths in the tree
    int svnRuns = 0;    ///< execve of svn (anywhere)
    int xattrReads = 0; ///< getxattr, lgetxattr, fgetxattr (anywhere: ACLs are read by descriptor)
    int userIds = 0;    ///< geteuid

    int FolderOpens() const;
    int FileOpens() const;
    int PathOpens() const;
    /// The path opened most often as a folder or as a file, with its count.
    std::pair<std::string, int> MostOpenedFolder() const;
    std::pair<std::string, int> MostOpenedFile() const;
};

/// The system calls strace traces for gParseTrace.
extern const char* const cTracedCalls;

/// @brief Counts the calls of the trace file per step. tree is the folder
/// whose calls count (its own path and everything below it); marks is the
/// folder of the marks.
std::map<std::string, TStepCalls> gParseTrace(const std::string& traceFile, const std::string& tree,
                                              const std::string& marks);

/// One call of a trace written with `strace -y`, in the order the calls began.
struct TTracedCall {
    std::string name;               ///< the system call
    std::vector<std::string> paths; ///< the paths it names: quoted arguments and the files of descriptors
    /// True when one of its paths is tree or lies inside it.
    bool Touches(const std::string& tree) const;
};

/// The system calls strace traces for gParseOrderedTrace: the flushes and renames.
extern const char* const cFlushAndRenameCalls;

/// @brief The calls of a trace of `strace -f -y` per step, in order (marks as
/// for gParseTrace). A name relative to a descriptor's folder is joined to it.
std::map<std::string, std::vector<TTracedCall>> gParseOrderedTrace(const std::string& traceFile,
                                                                   const std::string& marks);

} // namespace e2e
