/*
 * Carries file paths from a second start of the program to the instance already running, over a
 * per-user local socket. gInstanceSocketPath chooses where the socket lives.
 * gHandOverToRunningInstance writes length-prefixed frames and waits for a one-byte
 * acknowledgement. TInstanceServer listens, checks each peer's user id and gathers frames per
 * connection in m_incoming until the empty end frame. It then acknowledges and passes the list to
 * its receiver. A connection that breaks a limit or sends a bad path is aborted, and none of its
 * paths reach the receiver.
 */
#include "app/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::gui {

namespace {

constexpr char cSocketName[] = "ZantrelEDA.Cellarium.sock";

// Makes or reuses <temp>/cellarium-<uid> with mode 0700. EEXIST is not treated as an error here,
// because the lstat check below decides whether an existing folder may be used. On failure it
// returns empty and fills error.
QString gPrivateFolder(QString* error)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/cellarium-" + QByteArray::number(::getuid());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot make %1: %2")
                         .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    // Anyone may have made it first: use it only when it is a real folder of
    // ours that nobody else can enter.
    struct stat st;
    // lstat, not stat, so a symlink at that name fails S_ISDIR instead of being followed. Any
    // group or other permission bit also rejects the folder: for example, 0755 & 077 gives 055.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder of this user").arg(QFile::decodeName(folder));
        return {};
    }
    return QFile::decodeName(folder);
}

// Asks the kernel (SO_PEERCRED) for the user id of the process at the other end; a failed query
// counts as a different user.
bool gPeerIsThisUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Builds one frame: a 10-byte path gives 00 00 00 0A followed by its bytes, and an empty payload
// gives four zero bytes, the end-of-list frame.
QByteArray gFrame(const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    return frame + payload;
}

} // namespace

QString gInstanceSocketPath(QString* error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString folder;
    // The runtime folder is used only when it is set, absolute and an existing folder. Otherwise
    // the private temp folder is made or checked, and if that fails the result is an empty path.
    if (!runtime.isEmpty() && runtime.startsWith('/') && QFileInfo(QFile::decodeName(runtime)).isDir())
        folder = QFile::decodeName(runtime);
    else
        folder = gPrivateFolder(error);
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(cSocketName);
}

bool gHandOverToRunningInstance(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // No server answering within the timeout returns false, so no instance took the paths.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray data;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // The receiver runs in another folder: only absolute paths travel.
        data += gFrame(QFileInfo(path).absoluteFilePath().toUtf8());
    }
    // The empty frame ends the list; the server acts only after reading it.
    data += gFrame(QByteArray());
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Waits for the one-byte answer: a timeout or a close without an answer gives false, and only
    // cAck gives true.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == cAck;
}

TInstanceServer::TInstanceServer(TReceiver receiver, QObject* parent) : QObject(parent), m_receiver(std::move(receiver))
{}

TInstanceServer::~TInstanceServer() { Close(); }

bool TInstanceServer::Listen(const QString& socketPath, QString* error)
{
    Close();
    if (socketPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no place for the socket");
        return false;
    }
    // An existing socket file may belong to a live instance. A probe that connects within 500 ms
    // means so, and listening is refused rather than the path being taken over.
    if (QFileInfo::exists(socketPath)) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500)) {
            if (error)
                *error = QStringLiteral("another instance listens on %1").arg(socketPath);
            return false;
        }
        QLocalServer::removeServer(socketPath); // left by a program that ended
    }
    m_server = new QLocalServer(this);
    // UserAccessOption restricts the socket file to this user; gPeerIsThisUser still checks each
    // peer.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceServer::OnNewConnection);
    if (!m_server->listen(socketPath)) {
        if (error)
            *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void TInstanceServer::Close()
{
    if (m_server == nullptr)
        return;
    m_server->close(); // also removes the socket file
    delete m_server;
    m_server = nullptr;
}

bool TInstanceServer::IsListening() const { return m_server != nullptr && m_server->isListening(); }

void TInstanceServer::OnNewConnection()
{
    // Drains every pending connection. Each socket deletes itself on disconnect, and a peer of
    // another user is aborted before any state is kept for it.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!gPeerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        m_incoming.emplace(socket, TIncoming());
        // m_incoming is keyed by the raw pointer, so the entry is dropped when the socket is
        // destroyed; a stale key can then never match a later socket at the same address.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_incoming.erase(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // Data may have arrived before readyRead was connected; reading it now keeps it from
        // waiting for a signal that may not come.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void TInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    const auto found = m_incoming.find(socket);
    if (found == m_incoming.end())
        return;
    TIncoming& incoming = found->second;
    // Bytes accumulate across calls, so a frame split over several reads works: the loop returns
    // until the 4-byte header and then the whole payload are present.
    incoming.buffer += socket->readAll();
    for (;;) {
        if (incoming.buffer.size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(incoming.buffer.constData());
        // Limits are checked as soon as a header is read, before its payload is awaited. A
        // declared length above cMaxFrameBytes, or a frame past cMaxPaths paths, ends the
        // connection without buffering more.
        if (length > cMaxFrameBytes || incoming.paths.size() >= cMaxPaths) {
            m_incoming.erase(found);
            socket->abort(); // a peer that breaks the rules gets nothing opened
            return;
        }
        if (static_cast<quint32>(incoming.buffer.size()) < 4 + length)
            return;
        const QByteArray payload = incoming.buffer.mid(4, static_cast<int>(length));
        incoming.buffer.remove(0, static_cast<int>(4 + length));
        // A zero-length frame ends the list; any bytes after it are ignored.
        if (length == 0)
            break;
        const QString path = QString::fromUtf8(payload);
        // Converting back to UTF-8 must reproduce the exact bytes, which rejects invalid sequences
        // that fromUtf8 would silently replace.
        if (!path.startsWith(u'/') || path.contains(QChar(u'\0')) || path.toUtf8() != payload) {
            m_incoming.erase(found);
            socket->abort(); // not an absolute path in valid UTF-8
            return;
        }
        incoming.paths.push_back(path);
    }
    // The list is copied before its entry is erased. An empty list is still acknowledged but is
    // not passed to the receiver.
    const QStringList paths = incoming.paths;
    m_incoming.erase(found);
    socket->putChar(cAck);
    socket->flush();
    socket->disconnectFromServer();
    if (m_receiver && !paths.isEmpty())
        m_receiver(paths);
}

} // namespace qor::gui
