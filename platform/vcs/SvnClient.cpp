/*
 * Shared plumbing for TSvnClient's operations. gRun runs svn, checks that it ended, throws on or
 * records its failure, and journals the step. Helpers quote paths and cap how many a message
 * names; checks refuse paths by versioning or by conflict leftovers; externals found in targets
 * become a note. Three process-wide lists (journal, notes, arrived links) fill across runs:
 * StartJournal empties them for each command, and TakeNotes and TakeArrivedLinks hand them out,
 * leaving them empty.
 */
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/ConflictLeftovers.h"
#include "platform/vcs/ConflictMarkers.h"
#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/UrlCredentials.h"

#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace qvcs::svn {

using qor::core::TModelError;

namespace detail {

namespace {

QStringList gTargets(const QStringList& paths)
{
    QStringList targets;
    for (const QString& path : paths)
        targets << gTarget(path);
    return targets;
}

QStringList& gNotes()
{
    static QStringList notes;
    return notes;
}

std::vector<TArrivedLink>& gArrivedLinks()
{
    static std::vector<TArrivedLink> links;
    return links;
}

// Only these three commands leave no journal step; any other command, propget included, counts as
// a step done.
bool gIsReadOnly(const QString& command)
{
    return command == QLatin1String("status") || command == QLatin1String("info") || command == QLatin1String("log");
}

/// Throws when svn did not run to its own end (it could not be started, or
/// was stopped at the time limit or by the user), so that what it left
/// unsaid is never taken for an answer; a cancelled run also says which
/// steps were done before it.
void gRequireEnded(const TSvnOutput& output, const QStringList& arguments, const QString& doing)
{
    // What became of the working copy a stopped client held comes last.
    const QString afterStop = output.afterStop.isEmpty() ? QString() : QStringLiteral("; ") + output.afterStop;
    // A stop by the user or by force lists the steps journaled since StartJournal, so the user
    // learns what was done before it. A run that never started, or that timed out, reports only
    // its own failure.
    if (output.cancelled || output.killed || output.silent) {
        const QStringList& done = gJournal();
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)) +
               QStringLiteral("; nothing after it was done") +
               (done.isEmpty() ? QStringLiteral(", nor anything before it")
                               : QStringLiteral("; done before it: ") + done.join(QStringLiteral("; "))) +
               afterStop);
    }
    if (!output.started || output.timedOut)
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)) + afterStop);
}

/// A working copy of another format (E155036: older, run svn upgrade;
/// E155021: newer than this client) answers every question with an
/// error: that reason is the answer, not the half-written text beside it.
void gRequireReadableCopy(const TSvnOutput& output, const QStringList& arguments, const QString& doing)
{
    // The check matches svn's error codes in stderr, whatever the exit status.
    if (output.err.contains("E155036") || output.err.contains("E155021"))
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)));
}

} // namespace

[[noreturn]] void gThrow(const QString& message)
{
    // Every thrown message passes through here, so URL user information is masked in all of them.
    throw TModelError(gFromQString(gUnlinkable(gMaskUrlUserInfo(message))));
}

QString gQuote(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

QString gQuoteAll(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths.mid(0, cNamedInMessage))
        quoted << gQuote(path);
    QString text = quoted.join(QStringLiteral(", "));
    // With cNamedInMessage + 2 paths, the text names the first cNamedInMessage paths and ends "
    // and 2 more".
    if (paths.size() > cNamedInMessage)
        text += QStringLiteral(" and %1 more").arg(paths.size() - cNamedInMessage);
    return text;
}

std::vector<QStringList> gCommandLineGroups(const QStringList& paths)
{
    const long systemLimit = ::sysconf(_SC_ARG_MAX);
    // The environment and the other words share the space: a quarter is
    // left to the targets.
    const qsizetype budget = std::max<qsizetype>(64 * 1024, (systemLimit > 0 ? systemLimit : 2 * 1024 * 1024) / 4);
    std::vector<QStringList> groups(1);
    qsizetype used = 0;
    for (const QString& path : paths) {
        const qsizetype size = path.toUtf8().size() + 2 + static_cast<qsizetype>(sizeof(char*));
        // A group is never left empty, so a path larger than the budget still runs, alone. An
        // empty list yields one empty group.
        if (!groups.back().isEmpty() && used + size > budget) {
            groups.emplace_back();
            used = 0;
        }
        groups.back() << path;
        used += size;
    }
    return groups;
}

QStringList& gJournal()
{
    static QStringList journal;
    return journal;
}

void gKeepArrivedLinks(const QByteArray& output)
{
    // Links are appended, not replaced: those from every update since StartJournal stay until
    // TakeArrivedLinks.
    for (TArrivedLink& link : gLinksAmong(gReportedActionPaths(output)))
        gArrivedLinks().push_back(std::move(link));
}

