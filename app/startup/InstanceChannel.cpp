#include "app/startup/InstanceChannel.h"

#include "app/startup/HandOverLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::gui {

namespace {

constexpr char cSocketName[] = "ZantrelEDA.Cellarium.sock";

// A real folder of this user that nobody else can enter (not a link).
bool gIsPrivateFolder(const QByteArray& folder)
{
    struct stat st;
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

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
    if (!gIsPrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder of this user").arg(QFile::decodeName(folder));
        return {};
    }
    return QFile::decodeName(folder);
}

bool gPeerIsThisUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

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
    // The runtime folder only when it is as private as the fallback: another
    // user listening there first would receive the files this user opens.
    if (!runtime.isEmpty() && runtime.startsWith('/') && gIsPrivateFolder(runtime))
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
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Only to a program of this user: whoever else listens there gets nothing.
    if (!gPeerIsThisUser(&socket))
        return false;
    QByteArray data;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // The receiver runs in another folder: only absolute paths travel.
        data += gFrame(QFileInfo(path).absoluteFilePath().toUtf8());
    }
    data += gFrame(QByteArray());
    socket.write(data);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    // Written whole: the bytes wait in the connection until the running
    // instance, busy or not, reads them. They outlive this end's close.
    socket.disconnectFromServer();
    return true;
}

TInstanceServer::TInstanceServer(TReceiver receiver, QObject* parent) : QObject(parent), m_receiver(std::move(receiver))
{}

TInstanceServer::~TInstanceServer() { Close(); }

bool TInstanceServer::Listen(const QString& socketPath, QString* error)
{
    Close();
    if (OpenServer(socketPath, error) != EOpenResult::eListening)
        return false;
    m_path = socketPath;
    if (m_watchdog == nullptr) {
        // A failed accept (no descriptor left) makes the server close itself
        // without a word: look now and then, and listen again.
        m_watchdog = new QTimer(this);
        m_watchdog->setInterval(1000);
        connect(m_watchdog, &QTimer::timeout, this, &TInstanceServer::CheckListening);
    }
    m_watchdog->start();
    return true;
}

TInstanceServer::EOpenResult TInstanceServer::OpenServer(const QString& socketPath, QString* error)
{
    delete m_server; // the connections it accepted belong to this object
    m_server = nullptr;
    if (socketPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no place for the socket");
        return EOpenResult::eFailed;
    }
    if (QFileInfo::exists(socketPath)) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500)) {
            if (error)
                *error = QStringLiteral("another instance listens on %1").arg(socketPath);
            return EOpenResult::eOtherInstance;
        }
        QLocalServer::removeServer(socketPath); // left by a program that ended
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceServer::OnNewConnection);
    if (!m_server->listen(socketPath)) {
        if (error)
            *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return EOpenResult::eFailed;
    }
    return EOpenResult::eListening;
}

void TInstanceServer::Close()
{
    m_path.clear();
    if (m_watchdog != nullptr)
        m_watchdog->stop();
    while (!m_incoming.empty())
        Drop(m_incoming.begin()->first);
    if (m_server == nullptr)
        return;
    m_server->close(); // also removes the socket file
    delete m_server;
    m_server = nullptr;
}

bool TInstanceServer::IsListening() const { return m_server != nullptr && m_server->isListening(); }

void TInstanceServer::Report(const QString& text) const
{
    if (m_problem)
        m_problem(text);
}

void TInstanceServer::CheckListening()
{
    if (m_path.isEmpty() || IsListening())
        return;
    if (!m_relistenReported)
        Report(QStringLiteral("the desktop hand-over socket stopped listening (%1); it listens again as soon as it can")
                   .arg(m_server != nullptr ? m_server->errorString() : QStringLiteral("closed")));
    m_relistenReported = true;
    QString error;
    const EOpenResult result = OpenServer(m_path, &error);
    if (result == EOpenResult::eListening) {
        Report(QStringLiteral("the desktop hand-over socket listens again on %1").arg(m_path));
        m_relistenReported = false;
    } else if (result == EOpenResult::eOtherInstance) {
        Report(QStringLiteral("files opened from the desktop go to another instance from now on: %1").arg(error));
        m_path.clear(); // that one serves them
        m_watchdog->stop();
    }
    // Otherwise (still no descriptor) the next tick tries again.
}

