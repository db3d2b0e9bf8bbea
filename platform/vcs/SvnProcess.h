#pragma once
// Running the Subversion client. Every call is one svn process started with
// an argument list (never a shell) and --non-interactive, so no prompt can
// block and no word of a path or URL can become an option or a substitution.
// Waiting blocks without running an event loop: a command that calls svn is
// never re-entered by the user interface while it waits.

#include "foundation/CStringU.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>

namespace qvcs::svn {

/// @brief What one svn run gave.
struct TSvnOutput {
    bool started = false;   ///< false: the client could not be started
    bool timedOut = false;  ///< the run was stopped at the time limit
    bool cancelled = false; ///< the user stopped the run
    bool killed = false;    ///< it ended by a signal (or an exit status of 128 or more) it was not sent by us
    /// The client waited for the server without a word or any work of its
    /// own for the silence limit, and was stopped.
    bool silent = false;
    /// After a stopped run that could change a working copy: whether the
    /// copy was cleaned up after it, or is left locked.
    QString afterStop;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool Succeeded() const { return started && !Stopped() && exitCode == 0; }
    /// Whether it did not end by itself with an answer of its own.
    bool Stopped() const { return timedOut || cancelled || killed || silent; }
};

/// @brief What the program does while svn runs: the window shows a wait
/// notice with a Cancel control after a moment and takes no other input.
class TSvnWaitHook {
public:
    virtual ~TSvnWaitHook() = default;
    /// @brief A run starts; doing says what it is for.
    virtual void Begin(const QString& doing) = 0;
    /// @brief Called every few tens of milliseconds while it runs.
    /// @return true when the user asked to cancel it
    virtual bool Poll(int elapsedMs) = 0;
    /// @brief The run ended (also after a cancel).
    virtual void End() = 0;
};
/// @brief Installs the hook (null: runs just wait); not owned. The hook
/// is the installing thread's (the window thread's): a run on any other
/// thread waits without it, as a window is made, shown and closed on the
/// window thread only, and a thread the window thread waits for must
/// never wait for the window thread in turn.
void gSetSvnWaitHook(TSvnWaitHook* hook);

/// @brief Waits until @p ready says a run started alongside on a worker
/// thread has ended: on the hook's thread through the hook (the notice
/// shows after a moment, and its Cancel stops the runs of every worker), on
/// another thread without it. @p ready waits up to the milliseconds given.
void gWaitForWorker(const std::function<bool(int)>& ready, const QString& doing);

/// @brief The answer of a run started alongside (std::async), waited for
/// as gWaitForWorker waits.
template <typename T>
T gAwaitWorker(std::future<T>& answer, const QString& doing)
{
    gWaitForWorker(
        [&answer](int ms) { return answer.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready; },
        doing);
    return answer.get();
}

/// @brief Names of files version control never takes: the program's own
/// reservation and lock marks and the temporary files and folders of its
/// writes and copies (".cellarium-<purpose>-<pid>-<n>", ".cellarium-<pid>-<n>").
const QStringList& gOwnFilePatterns();
/// @brief The user's own svn ignore patterns: "global-ignores" of the
/// user's svn configuration, else of the system's, else svn's default.
QStringList gUserIgnorePatterns();
/// @brief What svn runs with: the user's patterns and the program's own.
QStringList gGlobalIgnorePatterns();
/// @brief Whether a file name is one of gOwnFilePatterns.
bool gIsOwnFile(const QString& fileName);

/// @brief A path or URL as a target word: with "@" at the end, so a name
/// that holds "@" is never read as a peg revision.
QString gTarget(const QString& pathOrUrl);

/// @brief The text with the user information of every URL in it hidden
/// ("svn://user:secret@host" gives "svn://***@host"), for messages and logs:
/// the foundation's masking of texts, for Qt strings.
QString gMaskUrlUserInfo(const QString& text);

/// @brief Text that came from svn (its messages, hook output, file names,
/// log messages) made such that the log never shows it as a link: only
/// the program's own messages carry links.
QString gUnlinkable(const QString& text);

/// @brief The folder every svn run starts in. svn reports some paths
/// relative to its current folder, so the program sets that folder itself
/// rather than inheriting whatever it was started from.
QString gSvnRunFolder();
/// @brief A path as svn reported it, made absolute against gSvnRunFolder.
QString gReportedPath(const QString& path);

/// @brief The client's program name ("svn"); tests may point it elsewhere
/// through CELLARIUM_SVN.
QString gSvnProgram();
/// @brief Whether the client can be started at all.
bool gIsSvnAvailable();

/// @brief Takes svn's standard output piece by piece while it runs.
using TSvnOutputSink = std::function<void(QByteArrayView piece)>;

/// @brief Runs svn with the arguments (the sub-command first) and waits,
/// through the wait hook when one is installed. The child dies with the
/// program, however the program ends.
/// @param timeoutMs time limit; a run that takes longer is stopped
/// @param withWaitHook false for a short run made alongside another on a
/// worker thread: only the run on the main thread drives the wait notice
/// @param sink when given, receives the standard output as it comes (so a
/// long answer is read while svn still writes it) and out stays empty
/// @param input when given, svn's standard input (a password for
/// --password-from-stdin); else it reads nothing
/// A password in a URL among the arguments never reaches the command line:
/// it is taken out, the user name kept; a run that takes a typed URL
/// (checkout, relocate, switch, import) whose password cannot be told from
/// a host and port is not started, and fails saying so.
/// @param folder when given, the folder svn runs in instead of
/// gSvnRunFolder (svn merge takes no name holding "@" as its target, only
/// the folder it runs in)
TSvnOutput gRunSvn(const QStringList& arguments, int timeoutMs = 0, bool withWaitHook = true,
                   const TSvnOutputSink& sink = {}, const QByteArray& input = {}, const QString& folder = {});

/// @brief How many svn runs that may change a working copy or the
/// repository were started so far: an answer read before the count moved
/// may be stale.
unsigned long long gSvnChangeCount();

/// @brief Whether an svn run was cancelled by the user, or stopped for
/// another reason (killed from outside, silent, too long) since the last
/// gForgetCancel: what follows then asks nothing of the server. The
/// cancel of a wait for a worker stops the workers' runs until then too.
bool gWasCancelled();
void gForgetCancel();

/// @brief The default time limit: generous, as a checkout of a large
/// library over a slow network takes long.
constexpr int cDefaultTimeoutMs = 30 * 60 * 1000;

/// @brief How long a run that only reads may wait for the server with
/// neither output nor work of its own before it is stopped (a run that
/// changes the working copy or the repository waits five times as long);
/// tests shorten it. 0 gives the default back.
void gSetSilenceLimit(int milliseconds);
int gSilenceLimitMs(bool changes);

/// @brief The reason a run failed, for a message: the client's own error
/// lines (user information of URLs masked), or why it did not run.
CStringU gFailureText(const TSvnOutput& output, const QStringList& arguments);

} // namespace qvcs::svn
