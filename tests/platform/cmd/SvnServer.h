#pragma once
// A real svnserve for the tests with two working copies: the server a
// colleague shares, stopped, paused or gone as a network leaves it.

#include <QProcess>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace qor::cmd::test {

/// A real svnserve on 127.0.0.1 at a free port serving the folder that
/// holds the repository; stopped when the test ends.
class TSvnServer {
public:
    ~TSvnServer() { Stop(); }
    bool Start(const std::string& root)
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ::close(probe);
            return false;
        }
        port = ntohs(address.sin_port);
        ::close(probe);
        m_process.start("svnserve", {"-d", "--foreground", "-r", QString::fromStdString(root), "--listen-host",
                                     "127.0.0.1", "--listen-port", QString::number(port)});
        if (!m_process.waitForStarted(30000))
            return false;
        // Ready when it takes a connection.
        for (int attempt = 0; attempt < 300; ++attempt) {
            const int client = ::socket(AF_INET, SOCK_STREAM, 0);
            const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(client);
            if (connected)
                return true;
            ::usleep(10000);
        }
        return false;
    }
    void Pause() { ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP); }
    void Resume() { ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT); }
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        Resume();
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    std::string Url(const std::string& path) const { return "svn://127.0.0.1:" + std::to_string(port) + "/" + path; }

    int port = 0;

private:
    QProcess m_process;
};

} // namespace qor::cmd::test
