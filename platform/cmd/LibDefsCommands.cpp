/*
 * Implements the seven verbs of the "libdefs" command as TCommandImpl subclasses registered by
 * gRegisterLibDefsCommands. Each verb declares its arguments in its constructor and does its work
 * in DoExecute, which throws TModelError for refused input or returns Fail with a message. Most
 * verbs first call gRequireLibDefs and then change the open definitions file through the TCore
 * singleton. Opening goes through gOpenLibDefsAnnounced, which wraps TCore::OpenLibDefs in begin
 * and end broadcasts and logs the problems of single lines through the registry's log; include
 * logs its problems the same way. Creation is bracketed by a begin message and, when it throws, a
 * failure message.
 */
#include "platform/cmd/LibDefsCommands.h"

#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsMessages.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/OptionWords.h"
#include "platform/cmd/VcsCommands.h"

#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include "foundation/FileSystem.h"
#include "foundation/Format.h"

#include <tcl.h>

namespace qor::cmd {

using qor::core::TCore;
using qor::core::TModelError;

namespace {

/// Lines of a file that could not be read are reported as errors in the
/// log, each naming file, line and reason; the rest of the file is open, so
/// the command itself succeeds. Notices of the open (what it shows read-only
/// or leaves out) are warnings.
void gLogProblems(const std::vector<qor::core::TLibDefsProblem>& problems)
{
    // Without a registry or without a log the problems are dropped and nothing is reported; the
    // caller still gets them in its report.
    TCommandRegistry* registry = TCommandRegistry::GetInstance();
    qlog::TLog* log = registry ? registry->GetLog() : nullptr;
    if (!log)
        return;
    // One log message per problem, so a file with three refused lines gives three separate entries
    // in file order.
    for (const auto& problem : problems)
        log->Add(qlog::TLogMessage("QOR", problem.Format(), 1, problem.notice ? qlog::eLogWarning : qlog::eLogError,
                                   CStringU(), 0, false));
}

// Puts each problem on its own line after a leading newline, so the text can follow a colon in a
// failure message: problems A and B give "\nA\nB", and no problems give an empty text.
CStringU gJoinProblems(const std::vector<qor::core::TLibDefsProblem>& problems)
{
    CStringU text;
    for (const auto& problem : problems) {
        text += "\n";
        text += problem.Format();
    }
    return text;
}

} // namespace

// Reads the file itself and passes the read on; the read's problem text is not tested here but
// travels with the read into OpenLibDefs.
qor::core::TOpenReport gOpenLibDefsAnnounced(const CStringU& path)
{
    return gOpenLibDefsAnnounced(path, TCore::ReadLibDefsForOpen(path));
}

qor::core::TOpenReport gOpenLibDefsAnnounced(const CStringU& path, qor::core::TLibDefsFileRead file)
{
    // The begin message goes out before the model changes, so every model message of the opening
    // falls between begin and end.
    qor::core::TMessageBroadcaster<TBeginOpenLibDefsMsg>::BroadcastMessage(TBeginOpenLibDefsMsg(path));
    qor::core::TOpenReport report;
    // If OpenLibDefs throws, an unsuccessful end message with no libraries is sent before the
    // rethrow, so every begin is matched by an end.
    try {
        report = TCore::GetInstance().OpenLibDefs(std::move(file));
    } catch (...) {
        qor::core::TMessageBroadcaster<TEndOpenLibDefsMsg>::BroadcastMessage(TEndOpenLibDefsMsg(false, {}));
        throw;
    }
    TEndOpenLibDefsMsg::TLibraries libraries;
    // Libraries are gathered only after a successful open; the end message of a failed open
    // carries an empty list.
    if (report.opened)
        libraries = TCore::GetInstance().GetLibraries(true);
    qor::core::TMessageBroadcaster<TEndOpenLibDefsMsg>::BroadcastMessage(
        TEndOpenLibDefsMsg(report.opened, std::move(libraries)));
    // Problems are logged only when the file opened; after a failed open they come back in the
    // report for the caller to state, as libdefs open does in its failure text.
    if (report.opened)
        gLogProblems(report.problems);
    return report;
}

namespace {

// ---- libdefs new -------------------------------------------------------------

class TLibDefsCreateCmd final : public TCommandImpl<TLibDefsCreateCmd> {
public:
    // Both values are required; the folder and the file name are checked separately before
    // anything is written.
    TLibDefsCreateCmd() : TCommandImpl("libdefs", "new", "__$$Translatable$$_Create a library definitions file.")
    {
        m_path = AddValue<CStringU, arg::TPath, TRequired>("folder of the new file");
        m_name = AddValue<CStringU, arg::TName, TRequired>("file name of the new file");
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        // The file name reaches a path: the object-name rule keeps it one
        // harmless path piece.
        if (!qor::core::utils::gIsValidOaObjectName(name, qor::core::utils::eOaLibrary))
            throw TModelError(gFormat("%s is not a valid file name for a library definitions file", gQuoted(name)));
        // The folder is resolved before the existence test, so the message quotes the very path
        // that was tested.
        const CStringU folder = gDesignPath(m_path->GetValue(), "folder");
        if (!gDirectoryExists(folder))
            throw TModelError(gFormat("folder %s does not exist", gQuoted(folder)));

        // The begin message is sent only after both checks pass, so a refused name or a missing
        // folder sends no message at all.
        qor::core::TMessageBroadcaster<TBeginCreateLibDefsMsg>::BroadcastMessage(TBeginCreateLibDefsMsg(folder, name));
        // If CreateLibDefs throws, TCreateLibDefsFailedMsg closes the begin before the rethrow; on
        // success the model's own post-create message closes it instead.
        try {
            TCore::GetInstance().CreateLibDefs(name, folder);
        } catch (...) {
            qor::core::TMessageBroadcaster<TCreateLibDefsFailedMsg>::BroadcastMessage(TCreateLibDefsFailedMsg());
            throw;
        }
        // The new file is not opened here; the open design stays as it was.
        return true;
    }

