#include "platform/vcs/SvnRefresh.h"

#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/VersionedSteps.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TModelError.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <future>
#include <map>
#include <unordered_set>

namespace qvcs::svn {

using qor::core::TBaseObject;
using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

namespace {

/// Below this many objects of one working copy, svn is asked about them
/// by name; above, about the folder holding them all.
constexpr int cNamedTargetLimit = 64;

QString gPathOf(const TBaseObject& object) { return QDir::cleanPath(gToQString(object.GetPath())); }

/// The object and everything inside it, outermost first; without
/// listFiles, the files of a view that has not read them yet stay out.
void gCollect(const std::shared_ptr<TBaseObject>& object, TObjects& out, bool listFiles)
{
    if (!object)
        return;
    out.push_back(object);
    if (object->GetType() != qor::core::eContainerObject)
        return;
    const auto& container = static_cast<const qor::core::TContainerDmObject&>(*object);
    if (!listFiles && !container.HasReadFiles())
        return;
    for (const auto& child : container.GetObjects())
        gCollect(child, out, listFiles);
}

/// The repository-relative URL of a working copy's root (empty when it
/// cannot be read), from an svn run started now on a worker thread so that
/// it goes alongside the status run instead of after it.
std::future<QString> gStartRootUrl(const QString& root)
{
    // The open's question of which paths are versioned may have asked it.
    if (const std::optional<QString> known = gKnownRootUrl(root)) {
        std::promise<QString> ready;
        ready.set_value(*known);
        return ready.get_future();
    }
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

/// The folder holding an absolute, clean path as svn reports it; empty
/// above "/". Cheaper than gParentOf, for tens of thousands of entries.
QString gFolderAbove(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

/// What an object's record needs from the entries inside it.
struct TSummary {
    // From the entries inside only.
    bool changedInside = false;
    bool conflictedInside = false;
    bool obstructedInside = false;
    bool incompleteInside = false; ///< an update that did not finish
    bool lockedInside = false;     ///< a client stopped in the middle
    // From the own entry and those inside. The version of an object is the
    // last revision that changed anything in it (a folder keeps an older
    // working revision after a commit of its files).
    qlonglong lastChanged = -1;
    bool newer = false; ///< the repository holds something newer
    QStringList owners; ///< of locks, sorted, each once
};

/// The summary of every entry, in one pass from the deepest entries up:
/// each entry hands its own state and its summary to the nearest entry
/// above it.
std::vector<TSummary> gSummarize(const std::vector<TSvnStatusEntry>& entries, const QHash<QString, qsizetype>& entryOf)
{
    std::vector<TSummary> summaries(entries.size());
    std::vector<std::pair<qsizetype, qsizetype>> byDepth; // (depth, index)
    byDepth.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TSvnStatusEntry& entry = entries[i];
        TSummary& summary = summaries[i];
        bool number = false;
        const qlonglong changed = entry.commitRevision.toLongLong(&number);
        if (number)
            summary.lastChanged = changed;
        summary.newer = !entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none");
        const QString& owner = !entry.reposLockOwner.isEmpty() ? entry.reposLockOwner : entry.ownLockOwner;
        if (!owner.isEmpty())
            summary.owners << owner;
        byDepth.emplace_back(entry.path.count(QLatin1Char('/')), static_cast<qsizetype>(i));
    }
    std::sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, index] : byDepth) {
        const TSvnStatusEntry& entry = entries[index];
        // The nearest entry above (the parent, unless only some targets
        // below it were asked about).
        qsizetype above = -1;
        for (QString folder = gFolderAbove(entry.path); !folder.isEmpty() && above < 0; folder = gFolderAbove(folder)) {
            const auto found = entryOf.constFind(folder);
            if (found != entryOf.constEnd())
                above = *found;
        }
        if (above < 0)
            continue;
        const TSummary& inner = summaries[index];
        TSummary& outer = summaries[above];
        outer.changedInside = outer.changedInside || entry.IsChanged() || inner.changedInside;
        outer.conflictedInside = outer.conflictedInside || entry.IsConflicted() || inner.conflictedInside;
        outer.obstructedInside =
            outer.obstructedInside || entry.item == QLatin1String("obstructed") || inner.obstructedInside;
        outer.incompleteInside =
            outer.incompleteInside || entry.item == QLatin1String("incomplete") || inner.incompleteInside;
        outer.lockedInside = outer.lockedInside || entry.wcLocked || inner.lockedInside;
        outer.lastChanged = std::max(outer.lastChanged, inner.lastChanged);
        outer.newer = outer.newer || inner.newer;
        for (const QString& owner : inner.owners)
            if (!outer.owners.contains(owner))
                outer.owners << owner;
    }
    for (TSummary& summary : summaries)
        if (summary.owners.size() > 1)
            summary.owners.sort();
    return summaries;
}

/// The status word of an object from its own entry's state and the states
/// inside it: svn's own word for a conflict, an unfinished update, a lock
/// left by a stopped client or an obstruction anywhere in it, else its own
/// state, "modified" when something inside changed. An object an update
/// left half done is never shown as "modified": its difference is the
/// colleague's change not yet received, not the designer's.
QString gObjectStatusWord(const QString& ownItem, bool ownConflicted, bool conflictedInside, bool obstructedInside,
                          bool changedInside, bool propsModified, bool incomplete, bool locked)
{
    if (ownConflicted || conflictedInside)
        return QStringLiteral("conflicted");
    if (incomplete)
        return QStringLiteral("incomplete");
    if (locked)
        return QStringLiteral("locked");
    if (ownItem == QLatin1String("normal")) {
        if (obstructedInside)
            return QStringLiteral("obstructed");
        if (changedInside || propsModified)
            return QStringLiteral("modified");
    }
    return ownItem;
}

} // namespace

