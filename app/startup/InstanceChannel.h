#pragma once
/// @file InstanceChannel.h
/// @brief The per-user local socket through which a start from the desktop
/// hands its library definition files to the instance already running.
///
/// Wire format, client to server: frames of a 4-byte big-endian length and that
/// many bytes of an absolute UTF-8 path; a frame of length 0 ends the list. A
/// local socket connects into the listen backlog even while the running
/// instance is busy, so a list written whole with its end frame is handed
/// over: the sender does not wait for the instance, which takes the list when
/// it is free. The server still answers one byte (cAck) once it has taken a list.
///
/// The server is bounded: at most cMaxConnections connections at a time, each
/// with at most cMaxPaths paths of at most cMaxFrameBytes and cMaxListBytes in
/// all, and cConnectionMs to send them (counted while the server is free to
/// read). A connection that breaks a rule, or whose peer is another user, is
/// closed and nothing of it is opened. A server that stops listening (an
/// accept that failed, for want of descriptors) reports it and listens again.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QLocalServer;
class QTimer;
class QLocalSocket;

namespace qor::gui {

constexpr quint32 cMaxFrameBytes = 4096; ///< the longest path the system opens (PATH_MAX)
constexpr int cMaxPaths = 1024;
constexpr qint64 cMaxListBytes = 1024 * 1024;
constexpr std::size_t cMaxConnections = 16;
constexpr int cConnectionMs = 10000;
constexpr char cAck = 0x06;

/// @brief Full path of the socket: in $XDG_RUNTIME_DIR when that is a folder of
/// the user's own that nobody else may enter (not a link), else in such a
/// folder below the system's temporary folder, made when missing.
/// @param error why there is no safe place (a folder of another owner, open to
///        others, or not makeable); the result is then empty.
QString gInstanceSocketPath(QString* error = nullptr);

/// @brief Sends paths (made absolute against the current folder) to the running
/// instance: connects and writes the whole list with its end frame.
/// @return true once the list is written; false when no instance listens,
///         the one listening runs as another user (nothing is sent then), or
///         the list could not be written within timeoutMs.
bool gHandOverToRunningInstance(const QString& socketPath, const QStringList& paths, int timeoutMs = 5000);

/// @brief The receiving side: listens on the socket and hands every complete
/// list of paths to the receiver, in the order they were sent.
class TInstanceServer : public QObject {
public:
    using TReceiver = std::function<void(const QStringList& paths)>;

    explicit TInstanceServer(TReceiver receiver, QObject* parent = nullptr);
    ~TInstanceServer() override;

    /// @brief Who hears of trouble: a failed accept, listening given up or taken
    /// up again, connections refused beyond the bound, a list refused for a
    /// bound it broke (HandOverLimits.h).
    void SetProblemHandler(std::function<void(const QString& text)> handler) { m_problem = std::move(handler); }

    /// @brief Listens on socketPath with owner-only access. A socket file left
    /// by a program that ended is removed first; a live one is left alone.
    /// @return false when another instance answers there or listening fails
    ///         (error then says why).
    bool Listen(const QString& socketPath, QString* error = nullptr);
    /// @brief Stops listening and removes the socket file.
    void Close();
    bool IsListening() const;

    /// @brief Connections whose lists are still arriving.
    std::size_t GetConnectionCount() const { return m_incoming.size(); }

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDeadline(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    /// Drops a connection that broke a bound and reports why.
    void Refuse(QLocalSocket* socket, const QString& why);
    void CheckListening();
    enum class EOpenResult { eListening, eOtherInstance, eFailed };
    EOpenResult OpenServer(const QString& socketPath, QString* error);
    void Report(const QString& text) const;

    // What the server keeps of one connection while its list arrives.
    struct TIncoming {
        QByteArray buffer;
        qsizetype parsed = 0; ///< bytes of buffer already taken as frames
        qint64 received = 0;
        QStringList paths;
    };

    TReceiver m_receiver;
    std::function<void(const QString&)> m_problem;
    QLocalServer* m_server = nullptr;
    QString m_path;
    QTimer* m_watchdog = nullptr;
    bool m_relistenReported = false;
    bool m_refusalReported = false;
    std::map<QLocalSocket*, TIncoming> m_incoming;
};

} // namespace qor::gui
