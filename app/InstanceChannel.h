#pragma once
/// @file InstanceChannel.h
/// @brief The per-user local socket through which a start from the desktop
/// hands its library definition files to the instance already running.
///
/// Wire format, client to server: frames of a 4-byte big-endian length and that
/// many bytes of an absolute UTF-8 path; a frame of length 0 ends the list. The
/// server answers one byte (cAck) once it has taken the whole list. Frames are
/// bounded (cMaxFrameBytes, cMaxPaths); a connection that breaks the rules, or
/// whose peer is another user, is closed and nothing of it is opened.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QLocalServer;
class QLocalSocket;

namespace qor::gui {

constexpr quint32 cMaxFrameBytes = 64 * 1024;
constexpr int cMaxPaths = 1024;
constexpr char cAck = 0x06;

/// @brief Full path of the socket: in $XDG_RUNTIME_DIR, else in a folder of the
/// user's own (mode 0700) below the system's temporary folder, made when missing.
/// @param error why there is no safe place (a folder of another owner, open to
///        others, or not makeable); the result is then empty.
QString gInstanceSocketPath(QString* error = nullptr);

/// @brief Sends paths (made absolute against the current folder) to the running
/// instance and waits for its answer.
/// @return true when an instance took them all; false when none answers.
bool gHandOverToRunningInstance(const QString& socketPath, const QStringList& paths, int timeoutMs = 5000);

/// @brief The receiving side: listens on the socket and hands every complete
/// list of paths to the receiver, in the order they were sent.
class TInstanceServer : public QObject {
public:
    using TReceiver = std::function<void(const QStringList& paths)>;

    explicit TInstanceServer(TReceiver receiver, QObject* parent = nullptr);
    ~TInstanceServer() override;

    /// @brief Listens on socketPath with owner-only access. A socket file left
    /// by a program that ended is removed first; a live one is left alone.
    /// @return false when another instance answers there or listening fails
    ///         (error then says why).
    bool Listen(const QString& socketPath, QString* error = nullptr);
    /// @brief Stops listening and removes the socket file.
    void Close();
    bool IsListening() const;

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    // What the server keeps of one connection while its list arrives.
    struct TIncoming {
        QByteArray buffer;
        QStringList paths;
    };

    TReceiver m_receiver;
    QLocalServer* m_server = nullptr;
    std::map<QLocalSocket*, TIncoming> m_incoming;
};

} // namespace qor::gui
