/*
 * Runs the real program inside a private temporary folder and digs results out of its output.
 * TSandbox owns a QTemporaryDir, which is removed with the object by default. Its Environment
 * points home and the XDG configuration, data and runtime folders into that directory. Run starts
 * the binary there, waits up to two minutes, and fills a TRunResult with the exit code, both
 * output streams and flags for a crash or a hang. The TRunResult queries split the standard error
 * transcript into lines and match whole lines or the "error: " prefix.
 */
#include "RunCellarium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sstream>

namespace e2e {

namespace {

// std::getline splits at '\n' only, so a final newline adds no empty line and a '\r' stays in the
// line.
std::vector<std::string> gLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

bool TRunResult::HasLine(const std::string& text) const
{
    for (const std::string& line : gLines(transcript))
        if (line == text)
            return true;
    return false;
}

// Once the line equal to text has appeared, only later lines count, and a repeat of that line is
// never counted as an error. For example, the lines "a" then "error: x" with text "a" give true,
// while the reverse order gives false.
bool TRunResult::HasErrorAfter(const std::string& text) const
{
    bool seen = false;
    for (const std::string& line : gLines(transcript)) {
        if (line == text)
            seen = true;
        else if (seen && line.rfind("error: ", 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> TRunResult::Errors() const
{
    std::vector<std::string> errors;
    for (const std::string& line : gLines(transcript))
        if (line.rfind("error: ", 0) == 0)
            errors.push_back(line);
    return errors;
}

TSandbox::TSandbox()
{
    // Only config and runtime are created; the data folder named in the environment is left for
    // the program to make.
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // Qt expects the runtime folder to be accessible to its owner only and complains otherwise,
    // which would add noise to the transcript.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::string TSandbox::Path(const std::string& name) const
{
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

// An existing file is truncated. If the open fails, nothing is written, but the path is still
// returned.
std::string TSandbox::Write(const std::string& name, const std::string& content) const
{
    const QString path = m_dir.filePath(QString::fromStdString(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content.data(), static_cast<qint64>(content.size()));
    return path.toStdString();
}

std::string TSandbox::SettingsFile() const { return Path("config/Zantrel EDA/Cellarium.ini"); }

QProcessEnvironment TSandbox::Environment(const char* platform) const
{
    // The program starts from the caller's whole environment, so variables such as PATH stay set;
    // only the sandbox variables are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    return env;
}

TRunResult TSandbox::Run(const std::vector<std::string>& args, const char* platform) const
{
    const QProcessEnvironment env = Environment(platform);
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(CELLARIUM_BINARY), arguments);
    TRunResult result;
    // A program that never starts leaves exitCode at -1 and both outputs empty.
    if (!process.waitForStarted(-1))
        return result;
    // A program that does not end is a failure, not a wait: it is killed after a
    // limit far beyond any run of these scripts.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(-1);
        result.hung = true;
    }
    // After a kill the exit code means nothing; the hung flag is what tells that case apart.
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.transcript = process.readAllStandardError().toStdString();
    // The program's crash handler ends a crash with a note and a plain exit.
    result.crashed = process.exitStatus() == QProcess::CrashExit ||
                     result.transcript.find("Cellarium: crashed (") != std::string::npos;
    return result;
}

} // namespace e2e
