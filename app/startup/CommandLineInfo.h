#pragma once
/// @file CommandLineInfo.h
/// @brief The application's command line: a library definition file to open,
/// the per-user registration switch and Tcl start-up scripts.
///
/// Only '-' starts a switch, so an absolute path is always a file. Switches:
///   -t FILE   run FILE as a Tcl start-up script (lower case t only; repeatable)
///   -r, -R    register the .defs file type for the current user and end
///   -register, -regserver (any case): the same registration request
///   -shellopen FILE...  a start from the desktop entry: every plain parameter
///             after it is a file to open, handed to a running instance first
/// Every other switch is ignored. The first plain parameter is the file to open.

#include "foundation/CStringU.h"

#include <string_view>
#include <vector>

namespace qor::gui {

/// @brief The standard part of the command line (what the document framework
/// would parse): shell command and file name.
class TStandardCommandLine {
public:
    enum class EShellCommand { FileNew, FileOpen, AppRegister };

    virtual ~TStandardCommandLine() = default;

    /// @brief Takes one parameter. flag: it began with '-' and arrives without
    /// it; last: it is the final parameter.
    virtual void ParseParam(std::u16string_view param, bool flag, bool last);

    EShellCommand m_nShellCommand = EShellCommand::FileNew;
    bool m_bRegisterPerUser = false;
    CStringU m_strFileName; ///< first plain parameter; empty when none

protected:
    /// @brief End-of-line step: a file name given earlier becomes an open request.
    void ParseLast(bool last);
};

/// @brief The command line of the application object.
class TCommandLineInfo : public TStandardCommandLine {
public:
    /// @brief Single-letter switches t and r/R are handled here, the parameter
    /// after t is a script; everything else goes to the standard parser.
    /// A parameter consumed here that is the last one still runs the standard
    /// end-of-line step, so "file.defs -t s.tcl" opens file.defs.
    void ParseParam(std::u16string_view param, bool flag, bool last) override;

    /// @brief Appends a script path as it was given (its '/' are kept).
    void AddScript(std::u16string_view path);

    /// @brief Start-up script paths in command-line order.
    const std::vector<CStringU>& GetScripts() const { return m_scripts; }

    /// @brief True when the parsed line asks for the registration run.
    bool IsRegistrationRun() const { return m_nShellCommand == EShellCommand::AppRegister; }

    /// @brief True for a start from the desktop entry (the -shellopen switch).
    bool IsShellOpen() const { return m_shellOpen; }
    /// @brief The files of a start from the desktop entry, in order.
    const std::vector<CStringU>& GetShellOpenFiles() const { return m_shellOpenFiles; }

private:
    bool m_scriptPending = false;
    bool m_shellOpen = false;
    std::vector<CStringU> m_scripts;
    std::vector<CStringU> m_shellOpenFiles;
};

/// @brief Parses the process arguments (without the program name) into info:
/// each is passed to ParseParam with the flag set when it begins with '-'.
void gParseCommandLine(TCommandLineInfo& info, const std::vector<std::u16string>& args);

} // namespace qor::gui
