/*
 * Gives each test a temporary folder with its own profile path and a way to start the application
 * on it. Log readers copy messages into plain structs so tests can search them by type and text.
 */
#pragma once
// A private folder with a settings file per test, and helpers that read the
// application log.

#include "app/startup/CellariumApp.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qor::gui::test {

struct TLogLine {
    std::string source;
    std::string text;
    int type;
};

inline std::vector<TLogLine> gLogLines(const qlog::TLog& log, std::size_t from = 0)
{
    std::vector<TLogLine> lines;
    // Reads from index from up to the log's current count, so passing an earlier count returns
    // only the messages logged since.
    for (std::size_t i = from; i < log.GetMessageCount(); ++i) {
        const qlog::TLogMessage m = log.GetMessage(i);
        lines.push_back({m.GetSource().GetBytes(), m.GetText().GetBytes(), static_cast<int>(m.GetType())});
    }
    return lines;
}

inline bool gHasLine(const qlog::TLog& log, int type, const std::string& text)
{
    // The type matches the message type cast to int, and the text must match exactly.
    for (const TLogLine& line : gLogLines(log))
        if (line.type == type && line.text == text)
            return true;
    return false;
}

inline bool gHasLineContaining(const qlog::TLog& log, int type, const std::string& part)
{
    for (const TLogLine& line : gLogLines(log))
        if (line.type == type && line.text.find(part) != std::string::npos)
            return true;
    return false;
}

class TAppFixture {
public:
    // Only the profile path is named here; no file exists until the application or a test writes
    // one.
    TAppFixture() { m_profile = m_dir.filePath(QStringLiteral("profile.ini")); }

    std::string Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }

    std::string WriteFile(const char* name, const std::string& content) const
    {
        const std::string path = Path(name);
        // Binary mode writes content byte for byte, and the temporary stream is flushed and closed
        // at the end of the statement.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    /// Starts an application on the fixture's profile; the test owns it.
    std::unique_ptr<TCellariumApp> Start(const std::vector<std::u16string>& args = {}) const
    {
        auto app = std::make_unique<TCellariumApp>(m_profile);
        // m_started is mutable so that the const Start can record whether the last InitInstance
        // succeeded.
        m_started = app->InitInstance(args);
        return app;
    }

    bool Started() const { return m_started; }
    const QString& ProfileFile() const { return m_profile; }

private:
    // The temporary folder and everything written into it are removed along with the fixture.
    QTemporaryDir m_dir;
    QString m_profile;
    mutable bool m_started = false;
};

inline std::u16string gWide(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }

} // namespace qor::gui::test
