// The desktop integration: registration files, the hand-over socket between
// instances, the folder watcher and the idle queue, on real files, sockets and
// inotify in temporary folders.
#include "app/frame/FileDrop.h"
#include "app/startup/CommandIdleQueue.h"
#include "app/startup/FileSystemWatcher.h"
#include "app/startup/HandOverLimits.h"
#include "app/startup/InstanceChannel.h"
#include "app/startup/ShellRegistration.h"
#include "tests/support/FolderFlood.h"
#include "tests/support/OtherUser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qor::gui {
namespace {

// Runs the event loop until done() holds or the limit passes.
bool gWaitFor(const std::function<bool()>& done, int limitMs = 5000)
{
    // Checks done first, so a condition already true returns at once. Otherwise it alternates up
    // to 20 ms of event processing with a 5 ms sleep, so queued signals and socket events on this
    // thread are delivered while waiting. Callers passing a predicate that is always false use it
    // to pump events for a fixed time.
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QByteArray gRead(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so contains and startsWith checks on
    // it simply fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void gWrite(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// ---- registration ------------------------------------------------------------

TEST(ShellRegistrationTest, WritesOnceAndRestoresAHandEditedEntry)
{
    // A temporary home keeps the files out of the user's real folders. The three files written are
    // the desktop entry, the MIME package and the icon, each at the path its accessor returns.
    QTemporaryDir home;
    const TShellRegistration registration(home.path(), QStringLiteral("/opt/cellarium/bin/cellarium"));

    const TShellRegistrationResult first = registration.Register();
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.written.size(), 3);
    const QByteArray entry = gRead(registration.DesktopEntryPath());
    // The Exec line quotes the program path and passes -shellopen with %F, the desktop-entry field
    // code for a list of local files.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/cellarium/bin/cellarium\" -shellopen %F\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-vazizadevuverazaz-defs;\n"));
    EXPECT_TRUE(gRead(registration.MimePackagePath()).contains("<glob pattern=\"*.defs\"/>"));
    EXPECT_TRUE(gRead(registration.IconPath()).startsWith("<?xml"));

    // The modification time is kept to show that the second Register leaves the entry untouched,
    // not merely that it reports nothing written.
    const QDateTime written = QFileInfo(registration.DesktopEntryPath()).lastModified();
    const TShellRegistrationResult second = registration.Register();
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.written.isEmpty()) << "an unchanged registration is not rewritten";
    EXPECT_EQ(QFileInfo(registration.DesktopEntryPath()).lastModified(), written);

    // A hand-edited entry no longer matches what Register would write. Only that file is
    // rewritten, back to exactly the earlier bytes.
    gWrite(registration.DesktopEntryPath(), "[Desktop Entry]\nExec=/somewhere/else %F\n");
    const TShellRegistrationResult third = registration.Register();
    EXPECT_EQ(third.written, QStringList{registration.DesktopEntryPath()});
    EXPECT_EQ(gRead(registration.DesktopEntryPath()), entry);

    // Another installation of the program takes the entry over.
    const TShellRegistration moved(home.path(), QStringLiteral("/usr/local/bin/cellarium"));
    // A different program path changes the Exec line, so the existing entry counts as changed and
    // is rewritten.
    EXPECT_EQ(moved.Register().written, QStringList{moved.DesktopEntryPath()});
}

TEST(ShellRegistrationTest, ExecArgumentsAreQuotedForTheDesktopEntryFormat)
{
    // Inside the double quotes, ", $ and ` get a backslash and a backslash is doubled. Then every
    // backslash is doubled again by the entry's string escaping, so a quote ends as \\" and one
    // backslash as four. % is doubled because it starts field codes.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/My App/bin/cellarium", R"("/opt/My App/bin/cellarium")"},
        {"/opt/a\"b/cellarium", R"("/opt/a\\"b/cellarium")"},
        {"/opt/$HOME/`x`/cellarium", R"("/opt/\\$HOME/\\`x\\`/cellarium")"},
        {"/opt/back\\slash/cellarium", R"("/opt/back\\\\slash/cellarium")"},
        {"/opt/100%/cellarium", R"("/opt/100%%/cellarium")"},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(TShellRegistration::gQuoteExecArgument(QString::fromUtf8(path)).toStdString(), quoted) << path;
}

TEST(ShellRegistrationTest, FailuresAreReportedAndTheOtherFilesStillMade)
{
    QTemporaryDir home;
    // A program path with a newline makes Register fail without creating the desktop entry.
    const TShellRegistration broken(home.path(), QStringLiteral("/opt/cell\narium"));
    const TShellRegistrationResult unusable = broken.Register();
    EXPECT_FALSE(unusable.ok);
    EXPECT_FALSE(QFileInfo::exists(broken.DesktopEntryPath()));

    // A file where the applications folder should be: the entry fails, the
    // type and the icon are still registered.
    gWrite(home.filePath(QStringLiteral("applications")), "not a folder");
    const TShellRegistration registration(home.path(), QStringLiteral("/opt/cellarium"));
    const TShellRegistrationResult result = registration.Register();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(registration.MimePackagePath()));
    EXPECT_TRUE(QFileInfo::exists(registration.IconPath()));

