#include "platform/vcs/TVcsPackage.h"

#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"

#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <set>

namespace qvcs_ctrl {

using qor::core::TBaseObject;
using qor::core::TModelError;
using qvcs::svn::TSvnClient;
using qvcs::svn::TSvnStatusEntry;

namespace {

std::unique_ptr<TVcsPackage> gPackage;

QString gPathOf(const TBaseObject& object) { return QDir::cleanPath(gToQString(object.GetPath())); }

QStringList gPaths(const TObjects& objects)
{
    QStringList paths;
    for (const auto& object : objects)
        if (object && !paths.contains(gPathOf(*object)))
            paths << gPathOf(*object);
    return paths;
}

/// The object and every library, cell, view and design file inside it,
/// outermost first.
void gCollect(const std::shared_ptr<TBaseObject>& object, TObjects& out)
{
    if (!object)
        return;
    out.push_back(object);
    if (object->GetType() == qor::core::eContainerObject) {
        const auto& container = static_cast<const qor::core::TContainerDmObject&>(*object);
        for (const auto& child : container.GetObjects())
            gCollect(child, out);
    } else if (object->GetType() == qor::core::eLibDefsObject) {
        // The file alone: its libraries are objects of their own.
    }
}

bool gIsUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

CStringU gSosUnavailableMessage() { return CStringU("Cliosoft SOS is not available on this system"); }

TVcsPackage& TVcsPackage::Create()
{
    gPackage = std::make_unique<TVcsPackage>();
    return *gPackage;
}

TVcsPackage& TVcsPackage::GetInstance()
{
    if (!gPackage)
        gPackage = std::make_unique<TVcsPackage>();
    return *gPackage;
}

bool TVcsIfc::HasVersionControl(const std::shared_ptr<TBaseObject>& object) const
{
    return object && TSvnClient::IsVersioned(gPathOf(*object));
}

CStringU TVcsIfc::GetWorkAreaRoot() const
{
    if (!m_workAreaRoot.IsEmpty())
        return m_workAreaRoot;
    const auto libDefs = qor::core::TCore::GetInstance().GetLibDefs();
    if (!libDefs)
        throw TModelError(CStringU("no library definitions file is open, so there is no work area"));
    const QString root = TSvnClient::WorkingCopyRoot(QFileInfo(gToQString(libDefs->GetPath())).absolutePath());
    if (root.isEmpty())
        throw TModelError(CStringU("the open library definitions file is not inside a working copy"));
    return gFromQString(root);
}

void TVcsIfc::Manage(const TObjects& objects, const CStringU& message, bool keepLock)
{
    TSvnClient::Manage(gPaths(objects), gToQString(message), keepLock);
}

void TVcsIfc::Unmanage(const TObjects& objects)
{
    TSvnClient::Unmanage(gPaths(objects), QStringLiteral("Taken out of version control."));
}

void TVcsIfc::Commit(const TObjects& objects, const CStringU& message, bool keepLock)
{
    TSvnClient::Commit(gPaths(objects), gToQString(message), keepLock);
}

void TVcsIfc::Update(const TObjects& objects) { TSvnClient::Update(gPaths(objects)); }
void TVcsIfc::Discard(const TObjects& objects) { TSvnClient::Discard(gPaths(objects)); }
void TVcsIfc::RepoLock(const TObjects& objects) { TSvnClient::Lock(gPaths(objects), QString()); }
void TVcsIfc::RepoUnlock(const TObjects& objects) { TSvnClient::Unlock(gPaths(objects)); }

qvcs::TVcsInfoRecords TVcsIfc::Refresh(const TObjects& objects)
{
    qvcs::TVcsInfoRecords records;
    // Only what lies in a working copy can be asked about; the rest is
    // reported as unversioned.
    QStringList inCopies;
    std::map<QString, QString> branches; // object path -> branch
    for (const QString& path : gPaths(objects)) {
        if (TSvnClient::WorkingCopyRoot(path).isEmpty())
            continue;
        inCopies << path;
        if (TSvnClient::IsVersioned(path)) {
            const auto info = TSvnClient::Info({path});
            if (!info.empty())
                branches[path] = qvcs::svn::gBranchOf(info.front().relativeUrl);
        }
    }
    std::map<QString, TSvnStatusEntry> status;
    if (!inCopies.isEmpty()) {
        // Without the repository (no network) the local state still shows;
        // only what the repository knows (newer versions, others' locks) is missing.
        std::vector<TSvnStatusEntry> entries;
        try {
            entries = TSvnClient::Status(inCopies, true);
        } catch (const TModelError&) {
            entries = TSvnClient::Status(inCopies, false);
        }
        for (TSvnStatusEntry& entry : entries)
            status[QDir::cleanPath(entry.path)] = std::move(entry);
    }

    std::set<const TBaseObject*> seen;
    for (const auto& top : objects) {
        if (!top)
            continue;
        const QString topPath = gPathOf(*top);
        const auto branch = branches.find(topPath);
        TObjects all;
        gCollect(top, all);
        for (const auto& object : all) {
            if (!seen.insert(object.get()).second)
                continue;
            const QString path = gPathOf(*object);
            qvcs::TVcsInfoRecord record;
            record.object = object->GetObjectPtr();
            const auto own = status.find(path);
            if (own == status.end()) {
                record.status = "unversioned";
                records.push_back(std::move(record));
                continue;
            }
            const TSvnStatusEntry& entry = own->second;
            bool changedInside = false, newerInside = false;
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
                if (it != own && inner.IsChanged())
                    changedInside = true;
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
            QString word = entry.item;
            if (word == QLatin1String("normal") && (changedInside || entry.props == QLatin1String("modified")))
                word = QStringLiteral("modified");
            record.status = gFromQString(word);
            if (entry.IsVersioned() && lastChanged >= 0)
                record.version1 = gFromQString(QString::number(lastChanged));
            if (newerInside)
                record.version2 = "*";
            QStringList ownerList(owners.begin(), owners.end());
            record.lockedBy = gFromQString(ownerList.join(QStringLiteral(", ")));
            if (branch != branches.end() && entry.IsVersioned())
                record.branch = gFromQString(branch->second);
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::vector<THistoryEntry> TVcsIfc::History(const std::shared_ptr<TBaseObject>& object)
{
    if (!object)
        throw TModelError(CStringU("no object given"));
    std::vector<THistoryEntry> history;
    for (const auto& entry : TSvnClient::History(gPathOf(*object)))
        history.push_back({gFromQString(entry.revision), gFromQString(entry.author), gFromQString(entry.date),
                           gFromQString(entry.message)});
    return history;
}

CStringU TVcsIfc::Export(const std::shared_ptr<TBaseObject>& object, const CStringU& version, const CStringU& newName,
                         bool overwrite)
{
    if (!object)
        throw TModelError(CStringU("no object given"));
    const QString path = gPathOf(*object);
    QString target = path;
    if (!newName.IsEmpty()) {
        // The new name becomes a folder or file name beside the object: a
        // name with "/" or ".." could write anywhere.
        const int kind = object->GetType() == qor::core::eContainerObject
                             ? static_cast<int>(static_cast<const qor::core::TContainerDmObject&>(*object).GetKind())
                             : qor::core::utils::eOaView;
        if (!qor::core::utils::gIsValidOaObjectName(newName, kind))
            throw TModelError(CStringU("'") + newName + "' is not a valid name for the exported copy");
        target = QFileInfo(path).absolutePath() + QLatin1Char('/') + gToQString(newName);
    }
    TSvnClient::Export(path, gToQString(version), target, overwrite);
    return gFromQString(target);
}

void TVcsIfc::Revert(const std::shared_ptr<TBaseObject>& object, const CStringU& version, bool force)
{
    if (!object)
        throw TModelError(CStringU("no object given"));
    TSvnClient::RevertTo(gPathOf(*object), gToQString(version), force);
}

void TVcsIfc::NewWorkingCopy(const CStringU& vcsType, const CStringU& path, const CStringU& url,
                             const CStringU& userName)
{
    if (vcsType == "sos")
        throw TModelError(gSosUnavailableMessage());
    if (!(vcsType == "svn"))
        throw TModelError(CStringU("unknown version control '") + vcsType + "': use svn or sos");
    TSvnClient::Checkout(gToQString(url), QDir::cleanPath(QDir::current().absoluteFilePath(gToQString(path))),
                         gToQString(userName));
}

void TVcsIfc::UpdateWorkArea() { TSvnClient::Update({gToQString(GetWorkAreaRoot())}); }

TObjects TVcsIfc::ExtractManaged(const TObjects& objects) const
{
    const QStringList versioned = TSvnClient::VersionedAmong(gPaths(objects));
    TObjects managed;
    for (const auto& object : objects)
        if (object && versioned.contains(gPathOf(*object)))
            managed.push_back(object);
    return managed;
}

TObjects TVcsIfc::ExtractUnmanaged(const TObjects& objects) const
{
    const QStringList versioned = TSvnClient::VersionedAmong(gPaths(objects));
    TObjects unmanaged;
    for (const auto& object : objects)
        if (object && !versioned.contains(gPathOf(*object)))
            unmanaged.push_back(object);
    return unmanaged;
}

TObjects TVcsIfc::ExtractUncommitted(const TObjects& objects) const
{
    const QStringList versioned = TSvnClient::VersionedAmong(gPaths(objects));
    if (versioned.isEmpty())
        return {};
    // One status over all of them; a change belongs to every object that
    // holds it.
    QStringList changed;
    for (const TSvnStatusEntry& entry : TSvnClient::Status(versioned, false))
        if (entry.IsChanged())
            changed << QDir::cleanPath(entry.path);
    TObjects uncommitted;
    for (const auto& object : objects) {
        if (!object || !versioned.contains(gPathOf(*object)))
            continue;
        const QString path = gPathOf(*object);
        for (const QString& change : changed)
            if (gIsUnder(change, path)) {
                uncommitted.push_back(object);
                break;
            }
    }
    return uncommitted;
}

} // namespace qvcs_ctrl

namespace qvcs {

CStringU gGetVCSName(const CStringU& path)
{
    try {
        return svn::TSvnClient::WorkingCopyRoot(gToQString(path)).isEmpty() ? CStringU() : CStringU("Subversion");
    } catch (const std::exception&) {
        return CStringU();
    }
}

} // namespace qvcs
