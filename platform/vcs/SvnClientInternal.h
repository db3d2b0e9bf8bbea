#pragma once
// What the source files of TSvnClient share: the one checked run of svn,
// the journal of steps done, and the wording of messages. Internal to
// platform/vcs.

#include "platform/vcs/ArrivedLinks.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnXml.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

namespace qvcs::svn::detail {

[[noreturn]] void gThrow(const QString& message);

QString gQuote(const QString& path);

/// At most this many paths are named in a message; the others are counted.
inline constexpr qsizetype cNamedInMessage = 10;

/// The paths quoted, the first few named and the others counted, so that a
/// message about thousands of objects stays whole and readable.
QString gQuoteAll(const QStringList& paths);

/// Up to this many targets are named to svn status; beyond, it is asked
/// about the folder holding them all.
inline constexpr qsizetype cNamedStatusTargets = 64;

/// The paths in groups that each fit on one command line (svn update,
/// status and propget take no --targets file); one group as a rule.
std::vector<QStringList> gCommandLineGroups(const QStringList& paths);

/// The steps that changed something since the journal was last cleared.
QStringList& gJournal();

/// Keeps the links among the paths an update or checkout reported.
void gKeepArrivedLinks(const QByteArray& output);

/// How gRun runs svn, and what it takes for a failure.
struct TRunOptions {
    TSvnOutputSink sink; ///< reads the output while svn writes it
    QByteArray input;    ///< svn's standard input
    QString folder;      ///< where svn runs; empty: here
    /// sees the output before anything is checked, a failed run's too
    std::function<void(const TSvnOutput&)> onOutput;
    /// a working copy of another format throws (for a question whose
    /// failing exit status is an answer)
    bool readableCopy = false;
    bool mayFail = false; ///< a failing exit status is returned, not thrown
    /// a failing exit status is said here, not thrown; the run is noted in
    /// the journal all the same (some files may have been done)
    QString* failure = nullptr;
    QString journal; ///< what the journal notes of the run; empty: its verb and count of paths

    /// @brief A question whose failing exit status is an answer ("not
    /// versioned"); a working copy of another format still throws.
    static TRunOptions Question();
    /// @brief The output read by @p sink as svn writes it.
    static TRunOptions Reading(TSvnOutputSink sink);
    /// @brief A run over many files whose failure of some leaves the others
    /// done: the failure is said in @p failure.
    static TRunOptions FailureIn(QString& failure);
};

/// Runs svn, and throws when it did not run to its own end (not started,
/// stopped at the time limit or by the user: a cancelled run also says
/// which steps were done before it) or, unless @p options say otherwise,
/// when it failed, with what was being done and the client's reason. A run
/// that may change something is noted in the journal.
TSvnOutput gRun(const QStringList& arguments, const QString& doing, const TRunOptions& options = {});

/// "cmd [options] -- targets@".
QStringList gWords(const QStringList& head, const QStringList& paths);

/// Throws naming the paths that are not under version control (wanted
/// true) or still are (false): before an operation, or after one that
/// should have put them there or taken them out. One svn run for all.
void gRequireVersioned(const QStringList& paths, bool wanted = true,
                       const QString& what = QStringLiteral("%1 is not under version control"));

/// The revision a commit made, from its answer ("Committed revision N.");
/// empty when it made none.
QString gCommittedRevision(const TSvnOutput& output);

/// Runs the steps after a commit: a failure among them says that the
/// revision was made all the same.
template <typename Steps>
void gAfterCommit(const QString& revision, Steps steps)
{
    if (revision.isEmpty()) {
        steps();
        return;
    }
    try {
        steps();
    } catch (const std::exception& failure) {
        gThrow(QStringLiteral("committed r%1, but %2").arg(revision, QString::fromUtf8(failure.what())));
    }
}

/// Whether path (reported unversioned) is a folder that is an object of
/// its own inside one of the committed objects: levels tells, per object,
/// how many folder levels below it hold objects (a library: cells and
/// their views; a cell: its views).
bool gIsObjectFolder(const QString& path, const QStringList& objects, const QHash<QString, int>& levels);

/// Says which externals the targets (paths, or URLs with their peg
/// revision) define: they were not fetched. Paths of one working copy are
/// asked as the folder holding them, the answer kept to theirs.
void gNoteExternals(const QStringList& targets);
/// gNoteExternals in two steps: the definitions, one line per folder
/// (only svn runs: may go on a thread of its own), then the note of them.
QStringList gExternalsDefined(const QStringList& targets);
void gNoteExternalsDefined(const QStringList& lines);

/// While a TSvnStatusReuse lives: when the last status read with the server
/// (@p remote) or without it is still kept and was read with the change
/// count @p readAt, amend brings its entries up to the svn runs made since
/// (that only the caller knows the effect of), and it serves the next
/// question as read now.
void gAmendKeptStatus(bool remote, unsigned long long readAt, const std::function<void(TSvnStatusEntry&)>& amend);

/// Throws naming the paths that the status entries do not show versioned.
void gRequireVersionedIn(const QStringList& paths, const std::vector<TSvnStatusEntry>& entries);

/// The refusal for files holding conflict markers ("'path' (line N)"):
/// what the markers are and how to resolve them.
QString gMarkersRefusal(const QStringList& markers);

/// Throws when the paths that an svn add would take hold what an unresolved
/// conflict left: those files would reach every colleague as a design.
/// @p after names what was not done ("nothing was committed").
void gRequireNoConflictLeftovers(const QStringList& paths, const std::function<bool(const QString&)>& mustReadCleanly,
                                 const QString& after);

} // namespace qvcs::svn::detail