    // An empty home folder also makes Register fail.
    EXPECT_FALSE(TShellRegistration(QString(), QStringLiteral("/opt/cellarium")).Register().ok);
}

// ---- drops -------------------------------------------------------------------

TEST(FileDropTest, OnlyLocalFilesAndOnlyByCopy)
{
    // Only copying is accepted. An offer that includes copy yields CopyAction, while move or link
    // alone is ignored.
    EXPECT_EQ(gFileDropAction(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::CopyAction);
    EXPECT_EQ(gFileDropAction(Qt::MoveAction), Qt::IgnoreAction);
    EXPECT_EQ(gFileDropAction(Qt::LinkAction), Qt::IgnoreAction);

    QMimeData data;
    // Only file URLs are kept, in their given order and as plain local paths with spaces. The web
    // URL is dropped.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/a.defs")), QUrl(QStringLiteral("https://x.example/b.defs")),
                  QUrl::fromLocalFile(QStringLiteral("/d/c d.defs"))});
    EXPECT_EQ(gDroppedLocalFiles(&data), (QStringList{QStringLiteral("/d/a.defs"), QStringLiteral("/d/c d.defs")}));
    // Plain text that looks like a path is not a drop of files.
    QMimeData text;
    text.setText(QStringLiteral("/d/a.defs"));
    EXPECT_TRUE(gDroppedLocalFiles(&text).isEmpty());
}

// ---- the hand-over socket ------------------------------------------------------

class InstanceChannelTest : public testing::Test {
protected:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/box-XXXXXX")};
    QString m_socket = m_dir.filePath(QStringLiteral("instance.sock"));
    // Every list the server delivers, in arrival order. The callback runs on this thread while the
    // event loop is pumped, so no locking is needed.
    std::vector<QStringList> m_received;
    // Declared after m_received, so the vector exists before the server that writes to it and
    // outlives it on destruction.
    TInstanceServer m_server{[this](const QStringList& paths) { m_received.push_back(paths); }};

    // Sends from another thread while this one runs the server's event loop.
    bool HandOver(const QStringList& paths)
    {
        // The sender blocks until done, so it runs on its own thread while this one pumps events.
        // The server on this thread could not accept otherwise.
        bool result = false;
        bool done = false;
        std::thread client([&] {
            result = gHandOverToRunningInstance(m_socket, paths, 5000);
            done = true;
        });
        // Waits 10 s, twice the sender's own 5 s limit, before joining.
        gWaitFor([&] { return done; }, 10000);
        client.join();
        return result;
    }

    // Sends raw bytes as a client and waits until the server has dropped or answered it.
    void SendRaw(const QByteArray& bytes)
    {
        // After writing, the client waits up to 500 ms for a reply. This keeps the connection open
        // while the server reads and judges the bytes.
        std::thread client([&] {
            QLocalSocket socket;
            socket.connectToServer(m_socket);
            if (!socket.waitForConnected(5000))
                return;
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            socket.waitForReadyRead(500);
        });
        // Pumps events for 700 ms, longer than the client's 500 ms wait, so the server has handled
        // the bytes before the client thread is joined.
        gWaitFor([] { return false; }, 700);
        client.join();
    }

    static QByteArray Frame(const QByteArray& payload)
    {
        // A frame is a 4-byte big-endian length followed by the payload, so a 3-byte payload gets
        // the prefix 00 00 00 03. An empty frame ends a list.
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(payload.size()), length.data());
        return length + payload;
    }
};