TVcsInfoRecords gReadVcsInfo(const TObjects& objects, TRepositoryRead read)
{
    // Every object once, outermost first, with its path (asked of the model
    // once: it is built from the parents' paths).
    struct TItem {
        std::shared_ptr<TBaseObject> object;
        QString path;
        bool given; ///< one of objects, not only inside one
    };
    std::vector<TItem> items;
    {
        std::unordered_set<const TBaseObject*> seen;
        TObjects all;
        for (const auto& top : objects) {
            all.clear();
            // A design just opened shows its views at once; the files of
            // each are listed (and their records made) when a table or
            // command first needs them, not for the whole design here.
            gCollect(top, all, read != TRepositoryRead::WorkingCopyOnly);
            for (const auto& object : all)
                if (seen.insert(object.get()).second)
                    items.push_back({object, gPathOf(*object), object == top});
        }
    }

    // The given objects by working copy, each path once.
    TWorkingCopyRoots finder;
    std::map<QString, QStringList> byRoot;
    QSet<QString> seenPaths;
    for (const TItem& item : items) {
        if (!item.given || seenPaths.contains(item.path))
            continue;
        seenPaths.insert(item.path);
        // A library, cell or view is a folder, a file lies in one: the
        // finder walks up from there, asking the disk once per folder.
        const QString folder = item.object->GetType() == qor::core::eContainerObject ? item.path : gParentOf(item.path);
        const QString root = folder.isEmpty() ? QString() : finder.RootOf(folder);
        if (!root.isEmpty())
            byRoot[root] << item.path;
    }

    // One status run (and one info run for the branch, alongside) per
    // working copy.
    std::vector<TSvnStatusEntry> entries;
    QHash<QString, qsizetype> entryOf; // path -> index in entries
    std::vector<std::pair<QString, std::future<QString>>> rootUrlRuns;
    QStringList unreadRoots; // working copies whose repository was not read
    for (const auto& entry : byRoot)
        rootUrlRuns.emplace_back(entry.first, gStartRootUrl(entry.first));
    for (const auto& [root, paths] : byRoot) {
        const QStringList targets = paths.size() <= cNamedTargetLimit ? paths : QStringList{gCommonFolder(paths)};
        std::vector<TSvnStatusEntry> found;
        bool remote = read == TRepositoryRead::Ask && !gWasCancelled();
        if (remote) {
            try {
                found = TSvnClient::Status(targets, true);
            } catch (const qor::core::TModelError& error) {
                // Without the repository (no network) the local state still
                // shows; what the repository knows stays as it was shown.
                remote = false;
                TSvnClient::AddNote(
                    QStringLiteral("the repository of %1 could not be reached (%2): the columns "
                                   "show the local state; Repo Locked By and the newer-version "
                                   "mark are kept from before")
                        .arg(QLatin1Char('\'') + root + QLatin1Char('\''), QString::fromUtf8(error.what())));
            }
        }
        if (!remote) {
            found = TSvnClient::Status(targets, false);
            if (read == TRepositoryRead::Ask)
                unreadRoots << root;
        }
        entries.reserve(entries.size() + found.size());
        for (TSvnStatusEntry& entry : found) {
            // Read with the server, a lock is the repository's: a token
            // whose lock a colleague broke or took over is none of this
            // copy's.
            if (remote)
                entry.ownLockOwner.clear();
            // A path reported twice (a nested working copy seen from both
            // sides) keeps the last report.
            const auto known = entryOf.constFind(entry.path);
            if (known != entryOf.constEnd()) {
                entries[*known] = std::move(entry);
            } else {
                entryOf.insert(entry.path, static_cast<qsizetype>(entries.size()));
                entries.push_back(std::move(entry));
            }
        }
    }
    const std::vector<TSummary> summaries = gSummarize(entries, entryOf);

    std::vector<std::pair<QString, QString>> rootUrls; // root -> its repository-relative URL
    for (auto& [root, run] : rootUrlRuns) {
        const QString url = gAwaitWorker(run, QStringLiteral("svn info"));
        if (!url.isEmpty())
            rootUrls.emplace_back(root, url);
    }
    // The branch depends on the first two parts of the repository path
    // only: asked once per working copy and pair of first folders.
    QHash<QString, QString> branches;
    auto branchOf = [&](const QString& path) {
        for (const auto& [root, url] : rootUrls) {
            if (!gIsUnder(path, root))
                continue;
            const QString relative = path.mid(root.size());
            const qsizetype first = relative.indexOf(QLatin1Char('/'), 1);
            const qsizetype second = first < 0 ? -1 : relative.indexOf(QLatin1Char('/'), first + 1);
            const QString key = root + relative.left(second);
            const auto known = branches.constFind(key);
            if (known != branches.constEnd())
                return *known;
            const QString branch = gBranchOf(url + relative.left(second));
            branches.insert(key, branch);
            return branch;
        }
        return QString();
    };

    TVcsInfoRecords records;
    records.reserve(items.size());
    for (const TItem& item : items) {
        TVcsInfoRecord record;
        record.object = item.object->GetObjectPtr();
        const auto own = entryOf.constFind(item.path);
        if (own == entryOf.constEnd()) {
            record.status = "unversioned";
            records.push_back(std::move(record));
            continue;
        }
        const TSvnStatusEntry& entry = entries[*own];
        const TSummary& summary = summaries[*own];
        record.repositoryUnread = std::any_of(unreadRoots.begin(), unreadRoots.end(),
                                              [&](const QString& root) { return gIsUnder(item.path, root); });
        record.status = gFromQString(
            gObjectStatusWord(entry.item, entry.IsConflicted(), summary.conflictedInside, summary.obstructedInside,
                              summary.changedInside, entry.props == QLatin1String("modified"),
                              entry.item == QLatin1String("incomplete") || summary.incompleteInside,
                              entry.wcLocked || summary.lockedInside));
        if (entry.IsVersioned() && summary.lastChanged >= 0)
            record.version1 = gFromQString(QString::number(summary.lastChanged));
        if (summary.newer)
            record.version2 = "*";
        if (read != TRepositoryRead::Ask) {
            const qor::core::TAttributes& attributes = item.object->GetAttributes();
            if (attributes.Contains(qor::core::attr::kVersion) &&
                attributes.Get(qor::core::attr::kVersion)->GetValue().EndsWith(CStringU("*")))
                record.version2 = "*";
        }
        record.lockedBy = gFromQString(summary.owners.join(QStringLiteral(", ")));
        if (record.repositoryUnread) {
            // What only the repository knows keeps the value last shown.
            const qor::core::TAttributes& attributes = item.object->GetAttributes();
            if (attributes.Contains(qor::core::attr::kRepoLockedBy))
                record.lockedBy = attributes.Get(qor::core::attr::kRepoLockedBy)->GetValue();
            if (attributes.Contains(qor::core::attr::kVersion) &&
                attributes.Get(qor::core::attr::kVersion)->GetValue().EndsWith(CStringU("*")))
                record.version2 = "*";
        }
        if (entry.IsVersioned())
            record.branch = gFromQString(branchOf(item.path));
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace qvcs::svn