    std::shared_ptr<TStringArgument> m_path, m_name;
};

// ---- libdefs open ------------------------------------------------------------

class TLibDefsOpenCmd final : public TCommandImpl<TLibDefsOpenCmd> {
public:
    TLibDefsOpenCmd() : TCommandImpl("libdefs", "open", "__$$Translatable$$_Open a library definitions file.")
    {
        m_path = AddValue<CStringU, arg::TPath, TRequired>("the library definitions file");
    }

private:
    bool DoExecute() override
    {
        const CStringU path = gDesignPath(m_path->GetValue(), "library definitions file");
        // A file that cannot be read (missing, a folder, a pipe, a device,
        // unreadable) leaves the open design as it is and sends no messages.
        qor::core::TLibDefsFileRead file = TCore::ReadLibDefsForOpen(path);
        // A non-empty problem text means the file could not be read; it becomes the error as it
        // stands.
        if (!file.problem.IsEmpty())
            throw TModelError(file.problem);

        // The read already made is handed over, so the file is not read a second time between this
        // check and the open.
        const qor::core::TOpenReport report = gOpenLibDefsAnnounced(path, std::move(file));
        // When the model refuses the file, the open design stays and the failure names the path
        // followed by each problem on its own line.
        if (!report.opened)
            return Fail(
                gFormat("cannot open library definitions file %s:%s", gQuoted(path), gJoinProblems(report.problems)));
        // The working-copy state is shown only for a design that did open.
        gShowWorkingCopyStateOfOpenDesign();
        return true;
    }

