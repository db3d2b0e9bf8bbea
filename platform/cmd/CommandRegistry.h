#pragma once
// The registry of the command set: one Tcl command per noun, dispatching to
// the registered command of each verb.

#include "platform/cmd/Command.h"

#include "foundation/CStringU.h"

#include <tcl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qlog {
class TLog;
}

namespace qor::cmd {

/// @brief Holds the registered commands for one interpreter.
///
/// One instance per process (Create/GetInstance); Destroy ends it, removing
/// its Tcl commands while the interpreter lives, so tests can start afresh.
class TCommandRegistry {
public:
    /// @brief Makes the registry for interp and log (neither owned), ending
    /// any previous one. @return the new registry.
    static TCommandRegistry* Create(Tcl_Interp* interp, qlog::TLog* log);
    /// @brief The registry, or null before Create / after Destroy.
    static TCommandRegistry* GetInstance();
    /// @brief Ends the registry. Call before the interpreter is deleted.
    static void Destroy();

    ~TCommandRegistry();
    TCommandRegistry(const TCommandRegistry&) = delete;
    TCommandRegistry& operator=(const TCommandRegistry&) = delete;

    /// @brief Takes over a command object and makes its noun a Tcl command
    /// of the interpreter (replacing a command of that name that is not ours).
    /// @throws std::logic_error when the noun and verb are registered already,
    ///         or when a noun would get both a verb-less command and verbs.
    void RegisterCommand(std::shared_ptr<TCommandIfc> command);

    Tcl_Interp* GetInterpreter() const { return m_interp; }
    qlog::TLog* GetLog() const { return m_log; }

    /// @brief The nouns, in alphabetical order.
    std::vector<std::string> GetNouns() const;
    /// @brief The registered commands of a noun, by verb in alphabetical
    /// order (the noun's own command alone when it has no verbs).
    std::vector<std::shared_ptr<TCommandIfc>> GetCommands(const std::string& noun) const;
    /// @brief The command of noun and verb (verb empty for a verb-less
    /// noun), or null.
    std::shared_ptr<TCommandIfc> FindCommand(const std::string& noun, const std::string& verb) const;

    /// @brief Checks one command text against the declarations without
    /// running anything: the words must be literal (no substitutions), the
    /// noun and verb registered and the options those the command accepts,
    /// with values of the right kinds.
    /// @return true when the text would be accepted; false with the reason
    ///         in error. The interpreter's result and state are left as they were.
    bool CheckCommandText(const CStringU& text, CStringU& error) const;

    struct TNoun;

private:
    TCommandRegistry(Tcl_Interp* interp, qlog::TLog* log);

    Tcl_Interp* m_interp;
    qlog::TLog* m_log;
    std::map<std::string, std::unique_ptr<TNoun>> m_nouns;
};

/// @brief Logs @p texts as warnings of the running command under @p source
/// ("QOR", "VCS"); nothing when no registry or log is there.
void gLogCommandWarnings(const char* source, const std::vector<CStringU>& texts);

} // namespace qor::cmd