TEST_F(InstanceChannelTest, PathsArriveInOrderAndAbsolute)
{
    ASSERT_TRUE(m_server.Listen(m_socket));
    // The socket file gives others no read or write and gives the group no read.
    EXPECT_EQ(QFileInfo(m_socket).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    // The empty path is left out of what arrives, as an empty frame would end the list.
    EXPECT_TRUE(HandOver({QStringLiteral("/d/first.defs"), QString(), QStringLiteral("/d/sec ond.defs")}));
    // Raw frames with relative paths are refused (see the next test), so the sender resolves them
    // against its own current folder before sending.
    EXPECT_TRUE(HandOver({QStringLiteral("relative/lib.defs")}));
    ASSERT_TRUE(gWaitFor([&] { return m_received.size() == 2; }));
    EXPECT_EQ(m_received[0], (QStringList{QStringLiteral("/d/first.defs"), QStringLiteral("/d/sec ond.defs")}));
    EXPECT_EQ(m_received[1], QStringList{QDir::current().absoluteFilePath(QStringLiteral("relative/lib.defs"))});
}

TEST_F(InstanceChannelTest, MalformedListsOpenNothingAndTheServerLivesOn)
{
    ASSERT_TRUE(m_server.Listen(m_socket));
    // Each case goes over its own connection and none may deliver a list. The normal hand-over
    // afterwards shows the server still listening.
    const QByteArray cases[] = {
        Frame("relative.defs") + Frame(""),                  // not absolute
        QByteArray("\x7f\xff\xff\xff", 4) + "junk",          // a frame far beyond the limit
        Frame("/d/a.defs") + Frame(QByteArray("/d/\0b", 5)), // a NUL inside a path
        Frame("/d/\xff\xfe.defs") + Frame(""),               // not UTF-8
        Frame("/d/never-ended.defs"),                        // the list never ends
    };
    // Each SendRaw waits for its connection to be handled before the next begins.
    for (const QByteArray& bytes : cases)
        SendRaw(bytes);
    EXPECT_TRUE(m_received.empty());
    EXPECT_TRUE(HandOver({QStringLiteral("/d/after.defs")}));
    ASSERT_TRUE(gWaitFor([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0], QStringList{QStringLiteral("/d/after.defs")});
}

TEST_F(InstanceChannelTest, NobodyListeningMeansNoHandOver)
{
    // Both with no socket file and with an empty path, the hand-over fails within its time limit.
    EXPECT_FALSE(gHandOverToRunningInstance(m_socket, {QStringLiteral("/d/a.defs")}, 500));
    EXPECT_FALSE(gHandOverToRunningInstance(QString(), {QStringLiteral("/d/a.defs")}, 500));
}

TEST_F(InstanceChannelTest, AStaleSocketIsReplacedAndALiveOneKept)
{
    // A socket file whose program ended without removing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file. Closing without listen or unlink leaves a file that nothing
    // accepts on.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(m_socket);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(m_socket));

    // Listen replaces the stale file. A second server then finds a live listener and fails, and
    // the first keeps its socket and still receives.
    ASSERT_TRUE(m_server.Listen(m_socket));
    TInstanceServer second([](const QStringList&) {});
    QString error;
    EXPECT_FALSE(second.Listen(m_socket, &error)) << "a live instance keeps its socket";
    EXPECT_TRUE(m_server.IsListening());
    EXPECT_TRUE(HandOver({QStringLiteral("/d/a.defs")}));
}

// A long command keeps the server's thread from its event loop for longer
// than the sender waits: the list is still handed over, and taken when free.
TEST_F(InstanceChannelTest, ABusyServerStillTakesTheListAndTheSenderDoesNotWait)
{
    ASSERT_TRUE(m_server.Listen(m_socket));
    std::atomic<bool> done{false};
    bool result = false;
    // A sender that waited for an answer would run out of its 1 s, since this thread runs no event
    // loop until the sender is done.
    std::thread client([&] {
        result = gHandOverToRunningInstance(m_socket, {QStringLiteral("/d/busy.defs")}, 1000);
        done = true;
    });
    // Busy: no event loop here until the sender is done (a sender that waited
    // for an answer would give up and fail).
    for (QDeadlineTimer deadline(60000); !done && !deadline.hasExpired();)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done);
    client.join();
    // The send succeeds with no event loop running, because the connection and bytes are queued in
    // the kernel until the server reads them.
    EXPECT_TRUE(result);
    // Delivery waits for the event loop, so nothing has arrived yet.
    EXPECT_TRUE(m_received.empty());
    ASSERT_TRUE(gWaitFor([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0], QStringList{QStringLiteral("/d/busy.defs")});
}

// Connections, bytes and paths are bounded; the longest list allowed still goes over.
TEST_F(InstanceChannelTest, ConnectionsAndBytesAreBounded)
{
    ASSERT_TRUE(m_server.Listen(m_socket));
    // Forty idle clients, more than cMaxConnections, and none of them sends anything.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(m_socket);
        ASSERT_TRUE(idle.back()->waitForConnected(1000));
    }
    gWaitFor([] { return false; }, 300);
    // The server keeps cMaxConnections open beyond that bound but still listens and keeps its
    // socket file.
    EXPECT_EQ(m_server.GetConnectionCount(), cMaxConnections);
    EXPECT_TRUE(m_server.IsListening());
    EXPECT_TRUE(QFileInfo::exists(m_socket));
    idle.clear(); // their peers end: their places are free again
    ASSERT_TRUE(gWaitFor([&] { return m_server.GetConnectionCount() == 0; }));

    // A list that never ends and outgrows what any list of paths needs is cut
    // off when it passes the byte bound, not when the sender stops.
    QByteArray endless;
    // Each path is exactly cMaxFrameBytes long, the longest allowed, so no single frame breaks a
    // bound, only the total. With 4096-byte paths each frame is 4100 bytes, and 256 frames
    // (1,049,600 bytes) pass the 1,048,576-byte list bound.
    const QByteArray longPath = "/" + QByteArray(static_cast<int>(cMaxFrameBytes) - 1, 'p');
    while (endless.size() <= cMaxListBytes)
        endless += Frame(longPath);
    SendRaw(endless);
    // The connection is gone by the time SendRaw returns, so the server dropped it while the
    // client still waited for a reply.
    EXPECT_EQ(m_server.GetConnectionCount(), 0u);
    // One byte over cMaxFrameBytes in a single path gets the whole list refused, even though it is
    // properly ended.
    const QByteArray tooLong = "/" + QByteArray(static_cast<int>(cMaxFrameBytes), 'p');
    SendRaw(Frame(tooLong) + Frame(""));
    EXPECT_TRUE(m_received.empty());

    QStringList many;
    // Exactly cMaxPaths paths is the largest list that must still arrive whole and in order.
    for (int i = 0; i < cMaxPaths; ++i)
        many.push_back(QStringLiteral("/d/%1/lib.defs").arg(i));
    EXPECT_TRUE(HandOver(many));
    ASSERT_TRUE(gWaitFor([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0], many);
    many.push_back(QStringLiteral("/d/one-too-many.defs"));
    EXPECT_TRUE(HandOver(many)); // written whole, but the server refuses it
    // Pumping 300 ms gives the server time to handle the refused list before the count is checked.
    gWaitFor([] { return false; }, 300);
    EXPECT_EQ(m_received.size(), 1u);
}

// Each bound is named alike by the sender, before it sends, and by the
// server, which refuses the list and says why.
TEST_F(InstanceChannelTest, EachBoundBrokenIsNamedBySenderAndServer)
{
    std::vector<QString> problems;
    // Problems reach the handler as text. The loop below clears them before each case, so any
    // report belongs to the case just sent.
    m_server.SetProblemHandler([&](const QString& text) { problems.push_back(text); });
    ASSERT_TRUE(m_server.Listen(m_socket));
    // Builds count paths of exactly length characters each, a "/d/i/" head padded with p, so
    // paths(1, 4096) is one path of 4096 bytes.
    const auto paths = [](int count, int length) {
        QStringList list;
        for (int i = 0; i < count; ++i) {
            const QString head = QStringLiteral("/d/%1/").arg(i);
            list.push_back(head + QString(length - head.size(), u'p'));
        }
        return list;
    };
    // The last case has 300 paths of 4000 bytes, each within the path bound. With their 4-byte
    // prefixes they total 1,201,200 bytes, over the 1,048,576-byte list bound.
    struct TCase {
        QStringList paths;
        const char* sender;   ///< empty: within every bound
        const char* receiver; ///< what the server's report holds
    } cases[] = {
        {paths(cMaxPaths, 40), "", ""},
        {paths(cMaxPaths + 1, 40), "1025 files, more than the 1024 files one hand-over takes",
         "more than the 1024 files one hand-over takes"},
        {paths(1, static_cast<int>(cMaxFrameBytes)), "", ""},
        {paths(1, static_cast<int>(cMaxFrameBytes) + 1), "a path of 4097 bytes, longer than the 4096 bytes",
         "a path of 4097 bytes, longer than the 4096 bytes"},
        {paths(300, 4000), "a list longer than the 1048576 bytes", "a list longer than the 1048576 bytes"},
    };
    for (const TCase& c : cases) {
        const std::string sender = c.sender;
        // gHandOverLimitBroken returns an empty text when the list fits. Otherwise it returns a
        // description naming the broken bound and its numbers.
        const std::string said = gHandOverLimitBroken(c.paths).toStdString();
        if (sender.empty())
            EXPECT_EQ(said, "") << c.paths.size();
        else
            EXPECT_NE(said.find(sender), std::string::npos) << said;
        problems.clear();
        m_received.clear();
        // The list is sent even when the sender's own check objects, so the server's refusal is
        // tested too.
        HandOver(c.paths);
        // Waits up to 2 s for whichever comes first, a delivered list or a report.
        gWaitFor([&] { return !problems.empty() || !m_received.empty(); }, 2000);
        if (sender.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front().toStdString();
            EXPECT_EQ(m_received.size(), 1u);
            continue;
        }
        EXPECT_TRUE(m_received.empty()) << sender;
        ASSERT_EQ(problems.size(), 1u) << sender;
        const std::string report = problems.front().toStdString();
        EXPECT_NE(report.find("refused a hand-over of files from the desktop: "), std::string::npos) << report;
        EXPECT_NE(report.find(c.receiver), std::string::npos) << report;
    }
}

// With no descriptor left, accepting fails and the socket closes itself; the
// server says so and listens again once it can.
TEST_F(InstanceChannelTest, AFailedAcceptIsReportedAndTheServerListensAgain)
{
    std::vector<QString> problems;
    m_server.SetProblemHandler([&](const QString& text) { problems.push_back(text); });
    ASSERT_TRUE(m_server.Listen(m_socket));

    // The open-file limit is lowered to 256 and filled with /dev/null descriptors, so the server's
    // next accept has no descriptor left.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> fillers;
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    // A peer in another process, whose table is not full, knocks (the child
    // only makes system calls).
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(m_socket);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    const pid_t child = ::fork();
    // The forked child inherits the full table, so it closes four fillers to get a descriptor for
    // its socket. It then holds the connection for 3 s.
    if (child == 0) {
        for (std::size_t i = 0; i < 4 && i < fillers.size(); ++i)
            ::close(fillers[i]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::sleep(3);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // With the table still full, the server's accept fails and the server stops listening.
    gWaitFor([&] { return !m_server.IsListening(); }, 2000);
    EXPECT_FALSE(m_server.IsListening()) << "the accept should have failed";
    for (int fd : fillers)
        ::close(fd);
    // The limit is restored only after the fillers are closed. The server must then listen again
    // without any call from the test.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    ASSERT_TRUE(gWaitFor([&] { return m_server.IsListening(); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(m_socket));
    // The reports come in order: first that it stopped listening, then that it listens again.
    ASSERT_GE(problems.size(), 2u);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("stopped listening"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("listens again"))) << problems[1].toStdString();
    EXPECT_TRUE(HandOver({QStringLiteral("/d/after.defs")}));
    ASSERT_TRUE(gWaitFor([&] { return m_received.size() == 1; }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The private folder falls back below TMPDIR: each test gives it a folder
// of its own, removed with what the fallback made there.
class InstanceSocketPathTest : public testing::Test {
protected:
    // TMPDIR is pointed at the fixture's own folder before each test. A fallback folder is then
    // made inside it and removed with it.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }
    void TearDown() override
    {
        // A null value means TMPDIR was unset, as opposed to set but empty, so it is unset again
        // instead of being set to an empty value.
        if (m_savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTemp);
    }

    // Initialized when the fixture is built, before SetUp runs, so it holds TMPDIR as it was
    // before the test.
    const QByteArray m_savedTemp = qgetenv("TMPDIR");
    QTemporaryDir m_temp;
};

TEST_F(InstanceSocketPathTest, UsesTheRuntimeFolderElseAPrivateOne)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // With XDG_RUNTIME_DIR set to a private folder, the socket lies directly in it under a fixed
    // name.
    EXPECT_EQ(gInstanceSocketPath(), runtime.filePath(QStringLiteral("ZantrelEDA.Cellarium.sock")));

    qunsetenv("XDG_RUNTIME_DIR");
    QString error;
    // Without a runtime folder, the socket goes into a folder below TMPDIR that has mode 0700 and
    // is owned by this user. error receives the reason if no path can be made.
    const QString fallback = gInstanceSocketPath(&error);
    ASSERT_FALSE(fallback.isEmpty()) << error.toStdString();
    EXPECT_TRUE(fallback.startsWith(m_temp.path() + u'/')) << fallback.toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(fallback).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(InstanceSocketPathTest, ARuntimeFolderOthersCouldEnterOrALinkIsNotUsed)
{
    QTemporaryDir base;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString open = base.filePath(QStringLiteral("open"));
    const QString privateOne = base.filePath(QStringLiteral("private"));
    const QString link = base.filePath(QStringLiteral("link"));
    // open is made 0700 and then chmod'ed to 0777, because mkdir's mode is reduced by the umask
    // while chmod's is not.
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ASSERT_EQ(::mkdir(QFile::encodeName(privateOne).constData(), 0700), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(privateOne).constData(), QFile::encodeName(link).constData()), 0);
    // Neither a folder others can enter nor a symbolic link to a private one is used. The path
    // lands elsewhere but is never empty.
    for (const QString& runtime : {open, link}) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString path = gInstanceSocketPath();
        EXPECT_FALSE(path.startsWith(runtime + u'/')) << runtime.toStdString();
        EXPECT_FALSE(path.isEmpty());
    }
    // Only root can give a folder to another user, so this case runs only as root.
    if (::geteuid() == 0) {
        // Mode 700, but another user's.
        ASSERT_EQ(::chown(QFile::encodeName(privateOne).constData(), 65534, 65534), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(privateOne));
        EXPECT_FALSE(gInstanceSocketPath().startsWith(privateOne + u'/'));
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(InstanceHandOverTest, NothingIsHandedToAServerOfAnotherUser)
{
    // The fixture supplies a folder another user can work in, or a reason why it cannot, in which
    // case the test is skipped.
    const qor::test::TOtherUserFolder base;
    if (!base.WhyNot().empty())
        QOR_SKIP_WITHOUT_OTHER_USER(base.WhyNot());
    const std::filesystem::path shared = base.Path() / "shared";
    // The shared folder is opened to everyone so the other user can create the socket where this
    // process will connect.
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ::chmod(shared.c_str(), 0777);
    const QByteArray socketPath = QFile::encodeName(QString::fromStdString((shared / "instance.sock").string()));
    // ready tells this process that the other user's socket is listening. got carries back, as
    // decimal text, how many bytes that user received.
    int ready[2], got[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(got), 0);
    // Another user listens where the victim looks, and reports what it receives.
    const pid_t child = qor::test::gStartAs(qor::test::kNobody, [&] {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        // Returns 4 from the child if bind or listen fails, and the parent checks the exit code at
        // the end.
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 4) != 0)
            return 4;
        ::chmod(socketPath.constData(), 0777);
        (void)!::write(ready[1], "r", 1);
        // Reads until the peer closes, summing the bytes, so a sender that gives up right after
        // connecting leaves a total of 0.
        const int connection = ::accept(server, nullptr, nullptr);
        char buffer[4096];
        ssize_t total = 0;
        for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;)
            total += n;
        const std::string text = std::to_string(total);
        (void)!::write(got[1], text.data(), text.size());
        return 0;
    });
    ASSERT_GE(child, 0);
    ::close(ready[1]); // a listener that fails ends the wait below
    ::close(got[1]);
    char byte = 0;
    // Blocks until the listener is ready. If the child fails instead, every write end of the pipe
    // closes, read returns 0 and the assert fails.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // The socket belongs to another user, so the hand-over must fail.
    EXPECT_FALSE(gHandOverToRunningInstance(QFile::decodeName(socketPath), {QStringLiteral("/d/secret.defs")}, 2000));
    char buffer[32] = {};
    const ssize_t n = ::read(got[0], buffer, sizeof buffer - 1);
    // A total of 0 shows the sender stopped before writing even the first frame.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "0") << "bytes the other user received";
    EXPECT_EQ(qor::test::gExitCode(child), 0);
    ::close(ready[0]);
    ::close(got[0]);
}

// ---- the folder watcher ---------------------------------------------------------

class WatcherTest : public testing::Test {
protected:
    // The direct connection runs the counter on the worker's thread at the moment of emission, so
    // counting needs no event loop here.
    void SetUp() override
    {
        // Counted where the worker sends it, so a signal still queued counts too.
        QObject::connect(
            &m_watcher, &TFileSystemWatcher::ChangesPending, &m_watcher, [this] { ++m_signals; }, Qt::DirectConnection);
    }

    // Waits until a notice of path with kind is pending, and takes everything pending.
    bool Saw(const QString& path, EFileSystemChange kind, int limitMs = 5000)
    {
        // Each poll moves everything pending into m_notices, so notices taken in earlier calls
        // still count. A match needs the path and exactly one entry of kind in that notice.
        return gWaitFor(
            [&] {
                for (TFileSystemNotice& notice : m_watcher.TakeChanges())
                    m_notices.push_back(std::move(notice));
                for (const auto& notice : m_notices)
                    if (notice.path == path && std::count(notice.kinds.begin(), notice.kinds.end(), kind) == 1)
                        return true;
                return false;
            },
            limitMs);
    }

    // Lets the worker settle and forgets what it reported so far.
    void Settle()
    {
        // Pumps 200 ms so notices caused by setup arrive, then discards them and resets the signal
        // count.
        gWaitFor([] { return false; }, 200);
        m_watcher.TakeChanges();
        m_notices.clear();
        m_signals = 0;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/box-XXXXXX")};
    // The names watched inside the folder. Only lib.defs is ever reported.
    const QString m_file = m_dir.filePath(QStringLiteral("lib.defs"));
    const QStringList m_names{QStringLiteral("lib.defs")};
    TFileSystemWatcher m_watcher;
    // Atomic because the counting slot runs on the worker's thread while the tests read it here.
    std::atomic<int> m_signals{0};
    std::vector<TFileSystemNotice> m_notices;
};

TEST_F(WatcherTest, ReportsTheWatchedNameWithItsKindsAndNothingElse)
{
    // The file exists before watching starts, so the later write in place is a modification.
    gWrite(m_file, "DEFINE a a\n");
    ASSERT_TRUE(m_watcher.StartWatching(m_dir.path(), m_names));
    Settle();

    // The file beside it is written too, and the loop at the end shows it never appears in a
    // notice.
    gWrite(m_dir.filePath(QStringLiteral("new.txt")), "x"); // beside it: not reported
    gWrite(m_file, "DEFINE a a\nDEFINE b b\n");             // in place
    EXPECT_TRUE(Saw(m_file, eFileModified));

    // An editor's save: a temporary file renamed onto the name.
    Settle();
    const QString temporary = m_dir.filePath(QStringLiteral(".lib.defs.swp"));
    gWrite(temporary, "DEFINE c c\n");
    // Renaming onto the watched name reports it as added and as modified.
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_file).constData()), 0);
    EXPECT_TRUE(Saw(m_file, eFileAdded));
    EXPECT_TRUE(Saw(m_file, eFileModified));
    // Removing it reports eFileRemoved.
    ASSERT_TRUE(QFile::remove(m_file));
    EXPECT_TRUE(Saw(m_file, eFileRemoved));
    for (const auto& notice : m_notices)
        EXPECT_EQ(notice.path, m_file);
}

// All inotify watches this process holds, read from the kernel's fdinfo.
int gInotifyWatchCount()
{
    // Each inotify descriptor's /proc/self/fd link target contains "inotify", and its fdinfo file
    // has one "inotify wd:" line per watch.
    int watches = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (!QFileInfo(fds.filePath(fd)).symLinkTarget().contains(QStringLiteral("inotify")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly))
            watches += static_cast<int>(info.readAll().count("inotify wd:"));
    }
    return watches;
}