    std::shared_ptr<TStringArgument> m_path;
};

// ---- libdefs add -------------------------------------------------------------

class TLibDefsAddCmd final : public TCommandImpl<TLibDefsAddCmd> {
public:
    TLibDefsAddCmd() : TCommandImpl("libdefs", "add", "__$$Translatable$$_Define a library in the open file.")
    {
        // The alias is checked as a library name before the lookup, so an invalid name is refused
        // as invalid rather than as already defined.
        m_alias = AddValue<CStringU, arg::TNameAlias, TRequired>();
        m_path = AddValue<CStringU, arg::TPath, TRequired>("folder of the library");
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        const CStringU& alias = m_alias->GetValue();
        gRequireValidName(alias, qor::core::utils::eOaLibrary, "library");
        // An alias that FindLibrary already finds is refused and nothing is added.
        if (TCore::GetInstance().FindLibrary(alias))
            throw TModelError(gFormat("library %s is already defined", gQuoted(alias)));
        // A relative path is taken from the open file's folder and written as
        // given, so that the design folder stays movable.
        const CStringU folder = gDesignPath(m_path->GetValue(), "library folder");
        if (!gDirectoryExists(folder))
            throw TModelError(gFormat("library folder %s does not exist", gQuoted(folder)));
        TCore::GetInstance().AddLibraryDefinition(alias, m_path->GetValue());
        return true;
    }

    std::shared_ptr<TStringArgument> m_alias, m_path;
};

// ---- libdefs remove ----------------------------------------------------------

class TLibDefsRemoveCmd final : public TCommandImpl<TLibDefsRemoveCmd> {
public:
    TLibDefsRemoveCmd()
        : TCommandImpl("libdefs", "remove", "__$$Translatable$$_Remove a library definition or an included file.")
    {
        // Neither value is required: InstallMutuallyExclusive refuses both together and DoExecute
        // refuses neither, so exactly one reaches the removal.
        m_alias = AddValue<CStringU, arg::TNameAlias>("library whose definition is removed");
        m_path = AddValue<CStringU, arg::TPath>("included file that is removed");
        InstallMutuallyExclusive({m_alias, m_path});
    }

private:
    bool DoExecute() override
    {
        const bool byAlias = IsArgumentGiven(m_alias);
        if (!byAlias && !IsArgumentGiven(m_path))
            return Fail(gFormat("libdefs remove: give -%s or -%s", arg::TNameAlias::mfcName.GetWord(),
                                arg::TPath::mfcName.GetWord()));
        // The open file is kept to test membership and to name the file in errors.
        const auto libDefs = gRequireLibDefs();
        if (byAlias) {
            const CStringU& alias = m_alias->GetValue();
            gRequireValidName(alias, qor::core::utils::eOaLibrary, "library");
            // Only a library defined on one of this file's own lines matches, as IsMember walks
            // GetLines of this file.
            if (!IsMember(*libDefs, alias, qor::core::eContainerObject))
                throw TModelError(
                    gFormat("library %s is not defined in %s", gQuoted(alias), gQuoted(libDefs->GetPath())));
            TCore::GetInstance().RemoveLibraryDefinition(alias);
        } else {
            const CStringU& path = m_path->GetValue();
            // An include matches by its resolved path or by the text written in the file, so a
            // relative path and its absolute form both find the same line.
            if (!IsMember(*libDefs, path, qor::core::eLibDefsObject))
                throw TModelError(gFormat("%s is not included in %s", gQuoted(path), gQuoted(libDefs->GetPath())));
            TCore::GetInstance().RemoveInclude(path);
        }
        return true;
    }

    /// A library member by name, an included file by its absolute path or
    /// its path as written in the file.
    static bool IsMember(const qor::core::TLibDefs& libDefs, const CStringU& name, qor::core::TObjectType type)
    {
        // Lines with no member are skipped, as are members of the other type, so a library and an
        // include with the same text never match each other.
        for (const auto& line : libDefs.GetLines()) {
            if (!line.member || line.member->GetType() != type)
                continue;
            // Libraries compare by name alone; includes compare first by resolved path, then by
            // the path text as written.
            if (type == qor::core::eContainerObject
                    ? line.member->GetName() == name
                    : (line.member->GetPath() == gDesignPath(name, "included file") || line.pathText == name))
                return true;
        }
        return false;
    }