void TInstanceServer::Drop(QLocalSocket* socket)
{
    m_incoming.erase(socket);
    socket->abort();
    socket->deleteLater();
}

void TInstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!gPeerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_incoming.size() >= cMaxConnections) {
            if (!m_refusalReported)
                Report(QStringLiteral("the desktop hand-over socket refuses connections beyond %1 at a time")
                           .arg(cMaxConnections));
            m_refusalReported = true;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_refusalReported = false;
        socket->setParent(this); // survives a server made anew
        m_incoming.emplace(socket, TIncoming());
        connect(socket, &QObject::destroyed, this, [this, socket] { m_incoming.erase(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (m_incoming.count(socket) != 0)
                OnReadyRead(socket); // what came before the close still counts
            if (m_incoming.count(socket) != 0)
                Drop(socket); // closed before its list ended
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] { OnDeadline(socket); });
        deadline->start(cConnectionMs);
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

// A server that was busy reads late: what the peer sent in time is taken
// before its time is judged.
void TInstanceServer::OnDeadline(QLocalSocket* socket)
{
    if (m_incoming.count(socket) == 0)
        return;
    OnReadyRead(socket);
    if (m_incoming.count(socket) != 0)
        Refuse(socket, gListTooSlowText());
}

void TInstanceServer::Refuse(QLocalSocket* socket, const QString& why)
{
    Report(gRefusedHandOverText(why));
    Drop(socket);
}

void TInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    const auto found = m_incoming.find(socket);
    if (found == m_incoming.end())
        return;
    TIncoming& incoming = found->second;
    const QByteArray chunk = socket->read(cMaxListBytes + 1 - incoming.received);
    incoming.received += chunk.size();
    if (incoming.received > cMaxListBytes) {
        Refuse(socket, gListTooLongText()); // more than any list of paths needs
        return;
    }
    incoming.buffer += chunk;
    bool ended = false;
    for (;;) {
        const qsizetype left = incoming.buffer.size() - incoming.parsed;
        if (left < 4)
            break;
        const char* frame = incoming.buffer.constData() + incoming.parsed;
        const quint32 length = qFromBigEndian<quint32>(frame);
        // A peer that breaks a bound gets nothing opened.
        if (length > cMaxFrameBytes) {
            Refuse(socket, gPathTooLongText(length));
            return;
        }
        if (length > 0 && incoming.paths.size() >= cMaxPaths) {
            Refuse(socket, gTooManyPathsText(0));
            return;
        }
        if (static_cast<quint64>(left) < 4 + static_cast<quint64>(length))
            break;
        const QByteArray payload(frame + 4, static_cast<qsizetype>(length));
        incoming.parsed += 4 + static_cast<qsizetype>(length);
        if (length == 0) {
            ended = true;
            break;
        }
        const QString path = QString::fromUtf8(payload);
        if (!path.startsWith(u'/') || path.contains(QChar(u'\0')) || path.toUtf8() != payload) {
            Drop(socket); // not an absolute path in valid UTF-8
            return;
        }
        incoming.paths.push_back(path);
    }
    if (!ended) {
        incoming.buffer.remove(0, incoming.parsed); // once per read, not once per frame
        incoming.parsed = 0;
        return;
    }
    const QStringList paths = incoming.paths;
    m_incoming.erase(found);
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->putChar(cAck);
        socket->flush();
    }
    socket->disconnectFromServer();
    socket->deleteLater();
    if (m_receiver && !paths.isEmpty())
        m_receiver(paths);
}

} // namespace qor::gui