// Only the open file matters: the watcher takes one watch, for its own folder,
// however many sub-folders the design has, and the user's budget stays free.
TEST_F(WatcherTest, WatchesOnlyItsOwnFolderWithOneWatch)
{
    // Twenty trees of three nested folders each, 60 folders in all, would need 60 more watches if
    // sub-folders were watched.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("lib%1/cell/view").arg(i)));
    const int before = gInotifyWatchCount();
    ASSERT_TRUE(m_watcher.StartWatching(m_dir.path(), m_names));
    Settle();
    // The difference from the count before counts only this watcher's watches, and it must be
    // exactly one.
    EXPECT_EQ(gInotifyWatchCount() - before, 1);

    // A write deep below and a renamed sub-folder give no notices. Only the watched file's change
    // is reported, and the watch count stays at one.
    gWrite(m_dir.filePath(QStringLiteral("lib3/cell/view/data.txt")), "x");
    ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("lib4"), QStringLiteral("moved")));
    gWrite(m_file, "DEFINE a a\n");
    EXPECT_TRUE(Saw(m_file, eFileModified));
    for (const auto& notice : m_notices)
        EXPECT_EQ(notice.path, m_file);
    EXPECT_EQ(gInotifyWatchCount() - before, 1);
}

TEST_F(WatcherTest, RetargetingForgetsTheOldFolderAndWhatWasPending)
{
    QTemporaryDir second;
    // A missing folder fails to start.
    EXPECT_FALSE(m_watcher.StartWatching(m_dir.filePath(QStringLiteral("missing")), m_names));
    ASSERT_TRUE(m_watcher.StartWatching(m_dir.path(), m_names));
    Settle();
    gWrite(m_file, "x");
    gWaitFor([] { return false; }, 200);
    // Retargeting drops the write to lib.defs still pending from the old folder, so nothing is
    // taken.
    ASSERT_TRUE(m_watcher.StartWatching(second.path(), {QStringLiteral("other.defs")}));
    EXPECT_TRUE(m_watcher.TakeChanges().empty());

    gWaitFor([] { return false; }, 200);
    // Writes in the old folder are no longer seen. Creating the new name reports it added, and
    // writing it reports it modified.
    gWrite(m_file, "y");
    const QString fresh = second.filePath(QStringLiteral("other.defs"));
    gWrite(fresh, "x");
    EXPECT_TRUE(Saw(fresh, eFileAdded));
    gWaitFor([] { return false; }, 200);
    EXPECT_TRUE(Saw(fresh, eFileModified));
    for (const auto& notice : m_notices)
        EXPECT_EQ(notice.path, fresh);
}

