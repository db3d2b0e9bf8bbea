#include "platform/vcs/TVcsPackage.h"

#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnRefresh.h"
#include "platform/vcs/UrlCredentials.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"
#include "platform/core/files/InstancesFile.h"
#include "platform/core/files/OwnFiles.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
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

QString gQuotedList(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths)
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

QStringList gPaths(const TObjects& objects)
{
    QStringList paths;
    QSet<QString> seen;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const QString path = gPathOf(*object);
        if (!seen.contains(path)) {
            seen.insert(path);
            paths << path;
        }
    }
    return paths;
}

/// The files among the objects' that must read cleanly to be committed or
/// managed: the definitions files among them and the files the model reads
/// categories, properties and instances from.
std::function<bool(const QString&)> gMustReadCleanly(const TObjects& objects)
{
    QSet<QString> definitions;
    for (const auto& object : objects)
        if (object && object->GetType() == qor::core::eLibDefsObject)
            definitions.insert(gPathOf(*object));
    return [definitions](const QString& path) {
        const QFileInfo file(path);
        if (!file.isFile())
            return false;
        const std::string name = file.fileName().toStdString();
        return definitions.contains(QDir::cleanPath(path)) || qor::core::files::IsModelDataFile(name, true) ||
               name == qor::core::files::instances::kName;
    };
}

/// The library folders that the committed text of the definitions file
/// @p file defines and its text now no longer does, whose deletion svn has
/// scheduled (or can): a library deleted since the last commit, which a
/// commit of the file takes along, so that no colleague's file names a
/// library the repository still holds, or the other way round.
QStringList gDeletedLibraryFolders(const QString& file)
{
    // A definitions file that is a link is committed as the link: nothing is
    // read through it.
    if (QFileInfo(file).isSymLink())
        return {};
    const QByteArray committed = TSvnClient::CommittedText(file);
    if (committed.isEmpty())
        return {};
    QFile current(file);
    if (!current.open(QIODevice::ReadOnly))
        return {};
    const QByteArray now = current.readAll();
    const CStringU path = gFromQString(file);
    QSet<QString> kept;
    for (const CStringU& folder :
         qor::core::TCore::LibraryFoldersDefinedIn(path, std::string(now.constData(), now.size())))
        kept.insert(QDir::cleanPath(gToQString(folder)));
    QStringList gone;
    for (const CStringU& folder :
         qor::core::TCore::LibraryFoldersDefinedIn(path, std::string(committed.constData(), committed.size())))
        if (const QString clean = QDir::cleanPath(gToQString(folder)); !kept.contains(clean) && !gone.contains(clean))
            gone << clean;
    if (gone.isEmpty())
        return {};
    QStringList missing;
    const QStringList deleted = TSvnClient::ScheduledDeletionsAmong(gone, &missing);
    if (!missing.isEmpty())
        TSvnClient::AddNote(QStringLiteral("%1 was gone from disk, but still in svn: svn deletes it from the "
                                           "repository with this commit")
                                .arg(gQuotedList(missing)));
    return deleted;
}

