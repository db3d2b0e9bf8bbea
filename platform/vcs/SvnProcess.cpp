#include "platform/vcs/SvnProcess.h"

#include "platform/vcs/UrlCredentials.h"
#include "platform/vcs/VersionedSteps.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "foundation/CStringUQt.h"
#include "foundation/UrlMask.h"
#include "platform/core/RepositoryReach.h"
#include "platform/core/files/OwnFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

namespace qvcs::svn {

const QStringList& gOwnFilePatterns()
{
    static const QStringList patterns = [] {
        QStringList list;
        for (const std::string& pattern : qor::core::files::UnversionedPatterns())
            list.append(QString::fromStdString(pattern));
        return list;
    }();
    return patterns;
}

namespace {

/// "global-ignores" of the [miscellany] section of an svn configuration
/// file; found is false when the file does not set it.
QStringList gIgnoresOfConfig(const QString& fileName, bool& found)
{
    found = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString section, value;
    bool inValue = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (inValue && !line.isEmpty() && (line[0] == QLatin1Char(' ') || line[0] == QLatin1Char('\t'))) {
            // A continuation line of the value.
            value += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        inValue = false;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype separator = line.indexOf(QRegularExpression(QStringLiteral("[:=]")));
        if (section != QLatin1String("miscellany") || separator < 0)
            continue;
        if (line.left(separator).trimmed().toLower() == QLatin1String("global-ignores")) {
            value = line.mid(separator + 1).trimmed();
            found = true;
            inValue = true;
        }
    }
    return value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

QStringList gUserIgnorePatterns()
{
    // svn's own order: the user's file wins over the system's; with
    // neither, its built-in list.
    bool found = false;
    const QString home = QDir::homePath();
    QStringList patterns = gIgnoresOfConfig(home + QStringLiteral("/.subversion/config"), found);
    if (found)
        return patterns;
    patterns = gIgnoresOfConfig(QStringLiteral("/etc/subversion/config"), found);
    if (found)
        return patterns;
    return QStringList{"*.o",         "*.lo", "*.la",  "*.al",   ".libs",       "*.so",
                       "*.so.[0-9]*", "*.a",  "*.pyc", "*.pyo",  "__pycache__", "*.rej",
                       "*~",          "#*#",  ".#*",   ".*.swp", ".DS_Store",   "[Tt]humbs.db"};
}

QStringList gGlobalIgnorePatterns()
{
    QStringList patterns = gUserIgnorePatterns();
    for (const QString& own : gOwnFilePatterns())
        if (!patterns.contains(own))
            patterns << own;
    return patterns;
}

bool gIsOwnFile(const QString& fileName)
{
    for (const QString& pattern : gOwnFilePatterns()) {
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString gTarget(const QString& pathOrUrl) { return pathOrUrl + QLatin1Char('@'); }

QString gMaskUrlUserInfo(const QString& text)
{
    return QString::fromStdString(::gMaskUrlUserInfo(std::string_view(text.toStdString())));
}

QString gUnlinkable(const QString& text)
{
    // The log makes "<shell>caption[[target]]</shell>" a link; a joiner of
    // no width after the "<" leaves the text as it reads, and no link.
    QString out = text;
    out.replace(QStringLiteral("<shell>"), QStringLiteral("<\u2060shell>"), Qt::CaseInsensitive);
    return out;
}

QString gSvnRunFolder() { return QStringLiteral("/"); }

QString gReportedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    // Most reported paths are absolute already: no folder to join (this
    // runs once per entry of a status of thousands).
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(gSvnRunFolder()).absoluteFilePath(path));
}

QString gSvnProgram()
{
    const QString configured = qEnvironmentVariable("CELLARIUM_SVN");
    return configured.isEmpty() ? QStringLiteral("svn") : configured;
}

bool gIsSvnAvailable()
{
    const TSvnOutput output = gRunSvn({QStringLiteral("--version"), QStringLiteral("--quiet")}, 60 * 1000);
    return output.Succeeded();
}

namespace {
constexpr qsizetype cTargetsOnCommandLine = 200;
constexpr int cDefaultSilenceLimitMs = 2 * 60 * 1000;
// Runs go on worker threads too: what they share is atomic.
std::atomic<TSvnWaitHook*> gWaitHook{nullptr};
std::atomic<std::thread::id> gHookThread{};
std::atomic<bool> gCancelled{false};
/// The window thread cancelled its wait for the workers: their runs stop.
std::atomic<bool> gStopWorkers{false};
std::atomic<unsigned long long> gChanges{0};
int gSilenceLimit = cDefaultSilenceLimitMs;

/// The processor time a process used so far, in clock ticks; -1 when it
/// cannot be read.
long long gProcessorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold blanks: the fields count from after it.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // utime and stime are the 14th and 15th fields, the 12th and 13th here.
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

bool gChangesWorkingCopy(const QString& command)
{
    static const QStringList readOnly{"status", "info", "log", "cat", "list", "propget", "export", "--version"};
    return !readOnly.contains(command);
}

/// A client stopped in the middle leaves its working copy locked: svn
/// cleanup (local, no server) releases it. Says what became of it.
QString gCleanUpAfterStop(const QStringList& arguments)
{
    const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
    // A cleanup that stops itself is not followed by another.
    if (separator < 0 || arguments.isEmpty() || !gChangesWorkingCopy(arguments.front()) ||
        arguments.front() == QLatin1String("cleanup"))
        return QString();
    TWorkingCopyRoots finder;
    QStringList roots;
    for (QString target : arguments.mid(separator + 1)) {
        if (target.endsWith(QLatin1Char('@')))
            target.chop(1);
        if (target.contains(QLatin1String("://")))
            continue;
        const QFileInfo info(target);
        const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
        const QString root = finder.RootOf(folder);
        if (!root.isEmpty() && !roots.contains(root))
            roots << root;
    }
    if (roots.isEmpty())
        return QString();
    QStringList words{QStringLiteral("cleanup"), QStringLiteral("--")};
    for (const QString& root : roots)
        words << gTarget(root);
    const TSvnOutput cleanup = gRunSvn(words, 5 * 60 * 1000, false);
    const QString quoted = QLatin1Char('\'') + roots.join(QStringLiteral("', '")) + QLatin1Char('\'');
    if (cleanup.Succeeded())
        return QStringLiteral("the working copy %1 was cleaned up after it").arg(quoted);
    return QStringLiteral("the working copy %1 is left locked (%2): when no Subversion client works in it, run "
                          "svn cleanup %1")
        .arg(quoted, gToQString(gFailureText(cleanup, words)));
}
} // namespace

void gSetSvnWaitHook(TSvnWaitHook* hook)
{
    gHookThread = std::this_thread::get_id();
    gWaitHook = hook;
}

namespace {
/// The hook when the caller runs on its thread; else none.
TSvnWaitHook* gHookOfThisThread()
{
    return std::this_thread::get_id() == gHookThread.load() ? gWaitHook.load() : nullptr;
}
} // namespace

void gWaitForWorker(const std::function<bool(int)>& ready, const QString& doing)
{
    TSvnWaitHook* const hook = gHookOfThisThread();
    if (!hook || ready(0))
        return;
    hook->Begin(doing);
    QElapsedTimer clock;
    clock.start();
    bool stopping = false;
    while (!ready(40)) {
        if (!stopping && hook->Poll(static_cast<int>(clock.elapsed()))) {
            // The worker's runs see it and stop; their end is still waited for.
            gStopWorkers = true;
            gCancelled = true;
            stopping = true;
        }
    }
    hook->End();
}

void gSetSilenceLimit(int milliseconds) { gSilenceLimit = milliseconds > 0 ? milliseconds : cDefaultSilenceLimitMs; }

int gSilenceLimitMs(bool changes) { return changes ? 5 * gSilenceLimit : gSilenceLimit; }

unsigned long long gSvnChangeCount() { return gChanges.load(); }

bool gWasCancelled() { return gCancelled; }
void gForgetCancel()
{
    gCancelled = false;
    gStopWorkers = false;
}

TSvnOutput gRunSvn(const QStringList& argumentsGiven, int timeoutMs, bool withWaitHook, const TSvnOutputSink& sink,
                   const QByteArray& input, const QString& folder)
{
    // Every local user reads a process's command line, and svn keeps the
    // URL it checked out in the working copy: no password goes there.
    QStringList arguments = argumentsGiven;
    // A URL a person typed reaches svn through these; the URLs of other
    // runs are svn's own answers, whose path may hold "@" in a file's name
    // ("svn://host:3690/r/notes@team.txt"), and which hold a password where
    // the working copy was checked out with one in its URL: those are
    // split as svn reads them, as svn made them.
    static const QStringList typedUrls{"checkout", "relocate", "switch", "import"};
    const bool typed = !arguments.isEmpty() && typedUrls.contains(arguments.front());
    for (QString& word : arguments) {
        if (!word.contains(QLatin1String("://")))
            continue;
        // A target's "@" at the end is no part of the URL's user information.
        const bool target = word.endsWith(QLatin1Char('@'));
        const QString url = target ? word.chopped(1) : word;
        TUrlCredentials split = gSplitUrlCredentials(url);
        if (!typed) {
            if (const TUrlCredentials reported = gSplitReportedUrlCredentials(url); reported.url != url)
                split = reported;
        }
        if (split.ambiguous && typed) {
            // Where the password ends is unknown, so it cannot be taken
            // out: svn does not run at all.
            TSvnOutput refused;
            refused.started = true;
            refused.exitCode = 1;
            refused.err = (gAmbiguousUrlRefusal() + QStringLiteral("; nothing was run")).toUtf8();
            return refused;
        }
        if (split.hasPassword)
            word = split.url + (target ? QStringLiteral("@") : QString());
    }
    QStringList words;
    if (!arguments.isEmpty())
        words << arguments.front();
    words << QStringLiteral("--non-interactive");
    // Our marks and temporaries are never added and never reported as new;
    // the option replaces svn's setting, so it carries the user's too.
    words << QStringLiteral("--config-option")
          << QStringLiteral("config:miscellany:global-ignores=") + gGlobalIgnorePatterns().join(QLatin1Char(' '));
    // A long list of targets goes through a file: the command line of a
    // process is bounded.
    QTemporaryFile targetsFile(QDir::tempPath() + QStringLiteral("/cellarium-svn-targets-XXXXXX"));
    const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
    // svn update takes no --targets: the caller asks in batches.
    static const QStringList takeTargets{"add", "commit", "delete", "info", "lock", "unlock", "revert", "resolve"};
    if (separator > 0 && arguments.size() - separator - 1 > cTargetsOnCommandLine &&
        takeTargets.contains(arguments.front()) && targetsFile.open()) {
        targetsFile.write(arguments.mid(separator + 1).join(QLatin1Char('\n')).toUtf8());
        targetsFile.write("\n");
        targetsFile.flush();
        words << arguments.mid(1, separator - 1) << QStringLiteral("--targets") << targetsFile.fileName();
    } else {
        words << arguments.mid(1);
    }

    // What svn said of versioned paths may change with this run: asked
    // again after it.
    struct TForgetAnswers {
        bool changes;
        ~TForgetAnswers()
        {
            if (changes) {
                qor::core::detail::gForgetRepositoryAnswers();
                gForgetKnownRootUrls();
            }
        }
    } const forget{arguments.isEmpty() || gChangesWorkingCopy(arguments.front())};
    if (forget.changes) {
        ++gChanges;
        qor::core::detail::gForgetRepositoryAnswers();
        gForgetKnownRootUrls();
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Messages in one language, so what we read from them is stable; file
    // names stay UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.isEmpty() ? gSvnRunFolder() : folder);
    process.setProgram(gSvnProgram());
    process.setArguments(words);
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    // A streamed answer goes through a file that is read as it grows: svn
    // writes an answer entry by entry, and each write into a pipe would
    // wake this program (tens of thousands of times for a large status).
    QTemporaryFile outputFile(QDir::tempPath() + QStringLiteral("/cellarium-svn-output-XXXXXX"));
    QString outputPath;
    if (sink && outputFile.open()) {
        // Its name goes at once, so nothing is left behind whatever becomes
        // of the program; svn opens it through this program's handle.
        const QString handlePath = QStringLiteral("/proc/self/fd/%1").arg(outputFile.handle());
        if (QFileInfo::exists(handlePath) && ::unlink(QFile::encodeName(outputFile.fileName()).constData()) == 0) {
            outputFile.setAutoRemove(false);
            outputPath = handlePath;
        } else {
            outputPath = outputFile.fileName();
        }
    }
    const bool throughFile = !outputPath.isEmpty();
    if (throughFile)
        process.setStandardOutputFile(outputPath);
    qint64 outputRead = 0;
    auto passOutputOn = [&] {
        char piece[64 * 1024];
        for (;;) {
            const ssize_t size = ::pread(outputFile.handle(), piece, sizeof piece, outputRead);
            if (size <= 0)
                return;
            outputRead += size;
            sink(QByteArrayView(piece, size));
        }
    };

    // The child is killed when the program dies, even by a signal that
    // leaves no chance to clean up.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });

    TSvnOutput output;
    process.start();
    if (!process.waitForStarted(60 * 1000)) {
        output.started = false;
        return output;
    }
    output.started = true;
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    const int limit = timeoutMs > 0 ? timeoutMs : cDefaultTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    // On a worker thread no hook: it is a window's, of the window thread.
    TSvnWaitHook* const hook = withWaitHook ? gHookOfThisThread() : nullptr;
    const bool onWorker = gWaitHook.load() && gHookThread.load() != std::this_thread::get_id();
    // A cleanup after a stopped run is never stopped itself.
    const bool stoppable = onWorker && arguments.value(0) != QLatin1String("cleanup");
    if (hook)
        hook->Begin(QStringLiteral("svn ") + arguments.value(0));
    qint64 polled = 0;
    // A client waiting on a server that stopped answering writes nothing
    // and does nothing: that silence bounds the wait, however long the
    // time limit.
    const int silenceLimit = gSilenceLimitMs(!arguments.isEmpty() && gChangesWorkingCopy(arguments.front()));
    qint64 lastSign = 0;
    qint64 outputSeen = 0;
    long long ticksSeen = -1;
    for (;;) {
        int wait = hook ? 40 : static_cast<int>(std::max<qint64>(0, limit - clock.elapsed()));
        if (stoppable)
            wait = std::min(wait, 100);
        if (throughFile)
            wait = std::min(wait, 20);
        wait = std::min(wait, 1000);
        const bool finished = process.waitForFinished(wait);
        if (throughFile)
            passOutputOn();
        if (finished || process.state() == QProcess::NotRunning)
            break;
        const qint64 outputNow = outputRead + process.bytesAvailable();
        const long long ticksNow = gProcessorTicks(process.processId());
        if (outputNow != outputSeen || ticksNow != ticksSeen) {
            outputSeen = outputNow;
            ticksSeen = ticksNow;
            lastSign = clock.elapsed();
        } else if (clock.elapsed() - lastSign >= silenceLimit) {
            output.silent = true;
            break;
        }
        if (stoppable && gStopWorkers.load()) {
            output.cancelled = true;
            break;
        }
        if (hook && clock.elapsed() - polled >= 40) {
            polled = clock.elapsed();
            if (hook->Poll(static_cast<int>(polled))) {
                output.cancelled = true;
                break;
            }
        }
        if (clock.elapsed() >= limit) {
            output.timedOut = true;
            break;
        }
    }
    if (hook)
        hook->End();
    if (output.cancelled || output.timedOut || output.silent) {
        // Asked to stop first, so it can release the working copy's lock.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(10 * 1000);
        }
    }
    if (throughFile)
        passOutputOn();
    output.out = process.readAllStandardOutput();
    if (sink && !output.out.isEmpty())
        sink(std::exchange(output.out, QByteArray()));
    output.err = process.readAllStandardError();
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Ended by a signal nobody here sent (killed from outside, the
    // system's memory killer): a stop like a cancel.
    if (!output.cancelled && !output.timedOut && !output.silent)
        output.killed = output.exitCode < 0 || output.exitCode >= 128;
    // What follows asks nothing more of the server, which may be why the
    // run stopped, and the working copy it held is released.
    if (output.Stopped()) {
        gCancelled = true;
        output.afterStop = gCleanUpAfterStop(arguments);
    }
    return output;
}

CStringU gFailureText(const TSvnOutput& output, const QStringList& arguments)
{
    const QString command = arguments.isEmpty() ? QStringLiteral("svn") : QStringLiteral("svn ") + arguments.front();
    if (!output.started)
        return gFromQString(
            QStringLiteral("the Subversion client (%1) cannot be started; is it installed?").arg(gSvnProgram()));
    if (output.timedOut)
        return gFromQString(QStringLiteral("%1 took longer than the time limit and was stopped").arg(command));
    if (output.cancelled)
        return gFromQString(QStringLiteral("%1 was cancelled").arg(command));
    if (output.silent)
        return gFromQString(QStringLiteral("%1 waited %2 s for the server without an answer and was stopped")
                                .arg(command)
                                .arg((gSilenceLimitMs(gChangesWorkingCopy(arguments.value(0))) + 999) / 1000));
    if (output.killed)
        return gFromQString(
            output.exitCode < 0
                ? QStringLiteral("%1 was stopped from outside (it ended by a signal)").arg(command)
                : QStringLiteral("%1 was stopped from outside (exit status %2)").arg(command).arg(output.exitCode));
    const QString err = QString::fromUtf8(output.err);
    // svn's own advice to run its cleanup is replaced by ours, which says
    // when it applies.
    static const QRegularExpression runCleanup(QStringLiteral("^E155004: Run 'svn cleanup'"));
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("svn: ")))
            trimmed = trimmed.mid(5);
        if (!trimmed.isEmpty() && !runCleanup.match(trimmed).hasMatch())
            lines << trimmed;
    }
    QString text = lines.isEmpty() ? QStringLiteral("%1 failed (exit status %2)").arg(command).arg(output.exitCode)
                                   : lines.join(QStringLiteral("; "));
    // The repository's internals say nothing to a designer: the identity of
    // its filesystem and the names of transactions; the path they name does.
    static const QRegularExpression internals(
        QStringLiteral("filesystem '[^']*', transaction '[^']*', |transaction '[^']*', | in filesystem '[^']*'"));
    text.remove(internals);
    // Refusals that an update cures: out of date, the object moved or
    // deleted in the repository, a newer version to lock.
    static const QRegularExpression cured(
        QStringLiteral("is out of date|E160013|E160028|W160042|W160013|E155011|E170004"));
    if (cured.match(text).hasMatch() && !text.contains(QLatin1String("update first")))
        text += QStringLiteral(" (update first)");
    if (text.contains(QLatin1String("E155004"))) {
        // The folder that holds the lock, else the one svn could not lock.
        static const QRegularExpression holder(QStringLiteral("'([^']*)' is already locked"));
        static const QRegularExpression copy(QStringLiteral("[Ww]orking copy '([^']*)'"));
        QString path = holder.match(text).captured(1);
        if (path.isEmpty())
            path = copy.match(text).captured(1);
        const QString quoted = path.isEmpty() ? QStringLiteral("<working copy>") : QLatin1Char('\'') + path + '\'';
        // The database of a copy of another account's, or on a read-only
        // disk, cannot be written: no lock is involved.
        if (err.contains(QLatin1String("readonly database")) || err.contains(QLatin1String("Permission denied")))
            text = QStringLiteral("E155004: the working copy %1 cannot be written (permission denied)").arg(quoted);
        else
            text += QStringLiteral(" (the working copy is locked by another Subversion client: when none works in "
                                   "it, run svn cleanup %1)")
                        .arg(quoted);
    }
    // No password prompt is ever answered: the user stores one where svn
    // finds it.
    if (text.contains(QLatin1String("E170001")) || text.contains(QLatin1String("E215004")))
        text += QStringLiteral(" (store your password in Subversion's credential store: run 'svn info URL' once "
                               "in a terminal and let it save the password)");
    return gFromQString(gUnlinkable(gMaskUrlUserInfo(text)));
}

} // namespace qvcs::svn
