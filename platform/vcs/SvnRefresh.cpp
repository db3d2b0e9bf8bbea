#include "platform/vcs/SvnRefresh.h"

#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"

#include "platform/core/TDmObject.h"
#include "platform/core/TModelError.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <future>
#include <map>
#include <set>
#include <unordered_set>

namespace qvcs::svn {

using qor::core::TBaseObject;
using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

namespace {

/// Below this many objects of one working copy, svn is asked about them
/// by name; above, about the folder holding them all.
constexpr int cNamedTargetLimit = 64;

QString gPathOf(const TBaseObject& object) { return QDir::cleanPath(gToQString(object.GetPath())); }

bool gIsUnder(const QString& path, const QString& folder)
{
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() &&
                              (folder.endsWith(QLatin1Char('/')) || path[folder.size()] == QLatin1Char('/')));
}

QString gParentOf(const QString& path)
{
    const QString parent = QFileInfo(path).path();
    return parent == path ? QString() : parent;
}

/// The root of the working copy holding path, found on disk (the folder
/// with ".svn"); folders asked once per call.
class TRootFinder {
public:
    QString RootOf(const QString& path)
    {
        QStringList visited;
        QString folder = path;
        QString root;
        while (!folder.isEmpty()) {
            const auto known = m_roots.constFind(folder);
            if (known != m_roots.constEnd()) {
                root = *known;
                break;
            }
            visited << folder;
            if (QFileInfo(folder + QStringLiteral("/.svn")).isDir()) {
                root = folder;
                break;
            }
            folder = gParentOf(folder);
        }
        for (const QString& seen : visited)
            m_roots.insert(seen, root);
        return root;
    }

private:
    QHash<QString, QString> m_roots;
};

QString gCommonFolder(const QStringList& paths)
{
    QString common = paths.front();
    for (const QString& path : paths)
        while (!common.isEmpty() && !gIsUnder(path, common))
            common = gParentOf(common);
    return common;
}

/// The object and everything inside it, outermost first.
void gCollect(const std::shared_ptr<TBaseObject>& object, TObjects& out)
{
    if (!object)
        return;
    out.push_back(object);
    if (object->GetType() == qor::core::eContainerObject)
        for (const auto& child : static_cast<const qor::core::TContainerDmObject&>(*object).GetObjects())
            gCollect(child, out);
}

/// The repository-relative URL of a working copy's root (empty when it
/// cannot be read), from an svn run started now on a worker thread so that
/// it goes alongside the status run instead of after it.
std::future<QString> gStartRootUrl(const QString& root)
{
    return std::async(std::launch::async, [root] {
        const TSvnOutput output =
            gRunSvn({QStringLiteral("info"), QStringLiteral("--xml"), QStringLiteral("--"), gTarget(root)}, 0, false);
        std::vector<TSvnInfoEntry> entries;
        QString error;
        if (!output.Succeeded() || !gParseInfo(output.out, entries, error) || entries.empty())
            return QString();
        return entries.front().relativeUrl;
    });
}

} // namespace

QString gObjectStatusWord(const QString& ownItem, bool ownConflicted, bool conflictedInside, bool obstructedInside,
                          bool changedInside, bool propsModified)
{
    if (ownConflicted || conflictedInside)
        return QStringLiteral("conflicted");
    if (ownItem == QLatin1String("normal")) {
        if (obstructedInside)
            return QStringLiteral("obstructed");
        if (changedInside || propsModified)
            return QStringLiteral("modified");
    }
    return ownItem;
}