/// Of the library folders a commit of the definitions file deletes, those
/// that a rename moved: svn commits a move only with both its sides, so the
/// new folder goes with them. One whose new folder holds changes of its own
/// is refused before anything runs, naming the library commit to make first
/// (it takes the rename along).
QStringList gRenamedLibraryFolders(const QStringList& deleted)
{
    if (deleted.isEmpty())
        return {};
    QStringList destinations;
    for (const TSvnStatusEntry& entry : TSvnClient::Status(deleted, false)) {
        const QString path = QDir::cleanPath(entry.path);
        if (entry.movedTo.isEmpty() || !deleted.contains(path))
            continue;
        // svn writes it relative to the moved entry ("../new").
        const QString to = QDir::cleanPath(path + QLatin1Char('/') + entry.movedTo);
        if (!destinations.contains(to))
            destinations << to;
    }
    if (destinations.isEmpty())
        return {};
    // Files svn does not hold are no change of the library's: the commit of
    // the definitions file leaves them where they are, out of the
    // repository.
    QStringList busy, unversioned;
    for (const TSvnStatusEntry& entry : TSvnClient::Status(destinations, false)) {
        const QString path = QDir::cleanPath(entry.path);
        if (destinations.contains(path))
            continue;
        if (entry.item == QLatin1String("unversioned")) {
            unversioned << path;
            continue;
        }
        if (!entry.IsChanged())
            continue;
        for (const QString& to : destinations)
            if (path.startsWith(to + QLatin1Char('/')) && !busy.contains(to))
                busy << to;
    }
    if (!busy.isEmpty()) {
        QStringList commands;
        for (const QString& folder : busy) {
            const auto library = qor::core::TCore::GetInstance().FindLibraryOfFolder(gFromQString(folder));
            commands << QStringLiteral("library commit -libraries %1")
                            .arg(library ? gToQString(library->GetName()) : QFileInfo(folder).fileName());
        }
        // The library commit adds the files svn does not hold: named, so
        // that what is not for the repository leaves the folder first.
        QStringList aside;
        for (const QString& path : unversioned)
            if (std::any_of(busy.begin(), busy.end(),
                            [&](const QString& to) { return path.startsWith(to + QLatin1Char('/')); }))
                aside << path;
        const qsizetype shown = 10;
        const QString first =
            aside.isEmpty()
                ? QString()
                : QStringLiteral("move out of it what is not for the repository among the files svn does not hold "
                                 "there, which a library commit adds (%1%2), then ")
                      .arg(gQuotedList(aside.mid(0, shown)),
                           aside.size() > shown ? QStringLiteral(" and %1 more").arg(aside.size() - shown) : QString());
        throw TModelError(gFromQString(
            QStringLiteral("%1 holds the rename of a library and changes of its own; svn commits a rename only "
                           "with both its sides, so %3commit the library first (%2 takes the rename along), then "
                           "the library definitions file; nothing was committed")
                .arg(gQuotedList(busy), commands.join(QStringLiteral("; ")), first)));
    }
    return destinations;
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
    TSvnClient::Manage(gPaths(objects), gToQString(message), keepLock, gMustReadCleanly(objects));
}

void TVcsIfc::Unmanage(const TObjects& objects)
{
    TSvnClient::Unmanage(gPaths(objects), QStringLiteral("Taken out of version control."));
}

void TVcsIfc::Commit(const TObjects& objects, const CStringU& message, bool keepLock,
                     const std::vector<CStringU>& leaveOut)
{
    // A library's cells and their views, and a cell's views, are objects of
    // their own: the commit leaves the new or unmanaged ones out.
    QHash<QString, int> levels;
    for (const auto& object : objects)
        if (object && object->GetType() == qor::core::eContainerObject) {
            const auto kind = static_cast<const qor::core::TContainerDmObject&>(*object).GetKind();
            if (kind == qor::core::TContainerKind::Library)
                levels.insert(gPathOf(*object), 2);
            else if (kind == qor::core::TContainerKind::Cell)
                levels.insert(gPathOf(*object), 1);
        }
    QStringList leave;
    for (const CStringU& path : leaveOut)
        leave << QDir::cleanPath(gToQString(path));
    QStringList paths = gPaths(objects);
    for (const auto& object : objects)
        if (object && object->GetType() == qor::core::eLibDefsObject) {
            const QStringList deleted = gDeletedLibraryFolders(gPathOf(*object));
            const QStringList renamed = gRenamedLibraryFolders(deleted);
            for (const QString& folder : deleted + renamed)
                if (!paths.contains(folder))
                    paths << folder;
            // A renamed library's folder goes with its files as svn holds
            // them; a file it never held stays out.
            for (const QString& folder : renamed)
                if (!leave.contains(folder))
                    leave << folder;
        }
    TSvnClient::Commit(paths, gToQString(message), keepLock, levels, gMustReadCleanly(objects), leave);
}

void TVcsIfc::Update(const TObjects& objects) { TSvnClient::Update(gPaths(objects)); }
void TVcsIfc::Discard(const TObjects& objects)
{
    const QStringList paths = gPaths(objects);
    TSvnClient::Discard(paths);
    // The files in which the model keeps an object's data go back to the
    // last commit as well: one that the commit did not hold goes. Category
    // files belong to the library alone.
    QStringList libraryFolders;
    for (const auto& object : objects)
        if (object && object->GetType() == qor::core::eContainerObject &&
            static_cast<const qor::core::TContainerDmObject&>(*object).GetKind() == qor::core::TContainerKind::Library)
            libraryFolders << gPathOf(*object);
    QStringList left;
    for (const TSvnStatusEntry& entry : TSvnClient::Status(paths, false)) {
        const QFileInfo file(entry.path);
        if (entry.item != QLatin1String("unversioned") || !file.isFile())
            continue;
        const bool inLibrary = libraryFolders.contains(QDir::cleanPath(file.absolutePath()));
        if (qor::core::files::IsModelDataFile(file.fileName().toStdString(), inLibrary) &&
            !QFile::remove(file.absoluteFilePath()))
            left << file.absoluteFilePath();
    }
    if (!left.isEmpty())
        throw TModelError(gFromQString(QStringLiteral("cannot remove %1").arg(left.join(QStringLiteral(", ")))));
}
void TVcsIfc::RepoLock(const TObjects& objects) { TSvnClient::Lock(gPaths(objects), QString()); }
void TVcsIfc::RepoUnlock(const TObjects& objects) { TSvnClient::Unlock(gPaths(objects)); }