    std::shared_ptr<TStringArgument> m_alias, m_path;
};

// ---- libdefs include ---------------------------------------------------------

class TLibDefsIncludeCmd final : public TCommandImpl<TLibDefsIncludeCmd> {
public:
    TLibDefsIncludeCmd()
        : TCommandImpl("libdefs", "include", "__$$Translatable$$_Include another library definitions file.")
    {
        m_path = AddValue<CStringU, arg::TPath, TRequired>("the library definitions file to include");
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        // The path is resolved for the check only; IncludeLibDefs receives the text as typed.
        const CStringU path = gDesignPath(m_path->GetValue(), "library definitions file");
        // A file that cannot be read is refused before the open file changes.
        if (const CStringU problem = TCore::LibDefsFileProblem(path); !problem.IsEmpty())
            throw TModelError(problem);
        TCore::GetInstance().IncludeLibDefs(m_path->GetValue());
        // The included files' problems are reported as an opening reports them.
        gLogProblems(TCore::GetInstance().TakeIncludeProblems());
        return true;
    }

    std::shared_ptr<TStringArgument> m_path;
};

// ---- libdefs swap ------------------------------------------------------------

class TLibDefsSwapCmd final : public TCommandImpl<TLibDefsSwapCmd> {
public:
    TLibDefsSwapCmd() : TCommandImpl("libdefs", "swap", "__$$Translatable$$_Exchange two members of the open file.")
    {
        m_pair = AddValue<TStringList, arg::TItemPair, TRequired>();
    }

private:
    bool DoExecute() override
    {
        const TStringList& pair = m_pair->GetValue();
        // Exactly two members are taken; three names fail with "not 3".
        if (pair.size() != 2)
            return Fail(gFormat("libdefs swap: -%s takes exactly two members, not %d",
                                arg::TItemPair::mfcName.GetWord(), static_cast<int>(pair.size())));
        // The count is checked before the open file is required, so a wrong count fails even with
        // no file open.
        gRequireLibDefs();
        TCore::GetInstance().SwapMembers(pair.front(), pair.back());
        return true;
    }

    std::shared_ptr<TStringListArgument> m_pair;
};

// ---- libdefs report ----------------------------------------------------------

class TLibDefsReportCmd final : public TCommandImpl<TLibDefsReportCmd> {
public:
    TLibDefsReportCmd() : TCommandImpl("libdefs", "report", "__$$Translatable$$_List the members of the open file.") {}

private:
    bool DoExecute() override
    {
        const auto libDefs = gRequireLibDefs();
        // The list holds a reference of its own while it is filled and handed over; the decrement
        // afterwards leaves the interpreter's reference as the one that keeps it.
        Tcl_Obj* report = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(report);
        // Members come in file order, libraries and includes mixed.
        for (const auto& member : libDefs->GetMembers()) {
            const bool isLibrary = member->GetType() == qor::core::eContainerObject;
            // Any member that is not a library is reported as an include; each element is a
            // three-word list of kind, name and path.
            Tcl_Obj* words[3] = {
                Tcl_NewStringObj(isLibrary ? "library" : "include", -1),
                gStringToTclObj(member->GetName()),
                gStringToTclObj(member->GetPath()),
            };
            // The interpreter argument may be null for Tcl_ListObjAppendElement; it only takes an
            // error message, and the target is the list built just above.
            Tcl_ListObjAppendElement(nullptr, report, Tcl_NewListObj(3, words));
        }
        Tcl_SetObjResult(GetInterpreter(), report);
        Tcl_DecrRefCount(report);
        return true;
    }
};

} // namespace

// Each verb gets one instance, handed to the registry as a shared pointer.
void gRegisterLibDefsCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TLibDefsCreateCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsOpenCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsAddCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsRemoveCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsIncludeCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsSwapCmd>());
    registry.RegisterCommand(std::make_shared<TLibDefsReportCmd>());
}

} // namespace qor::cmd