// Another program changes the folder's entries without pause. What is pending
// stays one notice per watched name and one signal until it is taken, whatever
// the flood; the worker stops while it goes on.
TEST_F(WatcherTest, AFolderThatNeverRestsCostsOneNoticeAndStopsNothing)
{
    gWrite(m_file, "DEFINE a a\n");
    ASSERT_TRUE(m_watcher.StartWatching(m_dir.path(), m_names));
    Settle();
    // The flood runs while the watcher is running and stays going until the end of the test.
    qor::test::TFolderFlood flood(m_dir.path().toStdString());
    QThread::msleep(300); // no event loop runs: a queued signal would stay queued
    // Nothing of the flood is reported (a lost batch, should the kernel drop
    // one, is reported as a possible change of the file).
    EXPECT_LE(m_signals, 1) << "exchanges so far: " << flood.Count();
    // Whatever the flood caused, any notice taken may only be for the watched file.
    for (const TFileSystemNotice& notice : m_watcher.TakeChanges())
        EXPECT_EQ(notice.path, m_file);
    m_signals = 0;

    // A hundred writes in a row collapse into one signal and one notice whose only kind is
    // modified.
    for (int i = 0; i < 100; ++i)
        gWrite(m_file, QByteArray("DEFINE a a\n# ") + QByteArray::number(i) + '\n');
    // Polls with sleeps and no event loop, since the counter runs on the worker's thread.
    for (int waited = 0; m_signals == 0 && waited < 5000; waited += 10)
        QThread::msleep(10);
    // A further 300 ms shows no second signal follows while the notice stays untaken.
    QThread::msleep(300);
    EXPECT_EQ(m_signals, 1);
    const std::vector<TFileSystemNotice> taken = m_watcher.TakeChanges();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].path, m_file);
    EXPECT_EQ(taken[0].kinds, std::vector<EFileSystemChange>{eFileModified});
    // Taken: the next change signals again.
    gWrite(m_file, "DEFINE a a\n");
    ASSERT_TRUE(gWaitFor([&] { return m_signals == 2; }));

    // More than 1000 exchanges shows the flood really ran during the checks.
    EXPECT_GT(flood.Count(), 1000u) << "the flood did not run";
    QElapsedTimer timer;
    timer.start();
    // Stop must return within a second even while the flood goes on.
    m_watcher.Stop();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(m_watcher.IsRunning());
}