qvcs::TVcsInfoRecords TVcsIfc::Refresh(const TObjects& objects) { return qvcs::svn::gReadVcsInfo(objects); }
qvcs::TVcsInfoRecords TVcsIfc::RefreshOwnLocks(const TObjects& objects)
{
    return qvcs::svn::gReadVcsInfo(objects, qvcs::svn::TRepositoryRead::OwnLocksOnly);
}

qvcs::TVcsInfoRecords TVcsIfc::ReadWorkingCopyState(const TObjects& objects)
{
    return qvcs::svn::gReadVcsInfo(objects, qvcs::svn::TRepositoryRead::WorkingCopyOnly);
}

std::vector<THistoryEntry> TVcsIfc::History(const std::shared_ptr<TBaseObject>& object)
{
    if (!object)
        throw TModelError(CStringU("no object given"));
    std::vector<THistoryEntry> history;
    for (const auto& entry : TSvnClient::History(gPathOf(*object)))
        history.push_back({gFromQString(entry.revision), gFromQString(qvcs::svn::gUnlinkable(entry.author)),
                           gFromQString(entry.date), gFromQString(qvcs::svn::gUnlinkable(entry.message))});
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
    if (const QString refusal = qvcs::svn::gRepositoryUrlRefusal(gToQString(url)); !refusal.isEmpty())
        throw TModelError(gFromQString(qvcs::svn::gMaskUrlUserInfo(
            QStringLiteral("cannot check out '%1': %2; nothing was run").arg(gToQString(url), refusal))));
    TSvnClient::Checkout(gToQString(url), QDir::cleanPath(QDir::current().absoluteFilePath(gToQString(path))),
                         gToQString(userName));
}

void TVcsIfc::UpdateWorkArea() { TSvnClient::Update({gToQString(GetWorkAreaRoot())}); }

TObjects TVcsIfc::ExtractManaged(const TObjects& objects) const
{
    const QStringList list = TSvnClient::VersionedAmong(gPaths(objects));
    const QSet<QString> versioned(list.begin(), list.end());
    TObjects managed;
    for (const auto& object : objects)
        if (object && versioned.contains(gPathOf(*object)))
            managed.push_back(object);
    return managed;
}

TObjects TVcsIfc::ExtractUnmanaged(const TObjects& objects) const
{
    const QStringList list = TSvnClient::VersionedAmong(gPaths(objects));
    const QSet<QString> versioned(list.begin(), list.end());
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
    // holds it: each changed path marks itself and the folders above it.
    const QSet<QString> candidates(versioned.begin(), versioned.end());
    QSet<QString> holding;
    for (const TSvnStatusEntry& entry : TSvnClient::Status(versioned, false)) {
        if (!entry.IsChanged())
            continue;
        for (QString path = QDir::cleanPath(entry.path); !path.isEmpty() && !holding.contains(path);) {
            if (candidates.contains(path))
                holding.insert(path);
            const QString parent = QFileInfo(path).path();
            path = parent == path ? QString() : parent;
        }
    }
    TObjects uncommitted;
    for (const auto& object : objects)
        if (object && holding.contains(gPathOf(*object)))
            uncommitted.push_back(object);
    return uncommitted;
}

} // namespace qvcs_ctrl

namespace qvcs {

CStringU gGetVCSName(const CStringU& path)
{
    // svn's own folder at or above the path tells, without an svn run: the
    // open asks svn about its steps and the state of each copy, nothing more.
    const QString clean = QDir::cleanPath(QFileInfo(gToQString(path)).absoluteFilePath());
    return svn::TWorkingCopyRoots().RootOf(clean).isEmpty() ? CStringU() : CStringU("Subversion");
}

} // namespace qvcs
