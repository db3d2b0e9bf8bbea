#pragma once
// Starts the real program in a private home folder on Qt's offscreen platform
// and collects what it leaves behind.

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace e2e {

struct TRunResult {
    int exitCode = -1;
    bool crashed = false;
    bool hung = false;      ///< did not end and was killed
    std::string out;        ///< standard output
    std::string transcript; ///< standard error: the log, one message per line

    /// True when the transcript has a line equal to text.
    bool HasLine(const std::string& text) const;
    /// True when a line starting with "error: " comes after the line equal to text.
    bool HasErrorAfter(const std::string& line) const;
    /// Every line that starts with "error: ".
    std::vector<std::string> Errors() const;
};

/// A private folder that serves as home, configuration and runtime folder.
class TSandbox {
public:
    TSandbox();
    /// Path of a file or folder inside the sandbox.
    std::string Path(const std::string& name) const;
    /// Writes a file (folders created) and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;
    /// Runs cellarium with the arguments; waits until it ends.
    /// @param platform Qt platform plugin to use
    TRunResult Run(const std::vector<std::string>& args, const char* platform = "offscreen") const;
    /// The environment of a run: the sandbox as home, configuration, data and
    /// runtime folder, on the given Qt platform.
    QProcessEnvironment Environment(const char* platform = "offscreen") const;
    /// The sandbox folder itself.
    std::string Root() const { return m_dir.path().toStdString(); }
    /// The settings file the program writes.
    std::string SettingsFile() const;

private:
    // A short name: the program's socket lies below it, in at most 107 bytes.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/box-XXXXXX")};
};

} // namespace e2e
