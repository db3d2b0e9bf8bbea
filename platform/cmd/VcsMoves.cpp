#include "platform/cmd/VcsMoves.h"

#include "platform/vcs/SvnClient.h"

#include "platform/core/TModelError.h"

#include "foundation/CStringUQt.h"
#include "foundation/Format.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

namespace qor::cmd {

std::vector<TVcsMove> gVersionedMoves(const std::vector<TVcsMove>& candidates, bool copy)
{
    if (candidates.empty())
        return {};
    // svn moves or copies only into a versioned folder: a new cell that a
    // view goes to keeps the plain copy, which Manage may add.
    QStringList paths;
    for (const TVcsMove& move : candidates)
        paths << gToQString(move.from) << QFileInfo(gToQString(move.to)).absolutePath();
    paths.removeDuplicates();
    QSet<QString> versioned;
    try {
        for (const QString& path : qvcs::svn::TSvnClient::VersionedAmong(paths))
            versioned.insert(path);
    } catch (const std::exception&) {
        // A client that cannot answer records nothing: the rename goes on as
        // a plain one, as it would outside a working copy.
        return {};
    }
    std::vector<TVcsMove> moves;
    QStringList sources;
    for (const TVcsMove& move : candidates)
        if (versioned.contains(gToQString(move.from)) &&
            versioned.contains(QFileInfo(gToQString(move.to)).absolutePath()) &&
            !QFileInfo::exists(gToQString(move.to))) {
            moves.push_back(move);
            sources << gToQString(move.from);
        }
    if (copy || moves.empty())
        return moves;
    QStringList changed;
    try {
        changed = qvcs::svn::TSvnClient::ChangedInRepository(sources);
    } catch (const std::exception& failure) {
        throw qor::core::TModelError(gFormat("cannot rename objects under version control without asking the "
                                             "repository what others changed: %s; nothing was renamed",
                                             gFromStandardUtf8(failure.what())));
    }
    if (!changed.isEmpty())
        throw qor::core::TModelError(gFormat("cannot rename: others changed %s in the repository since the last "
                                             "update, and the rename would delete that; update first; nothing was "
                                             "renamed",
                                             gFromQString(changed.join(QStringLiteral(", ")))));
    return moves;
}

CStringU gRecordVcsMoves(const std::vector<TVcsMove>& moves, bool copy, std::vector<CStringU>* leftOut)
{
    CStringU failures;
    for (const TVcsMove& move : moves) {
        const QString from = gToQString(move.from);
        const QString to = gToQString(move.to);
        // Only what the program did: a source that stayed (a rename that
        // did not happen) or a copy not made is left alone.
        if (!QFileInfo(to).isDir() || QFileInfo::exists(from) != copy)
            continue;
        try {
            qvcs::svn::TSvnClient::RecordMove(from, to, copy);
            if (copy)
                for (const QString& path : qvcs::svn::TSvnClient::LeaveConflictsOutOfCopy(from, to, move.objectLevels))
                    if (leftOut)
                        leftOut->push_back(gFromQString(path));
        } catch (const std::exception& failure) {
            failures += (failures.IsEmpty() ? CStringU() : CStringU("; ")) + gFromStandardUtf8(failure.what());
        }
    }
    return failures;
}

void gForgetDeletedAdditions(const std::vector<CStringU>& paths)
{
    QStringList folders;
    for (const CStringU& path : paths)
        folders << gToQString(path);
    try {
        qvcs::svn::TSvnClient::ForgetDeletedAdditions(folders);
    } catch (const std::exception&) {
        // The delete is done; the commit of the enclosing object deletes a
        // missing addition by its topmost path all the same.
    }
}

} // namespace qor::cmd