TRunOptions TRunOptions::Question()
{
    TRunOptions options;
    // A failed run returns its output for the caller to read, yet a working copy in an unreadable
    // format still throws.
    options.readableCopy = true;
    options.mayFail = true;
    return options;
}

TRunOptions TRunOptions::Reading(TSvnOutputSink sink)
{
    TRunOptions options;
    options.sink = std::move(sink);
    return options;
}

TRunOptions TRunOptions::FailureIn(QString& failure)
{
    TRunOptions options;
    // The failure text goes to the caller's string instead of a throw, and the run is still
    // journaled as a step.
    options.failure = &failure;
    return options;
}

TSvnOutput gRun(const QStringList& arguments, const QString& doing, const TRunOptions& options)
{
    TSvnOutput output = gRunSvn(arguments, 0, true, options.sink, options.input, options.folder);
    // The callback sees the output before any check, so it also sees a run that is about to throw.
    if (options.onOutput)
        options.onOutput(output);
    gRequireEnded(output, arguments, doing);
    // This comes before the exit status is judged, so even a run allowed to fail throws for a
    // working copy of another format.
    if (options.readableCopy)
        gRequireReadableCopy(output, arguments, doing);
    const bool failed = !output.Succeeded();
    // A failed run ends in one of three ways: its text is stored for FailureIn, it throws unless
    // mayFail is set, or, under mayFail alone, its output is returned with no journal step.
    if (failed && options.failure)
        *options.failure = doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments));
    else if (failed && !options.mayFail)
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)));
    if (failed && !options.failure)
        return output;
    if (!options.journal.isEmpty()) {
        gJournal() << options.journal;
    } else if (!arguments.isEmpty() && !gIsReadOnly(arguments.front())) {
        // The words after "--" count as targets: {"commit","-m","x","--","a","b"} journals "svn
        // commit of 2 path(s)". Without "--" the count is 0.
        const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
        const qsizetype targets = separator < 0 ? 0 : arguments.size() - separator - 1;
        gJournal() << QStringLiteral("svn %1 of %2 path(s)").arg(arguments.front()).arg(targets);
    }
    return output;
}

QStringList gWords(const QStringList& head, const QStringList& paths)
{
    // "--" ends svn's options, so a path starting with '-' is never read as an option; gRun also
    // counts targets after it.
    return head + QStringList{QStringLiteral("--")} + gTargets(paths);
}

void gRequireVersioned(const QStringList& paths, bool wanted, const QString& what)
{
    const QStringList list = TSvnClient::VersionedAmong(paths);
    const QSet<QString> versioned(list.begin(), list.end());
    QStringList wrong;
    // With wanted true, unversioned paths are refused; with false, versioned ones are. what holds
    // %1 for the quoted list.
    for (const QString& path : paths)
        if (versioned.contains(path) != wanted)
            wrong << path;
    if (!wrong.isEmpty())
        gThrow(what.arg(gQuoteAll(wrong)));
}

QString gCommittedRevision(const TSvnOutput& output)
{
    static const QRegularExpression committed(QStringLiteral("Committed revision ([0-9]+)\\."));
    const QRegularExpressionMatch match = committed.match(QString::fromUtf8(output.out));
    // Empty when stdout has no such line, as when the commit sent nothing.
    return match.hasMatch() ? match.captured(1) : QString();
}

bool gIsObjectFolder(const QString& path, const QStringList& objects, const QHash<QString, int>& levels)
{
    if (!QFileInfo(path).isDir())
        return false;
    const QString clean = QDir::cleanPath(path);
    for (const QString& object : objects) {
        // levels is looked up by the cleaned path, so its keys must be clean too. The top itself
        // never matches, only folders below it.
        const QString top = QDir::cleanPath(object);
        if (!clean.startsWith(top + QLatin1Char('/')))
            continue;
        // depth counts the components below top. With levels 2 for "/lib", "/lib/c/v" has depth 2
        // and is an object folder, while "/lib/c/v/x" has depth 3 and is not. A top absent from
        // levels gives 0 and matches nothing.
        const qsizetype depth = clean.mid(top.size() + 1).count(QLatin1Char('/')) + 1;
        if (depth <= levels.value(top, 0))
            return true;
    }
    return false;
}

