#pragma once
// Reading the --xml output of svn status, info, log and propget.

#include <QByteArray>
#include <QString>

#include <vector>

namespace qvcs::svn {

/// @brief One entry of "svn status --xml [-v] [-u]".
struct TSvnStatusEntry {
    QString path;  ///< as svn printed it (absolute for absolute targets)
    QString item;  ///< wc-status item: normal, modified, added, unversioned, missing, conflicted, ...
    QString props; ///< wc-status props
    bool treeConflicted = false;
    bool copied = false;    ///< scheduled with history: part of a copy or move not yet committed
    bool wcLocked = false;  ///< the working copy is locked here (a client stopped in the middle)
    QString revision;       ///< working revision (empty when none)
    QString commitRevision; ///< last changed revision
    QString ownLockOwner;   ///< owner of a lock whose token this working copy holds
    QString ownLockToken;   ///< that token
    QString reposItem;      ///< repos-status item (with -u): none, modified, added, deleted, ...
    QString reposLockOwner; ///< owner of the lock in the repository (with -u)
    QString reposLockToken; ///< that lock's token: the copy's own lock only when it is ownLockToken
    QString reposRevision;  ///< the repository revision the entry was compared with (with -u)
    QString movedFrom;      ///< where svn moved the entry from, relative to it ("../old"); empty when not moved
    QString movedTo;        ///< where svn moved the entry to, relative to it ("../new"); empty when not moved away

    bool IsConflicted() const { return item == "conflicted" || props == "conflicted" || treeConflicted; }
    bool IsVersioned() const { return item != "unversioned" && item != "ignored" && item != "external"; }
    /// Anything that a commit or a discard would act on.
    bool IsChanged() const
    {
        return (item != "normal" && item != "ignored" && item != "external") || props == "modified";
    }
};

/// @brief One entry of "svn info --xml".
struct TSvnInfoEntry {
    QString path;
    QString kind; ///< file or dir
    QString revision;
    QString url;
    QString relativeUrl; ///< "^/trunk/lib"
    QString root;
    QString wcRoot;
};

/// @brief One entry of "svn log --xml".
struct TSvnLogEntry {
    QString revision;
    QString author;
    QString date;
    QString message;
};

/// @brief One property of one target of "svn propget --xml".
struct TSvnPropertyEntry {
    QString path; ///< the target's path or URL
    QString name;
    QString value;
};

/// @return false with error set when the text is no well-formed answer
/// (a status leaves entries unchanged then).
bool gParseStatus(const QByteArray& xml, std::vector<TSvnStatusEntry>& entries, QString& error);
bool gParseInfo(const QByteArray& xml, std::vector<TSvnInfoEntry>& entries, QString& error);
bool gParseLog(const QByteArray& xml, std::vector<TSvnLogEntry>& entries, QString& error);
bool gParseProperties(const QByteArray& xml, std::vector<TSvnPropertyEntry>& entries, QString& error);

/// @brief The branch of a repository-relative URL: "trunk", "branches/x" or
/// "tags/x" when the path starts so, else empty.
QString gBranchOf(const QString& relativeUrl);

} // namespace qvcs::svn