TVcsInfoRecords gReadVcsInfo(const TObjects& objects)
{
    // The objects by working copy, each path once.
    TRootFinder finder;
    std::map<QString, QStringList> byRoot;
    QSet<QString> seenPaths;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const QString path = gPathOf(*object);
        if (seenPaths.contains(path))
            continue;
        seenPaths.insert(path);
        // A library, cell or view is a folder, a file lies in one: the
        // finder walks up from there, asking the disk once per folder.
        const QString folder = object->GetType() == qor::core::eContainerObject ? path : gParentOf(path);
        const QString root = folder.isEmpty() ? QString() : finder.RootOf(folder);
        if (!root.isEmpty())
            byRoot[root] << path;
    }

    // One status run (and one info run for the branch, alongside) per
    // working copy.
    std::map<QString, TSvnStatusEntry> status; // sorted: what is inside a folder follows it
    std::vector<std::pair<QString, std::future<QString>>> rootUrlRuns;
    for (const auto& entry : byRoot)
        rootUrlRuns.emplace_back(entry.first, gStartRootUrl(entry.first));
    for (const auto& [root, paths] : byRoot) {
        const QStringList targets = paths.size() <= cNamedTargetLimit ? paths : QStringList{gCommonFolder(paths)};
        std::vector<TSvnStatusEntry> entries;
        try {
            entries = TSvnClient::Status(targets, true);
        } catch (const qor::core::TModelError&) {
            // Without the repository (no network) the local state still
            // shows; only what the repository knows is missing.
            entries = TSvnClient::Status(targets, false);
        }
        for (TSvnStatusEntry& entry : entries) {
            const QString path = entry.path;
            status[path] = std::move(entry);
        }
    }
    std::vector<std::pair<QString, QString>> rootUrls; // root -> its repository-relative URL
    for (auto& [root, run] : rootUrlRuns) {
        const QString url = run.get();
        if (!url.isEmpty())
            rootUrls.emplace_back(root, url);
    }
    auto branchOf = [&](const QString& path) {
        for (const auto& [root, url] : rootUrls)
            if (gIsUnder(path, root))
                return gBranchOf(url + path.mid(root.size()));
        return QString();
    };

    TVcsInfoRecords records;
    std::unordered_set<const TBaseObject*> seen;
    for (const auto& top : objects) {
        TObjects all;
        gCollect(top, all);
        for (const auto& object : all) {
            if (!seen.insert(object.get()).second)
                continue;
            const QString path = gPathOf(*object);
            TVcsInfoRecord record;
            record.object = object->GetObjectPtr();
            const auto own = status.find(path);
            if (own == status.end()) {
                record.status = "unversioned";
                records.push_back(std::move(record));
                continue;
            }
            const TSvnStatusEntry& entry = own->second;
            bool changedInside = false, newerInside = false, conflictedInside = false, obstructedInside = false;
            // The version of an object is the last revision that changed
            // anything in it (a folder keeps an older working revision
            // after a commit of its files).
            qlonglong lastChanged = -1;
            std::set<QString> owners;
            // The object's own entry, then those inside a folder object
            // (sorted right after "path/"): its files' states and locks.
            auto inside = status.lower_bound(path + QLatin1Char('/'));
            for (auto it = own; it != status.end(); it = (it == own ? inside : std::next(it))) {
                if (it != own && !gIsUnder(it->first, path))
                    break;
                const TSvnStatusEntry& inner = it->second;
                if (it != own) {
                    changedInside = changedInside || inner.IsChanged();
                    conflictedInside = conflictedInside || inner.IsConflicted();
                    obstructedInside = obstructedInside || inner.item == QLatin1String("obstructed");
                }
                bool number = false;
                const qlonglong changed = inner.commitRevision.toLongLong(&number);
                if (number && changed > lastChanged)
                    lastChanged = changed;
                if (!inner.reposItem.isEmpty() && inner.reposItem != QLatin1String("none"))
                    newerInside = true;
                const QString owner = !inner.reposLockOwner.isEmpty() ? inner.reposLockOwner : inner.ownLockOwner;
                if (!owner.isEmpty())
                    owners.insert(owner);
            }
            record.status =
                gFromQString(gObjectStatusWord(entry.item, entry.IsConflicted(), conflictedInside, obstructedInside,
                                               changedInside, entry.props == QLatin1String("modified")));
            if (entry.IsVersioned() && lastChanged >= 0)
                record.version1 = gFromQString(QString::number(lastChanged));
            if (newerInside)
                record.version2 = "*";
            QStringList ownerList(owners.begin(), owners.end());
            record.lockedBy = gFromQString(ownerList.join(QStringLiteral(", ")));
            if (entry.IsVersioned())
                record.branch = gFromQString(branchOf(path));
            records.push_back(std::move(record));
        }
    }
    return records;
}

} // namespace qvcs::svn