TEST_F(WatcherTest, StopsAtOnceWhenIdleBusyOrItsFolderIsGone)
{
    ASSERT_TRUE(m_watcher.StartWatching(m_dir.path(), m_names));
    // Two hundred new files and then the folder's removal leave the worker busy or watching a
    // folder that is gone.
    for (int i = 0; i < 200; ++i)
        gWrite(m_dir.filePath(QStringLiteral("f%1").arg(i)), "x");
    // remove deletes the folder together with its contents.
    ASSERT_TRUE(m_dir.remove());
    gWaitFor([] { return false; }, 200);

    QElapsedTimer timer;
    timer.start();
    m_watcher.Stop();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(m_watcher.IsRunning());
}

// ---- work that waits for the end of a command -------------------------------------

TEST(CommandIdleQueueTest, WaitsWhileBusyThenRunsInOrder)
{
    bool busy = true;
    std::vector<int> ran;
    // The predicate reports whether a command is running. While it returns true, posted items
    // wait.
    TCommandIdleQueue queue([&] { return busy; });
    queue.Post([&] { ran.push_back(1); });
    queue.Post([&] { ran.push_back(2); });
    // After 150 ms of event processing, nothing has run yet.
    gWaitFor([] { return false; }, 150);
    EXPECT_TRUE(ran.empty());

    busy = false;
    ASSERT_TRUE(gWaitFor([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// Many files handed over at once: the window answers between two of them.
TEST(CommandIdleQueueTest, TheEventLoopRunsBetweenTwoItems)
{
    std::vector<std::string> ran;
    // An empty predicate counts as never busy, so items run as soon as events are processed.
    TCommandIdleQueue queue({});
    queue.Post([&] {
        ran.push_back("first");
        // The zero-delay timer queued by the first item fires before the second item runs, so
        // items run one per pass of the event loop rather than all at once.
        QTimer::singleShot(0, [&] { ran.push_back("loop"); });
    });
    queue.Post([&] { ran.push_back("second"); });
    ASSERT_TRUE(gWaitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "loop", "second"}));
}

TEST(CommandIdleQueueTest, AnItemThatPumpsEventsHoldsBackTheRest)
{
    std::vector<int> ran;
    TCommandIdleQueue queue({});
    queue.Post([&] {
        ran.push_back(1);
        // The first item runs its own event loop. The queue does not start item 3 inside it, so
        // the order stays 1, 2, 3.
        gWaitFor([] { return false; }, 150); // a box of its own
        ran.push_back(2);
    });
    queue.Post([&] { ran.push_back(3); });
    ASSERT_TRUE(gWaitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace qor::gui