QStringList gExternalsDefined(const QStringList& targets)
{
    QStringList asked;
    QStringList wanted;
    for (const QString& target : targets) {
        if (target.contains(QLatin1String("://"))) {
            asked << target;
            continue;
        }
        wanted << QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    }
    // Past cNamedStatusTargets paths, one recursive propget of their common folder replaces them;
    // its answers for paths outside the wanted ones are dropped below.
    if (wanted.size() > cNamedStatusTargets)
        asked << gTarget(gCommonFolder(wanted));
    else
        for (const QString& path : wanted)
            asked << gTarget(path);
    QStringList lines;
    for (const QStringList& group : gCommandLineGroups(asked)) {
        const TSvnOutput output =
            gRunSvn(QStringList{QStringLiteral("propget"), QStringLiteral("svn:externals"), QStringLiteral("-R"),
                                QStringLiteral("--xml"), QStringLiteral("--")} +
                    group);
        std::vector<TSvnPropertyEntry> entries;
        QString error;
        // A group whose run fails, or whose XML does not parse, is skipped, so the result may be
        // partial rather than an error.
        if (!output.Succeeded() || !gParseProperties(output.out, entries, error))
            continue;
        for (const TSvnPropertyEntry& entry : entries) {
            const QString path = entry.path.contains(QLatin1String("://")) ? entry.path : gReportedPath(entry.path);
            // Entries reported as URLs are kept whole; local ones are kept only under a wanted
            // path.
            const bool inside = entry.path.contains(QLatin1String("://")) ||
                                std::any_of(wanted.begin(), wanted.end(),
                                            [&](const QString& folder) { return gIsUnder(path, folder); });
            if (!inside)
                continue;
            QStringList definitions;
            for (const QString& line : entry.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.trimmed().isEmpty())
                    definitions << line.trimmed();
            // Each entry becomes one line, "'path': def1, def2", with the definitions trimmed and
            // blank lines left out.
            lines << QStringLiteral("%1: %2").arg(gQuote(path), definitions.join(QStringLiteral(", ")));
        }
    }
    return lines;
}

void gNoteExternalsDefined(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    const qsizetype shown = cNamedInMessage;
    // AddNote drops a repeat, so the same externals reported twice in one command are noted once.
    TSvnClient::AddNote(
        QStringLiteral("externals were not fetched (fetch them with svn if you trust them): %1%2")
            .arg(lines.mid(0, shown).join(QStringLiteral("; ")),
                 lines.size() > shown ? QStringLiteral(" and %1 more").arg(lines.size() - shown) : QString()));
}

void gNoteExternals(const QStringList& targets) { gNoteExternalsDefined(gExternalsDefined(targets)); }

void gRequireVersionedIn(const QStringList& paths, const std::vector<TSvnStatusEntry>& entries)
{
    QSet<QString> versioned;
    for (const TSvnStatusEntry& entry : entries)
        if (entry.IsVersioned() && entry.item != QLatin1String("missing"))
            versioned.insert(entry.path);
    QStringList wrong;
    for (const QString& path : paths)
        if (!versioned.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
            wrong << path;
    if (!wrong.isEmpty())
        gThrow(QStringLiteral("%1 is not under version control").arg(gQuoteAll(wrong)));
}

QString gMarkersRefusal(const QStringList& markers)
{
    return QStringLiteral("these files hold the conflict markers of an unresolved update (%1): %2; edit each to the "
                          "text it should hold, without those lines (where svn holds the conflict, svn resolve "
                          "--accept mine-full or theirs-full takes one side whole), then try again")
        .arg(gSvnMarkersDescription(), markers.mid(0, cNamedInMessage).join(QStringLiteral(", ")) +
                                           (markers.size() > cNamedInMessage
                                                ? QStringLiteral(" and %1 more").arg(markers.size() - cNamedInMessage)
                                                : QString()));
}

void gRequireNoConflictLeftovers(const QStringList& paths, const std::function<bool(const QString&)>& mustReadCleanly,
                                 const QString& after)
{
    // Both kinds are gathered before any throw, so one refusal names markers and svn's files
    // together, with after ending the message.
    const TConflictLeftovers found = gFindConflictLeftovers(paths, mustReadCleanly);
    QStringList parts;
    if (!found.markers.isEmpty())
        parts << gMarkersRefusal(found.markers);
    if (!found.conflictFiles.isEmpty())
        parts << QStringLiteral("these are svn's files of an unresolved conflict, not design files: %1; resolve "
                                "the conflict where it arose (svn resolve removes them there), and delete those "
                                "that a copy took along (a file of yours named as svn names a revision of the "
                                "file beside it, 'x.r3' beside 'x', needs another name)")
                     .arg(gQuoteAll(found.conflictFiles));
    if (!parts.isEmpty())
        gThrow(parts.join(QStringLiteral("; ")) + QStringLiteral("; ") + after);
}

} // namespace detail

using namespace detail;

void TSvnClient::StartJournal()
{
    // The three lists are reset together, so that one command's steps, notes and links never show
    // in the next command's report.
    gJournal().clear();
    gNotes().clear();
    gArrivedLinks().clear();
    gForgetCancel();
}

QStringList TSvnClient::TakeNotes() { return std::exchange(gNotes(), QStringList()); }

std::vector<TArrivedLink> TSvnClient::TakeArrivedLinks() { return std::exchange(gArrivedLinks(), {}); }

void TSvnClient::AddNote(const QString& note)
{
    // Repeats are judged after masking, so notes that differ only in masked user information
    // become one.
    const QString text = gUnlinkable(gMaskUrlUserInfo(note));
    if (!gNotes().contains(text))
        gNotes() << text;
}

} // namespace qvcs::svn
