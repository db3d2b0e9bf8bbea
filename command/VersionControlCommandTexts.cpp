/*
 * Builds the command texts of the version-control verbs. Verbs that take a list of objects go
 * through gBuildCommandsForObjects, which gives one text per object kind; the history, export and
 * revert verbs go through gBuildCommandForObject. For those three, an empty text means the object
 * had no kind, and no option is appended to it. Option words are added with gOption and
 * gOptionValue, and values from the caller pass through Q first. The working-copy texts are fixed
 * or put together directly.
 */
#include "command/VersionControlCommandTexts.h"

#include "command/CommandNameGenerator.h"
#include "command/CommandTextQuoting.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

namespace {

std::vector<CStringU> gPerKind(const char* verb, const TObjectList& objects)
{
    return gBuildCommandsForObjects(verb, objects, gMakeCommandNameFormatter(true), CStringU());
}

// Commit and manage: the per-kind texts with the description and keep-lock options.
std::vector<CStringU> gPerKindWithMessage(const char* verb, const TObjectList& objects, const CStringU& message,
                                          bool keepLock)
{
    // Each kind's text gets the same quoted description; -keeplock always comes after it, so the
    // option order is fixed.
    std::vector<CStringU> texts = gPerKind(verb, objects);
    for (CStringU& text : texts) {
        text += gOptionValue<arg::TDescriptionMsg>(Q(message));
        if (keepLock)
            text += gOption<arg::TKeepLock>();
    }
    return texts;
}

CStringU gSingle(const char* verb, const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return gBuildCommandForObject(verb, object, gMakeCommandNameFormatter(true), CStringU());
}

} // namespace

std::vector<CStringU> gBuildCommitCommands(const TObjectList& objects, const CStringU& message, bool keepLock)
{
    return gPerKindWithMessage("commit", objects, message, keepLock);
}

std::vector<CStringU> gBuildManageCommands(const TObjectList& objects, const CStringU& message, bool keepLock)
{
    return gPerKindWithMessage("manage", objects, message, keepLock);
}

std::vector<CStringU> gBuildUnmanageCommands(const TObjectList& objects) { return gPerKind("unmanage", objects); }
std::vector<CStringU> gBuildRepoLockCommands(const TObjectList& objects) { return gPerKind("repolock", objects); }
std::vector<CStringU> gBuildRepoUnlockCommands(const TObjectList& objects) { return gPerKind("repounlock", objects); }
std::vector<CStringU> gBuildUpdateCommands(const TObjectList& objects) { return gPerKind("update", objects); }
std::vector<CStringU> gBuildDiscardCommands(const TObjectList& objects) { return gPerKind("discard", objects); }
std::vector<CStringU> gBuildOpenCommands(const TObjectList& objects) { return gPerKind("open", objects); }
std::vector<CStringU> gBuildRefreshCommands(const TObjectList& objects) { return gPerKind("refresh", objects); }

CStringU gBuildWorkingCopyUpdateCommand() { return CStringU("workingcopy update"); }
CStringU gBuildWorkingCopyRefreshCommand() { return CStringU("workingcopy refresh"); }

CStringU gBuildWorkingCopyNewSvnCommand(const CStringU& path, const CStringU& url, const CStringU& userName)
{
    // The literal "svn" goes unquoted, as a plain word; only the caller's values pass through Q.
    return CStringU("workingcopy new") + gOptionValue<arg::TPath>(Q(path)) + gOptionValue<arg::TVcsType>("svn") +
           gOptionValue<arg::TUrl>(Q(url)) + gOptionValue<arg::TUserName>(Q(userName));
}

CStringU gBuildWorkingCopyNewSosCommand(const CStringU& path, const CStringU& server, const CStringU& project)
{
    return CStringU("workingcopy new") + gOptionValue<arg::TPath>(Q(path)) + gOptionValue<arg::TVcsType>("sos") +
           gOptionValue<arg::TServer>(Q(server)) + gOptionValue<arg::TProject>(Q(project));
}

CStringU gBuildHistoryCommand(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return gSingle("history", object);
}

CStringU gBuildExportCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                             const CStringU& newName, bool overwrite)
{
    CStringU text = gSingle("export", object);
    // Returned before any option is added, so an object of no kind gives an empty text that Write
    // skips entirely, never option words alone.
    if (text.IsEmpty())
        return text;
    text += gOptionValue<arg::TVersion>(Q(version));
    // An empty name leaves out -name altogether rather than passing an empty value.
    if (!newName.IsEmpty())
        text += gOptionValue<arg::TName>(Q(newName));
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    return text;
}

CStringU gBuildRevertCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version, bool force)
{
    // Follows the same shape as export: an empty text is returned as it is, otherwise -version and
    // then -force.
    CStringU text = gSingle("revert", object);
    if (text.IsEmpty())
        return text;
    text += gOptionValue<arg::TVersion>(Q(version));
    if (force)
        text += gOption<arg::TForce>();
    return text;
}

} // namespace qor::gui
