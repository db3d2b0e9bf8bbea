/*
 * Implements the five verbs of the "library" command: new, delete, replaceinstances, copy and
 * rename, each a TCommandImpl subclass that checks its arguments and the open definitions file
 * before changing anything. Delete, replaceinstances, copy and rename hand their change to
 * gRunInstancesAction with an action built by the actions layer and turn its error text into a
 * Fail; new calls TCore::CreateLibrary directly. Around those changes, version control is kept in
 * step: new and copy may bring the new folder under svn, copy and rename plan svn moves before the
 * change and record them after it, and delete asks svn before deleting and schedules the deletion
 * afterwards. The helpers at the top gather refusals shared by several verbs.
 */
#include "platform/cmd/LibraryCommands.h"

#include "platform/cmd/ActionRunner.h"
#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/InstancesActionCommand.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/OptionWords.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/cmd/VcsMoves.h"

#include "platform/vcs/SvnClient.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "platform/core/HeldFolders.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/TInstancesAction.h"
#include "platform/core/actions/TLibraryFolders.h"

#include "foundation/CStringUQt.h"
#include "foundation/FileSystem.h"
#include "foundation/Format.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace qor::cmd {

using qor::core::TContainerPtr;
using qor::core::TCore;
using qor::core::TModelError;
namespace utils = qor::core::utils;

namespace {

// Refusals come in a fixed order: a missing folder first, then SteeredRefusal's text, then
// read-only, so a missing library is never reported as read-only.
void gRequireWritable(const qor::core::TContainerDmObject& library)
{
    if (library.IsMissing())
        throw TModelError(gFormat("library %s is missing: its folder %s does not exist", gQuoted(library.GetName()),
                                  gQuoted(library.GetPath())));
    // A non-empty text from SteeredRefusal is the refusal itself; the suffix tells the user that
    // nothing changed.
    if (const CStringU steered = qor::core::detail::SteeredRefusal(library); !steered.IsEmpty())
        throw TModelError(steered + "; nothing was changed");
    if (gIsReadOnly(library))
        throw TModelError(gFormat("library %s is read-only", gQuoted(library.GetName())));
}

/// A library whose folder is a link itself is deleted as the link alone (as
/// cell and view delete take a planted link): who steers where it leads
/// does not matter, as nothing there is touched.
void gRequireDeletable(const qor::core::TContainerDmObject& library)
{
    // lstat, unlike stat, does not follow the link, so only the library folder itself is tested; a
    // link skips the writability checks.
    struct stat st;
    // When lstat fails or the folder is no link, gRequireWritable decides.
    if (::lstat(library.GetPath().GetNativePath().c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return;
    gRequireWritable(library);
}

/// Of the library folders to delete, those under version control, ready
/// for svn to delete (see TSvnClient::PrepareDeletion); leaving names what
/// leaves the repository for a folder renamed since the last commit.
QStringList gManagedForDeletion(const QStringList& folders, QString* unanswered, QHash<QString, QString>* leaving)
{
    // Called before anything is deleted: a TModelError passes through unchanged and any other
    // standard exception becomes a TModelError saying nothing was deleted.
    try {
        return qvcs::svn::TSvnClient::PrepareDeletion(folders, unanswered, leaving);
    } catch (const TModelError&) {
        throw;
    } catch (const std::exception& failure) {
        throw TModelError(
            gFormat("cannot prepare the deletion in svn: %s; nothing was deleted", gFromStandardUtf8(failure.what())));
    }
}

/// A library that is about to be created under a name: the name is valid
/// and not taken.
void gRequireNewLibraryName(const CStringU& name)
{
    // Used by new and rename; copy tests the name itself, as -overwrite lets it accept an existing
    // one.
    gRequireValidName(name, utils::eOaLibrary, "library");
    if (TCore::GetInstance().FindLibrary(name))
        throw TModelError(gFormat("library %s already exists", gQuoted(name)));
}

// ---- library new -------------------------------------------------------------

class TLibraryCreateCmd final : public TCommandImpl<TLibraryCreateCmd> {
public:
    TLibraryCreateCmd() : TCommandImpl("library", "new", "__$$Translatable$$_Create a library.")
    {
        m_name = AddValue<CStringU, arg::TName, TRequired>("name of the new library");
        m_path = AddValue<CStringU, arg::TPath, TRequired>("folder of the new library (must not exist)");
        // Three choices, with "reference" taken when -tech is not given.
        m_tech = AddChoice<arg::TTech>({CStringU("reference"), CStringU("attach"), CStringU("local")}, nullptr,
                                       CStringU("reference"));
        m_techLibrary = AddValue<CStringU, arg::TTechLibrary>();
        m_manage = AddFlag<arg::TManage>();
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        const CStringU& name = m_name->GetValue();
        gRequireNewLibraryName(name);
        // The technology library name is only checked for its form, and only when given.
        if (IsArgumentGiven(m_techLibrary))
            gRequireValidName(m_techLibrary->GetValue(), utils::eOaLibrary, "technology library");
        // A relative path is taken from the open file's folder and written as given.
        const CStringU path = gDesignPath(m_path->GetValue(), "library folder");
        // Both a file and a folder at the path are refused, so the library always gets a folder
        // that did not exist.
        if (gFileExists(path) || gDirectoryExists(path))
            throw TModelError(gFormat("%s already exists", gQuoted(path)));
        // The -manage check comes before creation, so a refusal there leaves nothing behind.
        gRequireManageable(m_manage->GetValue(), path);
        // CreateLibrary receives the text from gNewLibraryPathText, built from the path as typed
        // rather than the resolved one.
        const auto library =
            TCore::GetInstance().CreateLibrary(name, qor::core::actions::gNewLibraryPathText(m_path->GetValue()));
        CStringU error;
        // gManageCreated gets the flag and the new library; a false answer fails the command with
        // its error text, after CreateLibrary has run.
        if (!gManageCreated(m_manage->GetValue(), {library}, error))
            return Fail(error);
        SayShared(CStringU("library ") + gQuoted(name), library->GetPath());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_path, m_techLibrary;
    std::shared_ptr<TChoiceArgument> m_tech;
    std::shared_ptr<TFlagArgument> m_manage;
};

// ---- library delete ----------------------------------------------------------

class TLibraryDeleteCmd final : public TCommandImpl<TLibraryDeleteCmd> {
public:
    TLibraryDeleteCmd() : TCommandImpl("library", "delete", "__$$Translatable$$_Delete libraries.")
    {
        m_libraries = AddValue<TStringList, arg::TLibraries, TRequired>("the libraries to delete");
        m_skip = AddValue<TStringList, arg::TSkipLibraries>();
        m_inLibraries = AddValue<TStringList, arg::TInLibraries>("libraries in which instances are looked at");
        m_hierarchy = AddFlag<arg::THierarchy>();
        m_deleteInstances = AddFlag<arg::TDeleteInstances>();
        m_preserve = AddFlag<arg::TPreserveIntantiated>();
        // Refused when the text is read, as cell and view delete do.
        InstallMutuallyExclusive(TArguments{m_deleteInstances, m_preserve});
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        std::vector<TContainerPtr> libraries;
        // Every named library is looked up and checked before any is deleted, so one refused
        // library stops the command with nothing changed.
        for (const CStringU& name : m_libraries->GetValue()) {
            TContainerPtr library = gRequireLibrary(name);
            gRequireDeletable(*library);
            libraries.push_back(std::move(library));
        }
        // An empty -libraries list passes the loop without a lookup and fails here instead.
        if (libraries.empty())
            return Fail(gFormat("-%s names no library", arg::TLibraries::mfcName.GetWord()));
        qor::core::TDeleteOptions options;
        options.hierarchy = m_hierarchy->GetValue();
        options.skipLibraries = gLibraryNameSet(m_skip->GetValue(), false);
        options.deleteInstances = m_deleteInstances->GetValue();
        options.preserveInstantiated = m_preserve->GetValue();
        options.inLibraries = gLibraryNameSet(m_inLibraries->GetValue(), true);
        // A managed library's folder leaves the repository too: svn deletes
        // it with the next commit of the definitions file, so that no update
        // brings it back.
        QStringList folders;
        for (const TContainerPtr& library : libraries)
            folders << gToQString(library->GetPath());
        QString unanswered;
        QHash<QString, QString> leaving;
        // svn is asked before the delete, while the folders still exist; unanswered receives the
        // reason when some folders could not be asked, and leaving maps a cleaned folder path to
        // the name it has in the repository.
        const QStringList managed = gManagedForDeletion(folders, &unanswered, &leaving);
        // Folders in a working copy that svn could not be asked about: the
        // delete goes on, and says that svn knows nothing of it yet.
        QStringList unasked;
        // Only when svn left something unanswered is each folder tested: it counts when the folder
        // holding it lies in a working copy, e.g. "/w/lib/a" is tested through RootOf("/w/lib").
        if (!unanswered.isEmpty()) {
            qvcs::svn::TWorkingCopyRoots roots;
            for (const QString& folder : folders)
                if (!roots.RootOf(QDir::cleanPath(QFileInfo(folder).absolutePath())).isEmpty())
                    unasked << folder;
        }
        // A library whose working copy goes with the deleted folders (its
        // folder is the copy's root, or the copy lies inside another
        // deleted library) leaves no svn to schedule its deletion.
        const auto stranded = qvcs::svn::TSvnClient::DeletionsLeavingNoCopy(managed, folders);
        CStringU error;
        // The libraries are deleted here; nothing after this line restores them, the svn steps
        // below only schedule or report.
        if (!gRunInstancesAction(qor::core::actions::gMakeDelete(libraries, options), error))
            return Fail(error);
        // Quotes each path and joins them with ", ", so two folders become two quoted paths
        // separated by a comma.
        const auto quoteAll = [](const QStringList& paths) {
            QStringList quoted;
            for (const QString& path : paths)
                quoted << gToQString(gQuoted(gFromQString(path)));
            return gFromQString(quoted.join(QStringLiteral(", ")));
        };
        QStringList gone, unscheduled, leftInRepository;
        // A managed folder counts as gone when nothing remains at its path and it is not stranded;
        // QFileInfo::exists follows links, so isSymLink also catches a link whose target is gone.
        for (const QString& folder : managed)
            if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() &&
                std::none_of(stranded.begin(), stranded.end(), [&](const auto& left) { return left.first == folder; }))
                gone << folder;
        // Each stranded folder that is gone is named with its repository URL in parentheses when
        // svn gave one, otherwise quoted alone.
        for (const auto& [folder, url] : stranded)
            if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink())
                leftInRepository << (url.isEmpty() ? gToQString(gQuoted(gFromQString(folder)))
                                                   : QStringLiteral("%1 (%2)").arg(
                                                         gToQString(gQuoted(gFromQString(folder))), url));
        // What no commit takes, said with whatever else the answer says.
        const CStringU notTaken =
            leftInRepository.isEmpty()
                ? CStringU()
                : gFormat("; no commit takes %s out of its repository: its working copy went with the deleted "
                          "folders, so svn cannot schedule its deletion (svn delete on the URL takes it out there)",
                          gFromQString(leftInRepository.join(QStringLiteral(", "))));
        // Of the folders svn could not be asked about, only those actually gone are reported as
        // unscheduled.
        for (const QString& folder : unasked)
            if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink())
                unscheduled << folder;
        if (!unscheduled.isEmpty())
            SetResult(gFormat("deleted; svn did not schedule the deletion of %s, as it could not be asked (%s); "
                              "if svn holds them, the next commit of the library definitions file (libdefs "
                              "commit) schedules their deletion and takes them out of the repository",
                              quoteAll(unscheduled), gFromQString(unanswered)));
        // With nothing for svn to schedule the command succeeds here, giving the stranded note
        // only when there is one.
        if (gone.isEmpty()) {
            if (!notTaken.IsEmpty())
                SetResult(CStringU("deleted") + notTaken);
            return true;
        }
        // A scheduling failure fails the command although the libraries are already deleted; the
        // message names libdefs commit as the way the folders still leave the repository.
        try {
            qvcs::svn::TSvnClient::ScheduleDeletion(gone);
        } catch (const std::exception& failure) {
            return Fail(gFormat("deleted, but svn did not schedule the deletion of %s: %s; the next commit of the "
                                "library definitions file (libdefs commit) schedules it and takes the folders out "
                                "of the repository%s",
                                quoteAll(gone), gFromStandardUtf8(failure.what()), notTaken));
        }
        // A library renamed since the last commit leaves the repository under
        // the name it had there.
        QStringList leave;
        // leaving is keyed by cleaned path, so each folder is cleaned for the lookup; a folder not
        // renamed since the last commit falls back to its own path.
        for (const QString& folder : gone)
            leave << leaving.value(QDir::cleanPath(folder), folder);
        SetResult(gFormat("deleted; svn deletes %s from the repository with the next commit of the library "
                          "definitions file (libdefs commit), which is still to be made%s",
                          quoteAll(leave), notTaken));
        return true;
    }

    std::shared_ptr<TStringListArgument> m_libraries, m_skip, m_inLibraries;
    std::shared_ptr<TFlagArgument> m_hierarchy, m_deleteInstances, m_preserve;
};

// ---- library replaceinstances ------------------------------------------------

class TLibraryReplaceInstancesCmd final : public TCommandImpl<TLibraryReplaceInstancesCmd> {
public:
    TLibraryReplaceInstancesCmd()
        : TCommandImpl("library", "replaceinstances", "__$$Translatable$$_Replace instances in libraries.")
    {
        m_inLibraries = AddValue<TStringList, arg::TInLibraries, TRequired>("libraries whose views are changed");
        m_libPairs = AddValue<TStringPairList, arg::TLibPairs>();
        m_cellPairs = AddValue<TStringPairList, arg::TCellPairs>();
        m_viewPairs = AddValue<TStringPairList, arg::TViewPairs>();
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        std::vector<TContainerPtr> libraries;
        // Each name must be a defined library; an unknown one throws before any change.
        for (const CStringU& name : m_inLibraries->GetValue())
            libraries.push_back(gRequireLibrary(name));
        // The pairs are checked before the empty-library test, so bad pairs are reported even when
        // -inlibraries names nothing.
        const auto pairs =
            gRequireReplacementPairs(m_libPairs->GetValue(), m_cellPairs->GetValue(), m_viewPairs->GetValue());
        if (libraries.empty())
            return Fail(gFormat("-%s names no library", arg::TInLibraries::mfcName.GetWord()));
        CStringU error;
        if (!gRunInstancesAction(qor::core::actions::gMakeReplaceInstances(libraries, pairs), error))
            return Fail(error);
        return true;
    }

    std::shared_ptr<TStringListArgument> m_inLibraries;
    std::shared_ptr<TStringPairListArgument> m_libPairs, m_cellPairs, m_viewPairs;
};

// ---- library copy ------------------------------------------------------------

class TLibraryCopyCmd final : public TCommandImpl<TLibraryCopyCmd> {
public:
    TLibraryCopyCmd() : TCommandImpl("library", "copy", "__$$Translatable$$_Copy a library.")
    {
        m_library = AddValue<CStringU, arg::TLibrary, TRequired>("the library to copy");
        m_newName = AddValue<CStringU, arg::TNewName, TRequired>("name of the copy");
        m_path = AddValue<CStringU, arg::TPath, TRequired>("folder of the copy (must not exist)");
        m_skip = AddValue<TStringList, arg::TSkipLibraries>();
        m_inLibraries = AddValue<TStringList, arg::TInLibraries>();
        m_hierarchy = AddFlag<arg::THierarchy>();
        m_replaceInstances = AddFlag<arg::TReplaceInstances>();
        m_overwrite = AddFlag<arg::TOverwrite>();
        m_manage = AddFlag<arg::TManage>();
    }

private:
    bool DoExecute() override
    {
        gRequireLibDefs();
        const TContainerPtr library = gRequireLibrary(m_library->GetValue());
        const CStringU& newName = m_newName->GetValue();
        gRequireValidName(newName, utils::eOaLibrary, "library");
        // An existing library under the new name is accepted only with -overwrite; the target
        // folder must still be new either way.
        if (TCore::GetInstance().FindLibrary(newName) && !m_overwrite->GetValue())
            throw TModelError(gFormat("library %s already exists", gQuoted(newName)));
        const CStringU path = gDesignPath(m_path->GetValue(), "library folder");
        if (gFileExists(path) || gDirectoryExists(path))
            throw TModelError(gFormat("%s already exists", gQuoted(path)));
        gRequireManageable(m_manage->GetValue(), path);

        qor::core::TCopyOptions options;
        options.hierarchy = m_hierarchy->GetValue();
        options.skipLibraries = gLibraryNameSet(m_skip->GetValue(), false);
        options.replaceInstances = m_replaceInstances->GetValue();
        // Instances are updated exactly when -replaceinstances is given, in the libraries named by
        // -inlibraries.
        options.update.update = options.replaceInstances;
        options.update.libraries = gLibraryNameSet(m_inLibraries->GetValue(), true);
        options.overwrite = m_overwrite->GetValue();
        // A managed copy of a managed library is svn's copy, with its history.
        const std::vector<TVcsMove> moves =
            m_manage->GetValue() ? gVersionedMoves({{library->GetPath(), path, 2}}, true) : std::vector<TVcsMove>();
        CStringU error;
        // One copy request: source library, new name and the path text built from the path as
        // typed.
        const std::vector<qor::core::TLibraryCopy> copies{
            {library, newName, qor::core::actions::gNewLibraryPathText(m_path->GetValue())}};
        if (!gRunInstancesAction(qor::core::actions::gMakeLibraryCopy(copies, options), error))
            return Fail(error);
        // The copy is looked up anew by name after the action; when it is not found, management
        // and the shared note are skipped.
        const std::shared_ptr<qor::core::TBaseObject> copy = TCore::GetInstance().FindLibrary(newName);
        std::vector<CStringU> leftOut;
        // Planned moves are recorded only after the copy exists; failed holds a reason when
        // recording did not succeed, and leftOut is passed on to gManageCreated.
        const CStringU failed = gRecordVcsMoves(moves, true, &leftOut);
        std::set<CStringU> copied;
        // The copy's folder counts as already copied under svn only when a move was planned; after
        // a failed recording an empty set is passed instead.
        if (copy && !moves.empty())
            copied.insert(copy->GetPath());
        if (copy && !gManageCreated(m_manage->GetValue(), {copy}, error,
                                    failed.IsEmpty() ? copied : std::set<CStringU>(), leftOut))
            return Fail(error);
        // A managed copy answers with the collected version-control notes; an unmanaged one
        // reports its new folder.
        if (m_manage->GetValue())
            SetResult(gTakeVcsNotes());
        else if (copy)
            SayShared(CStringU("library ") + gQuoted(newName), copy->GetPath());
        // Success needs a clean recording; otherwise the command fails with the copy already made.
        return failed.IsEmpty() || Fail(gFormat("copied, but version control does not know it as a copy: %s", failed));
    }

    std::shared_ptr<TStringArgument> m_library, m_newName, m_path;
    std::shared_ptr<TStringListArgument> m_skip, m_inLibraries;
    std::shared_ptr<TFlagArgument> m_hierarchy, m_replaceInstances, m_overwrite, m_manage;
};

// ---- library rename ----------------------------------------------------------

class TLibraryRenameCmd final : public TCommandImpl<TLibraryRenameCmd> {
public:
    TLibraryRenameCmd() : TCommandImpl("library", "rename", "__$$Translatable$$_Rename libraries.")
    {
        m_library = AddValue<CStringU, arg::TLibrary>("the library to rename");
        m_newName = AddValue<CStringU, arg::TNewName>("its new name");
        m_maps = AddValue<TStringPairList, arg::TLibraryMaps>();
        m_inLibraries = AddValue<TStringList, arg::TInLibraries>();
        m_replaceInstances = AddFlag<arg::TReplaceInstances>();
        m_overwrite = AddFlag<arg::TOverwrite>("accepted; an existing library is never overwritten by a rename");
        // Either the single pair -library and -newname or the -maps list; each single option
        // excludes the list, and DoExecute checks that the two single options come together.
        InstallMutuallyExclusive({m_library, m_maps});
        InstallMutuallyExclusive({m_newName, m_maps});
    }

private:
    bool DoExecute() override
    {
        // Starts from the list, empty when not given, and appends the single pair, so both forms
        // go through one loop.
        TStringPairList renames = m_maps->GetValue();
        if (IsArgumentGiven(m_library) || IsArgumentGiven(m_newName)) {
            if (!IsArgumentGiven(m_library) || !IsArgumentGiven(m_newName))
                return Fail(gFormat("library rename: -%s and -%s go together", arg::TLibrary::mfcName.GetWord(),
                                    arg::TNewName::mfcName.GetWord()));
            renames.push_back({m_library->GetValue(), m_newName->GetValue()});
        } else if (!IsArgumentGiven(m_maps)) {
            return Fail(gFormat("library rename: give -%s with -%s, or -%s", arg::TLibrary::mfcName.GetWord(),
                                arg::TNewName::mfcName.GetWord(), arg::TLibraryMaps::mfcName.GetWord()));
        }
        gRequireLibDefs();
        qor::core::TCellNameMap map;
        std::set<CStringU> newNames;
        // Every rename is checked before anything changes; a new name must not exist yet, so
        // swapping a to b and b to a fails on b, and renaming a to x and b to x fails on x.
        for (const TStringPair& rename : renames) {
            const TContainerPtr library = gRequireLibrary(rename[0]);
            gRequireWritable(*library);
            gRequireNewLibraryName(rename[1]);
            if (!newNames.insert(rename[1]).second)
                throw TModelError(gFormat("two libraries cannot both be renamed to %s", gQuoted(rename[1])));
            // The map is keyed by library, so the same old name given twice is refused here.
            if (!map.emplace(library, rename[1]).second)
                throw TModelError(gFormat("library %s is renamed twice", gQuoted(rename[0])));
        }
        // The map is empty only when -maps was given as an empty list.
        if (map.empty()) // as library delete and the cell and view renames do
            return Fail(gFormat("-%s names no library", arg::TLibraryMaps::mfcName.GetWord()));
        qor::core::TUpdateInstancesInfo update;
        update.update = m_replaceInstances->GetValue();
        update.libraries = gLibraryNameSet(m_inLibraries->GetValue(), true);
        std::vector<TVcsMove> candidates;
        // Each move goes from the library's current folder to the folder gRenamedLibraryFolder
        // gives for its new name, computed while the old folders still exist.
        for (const auto& [library, name] : map)
            candidates.push_back({library->GetPath(), qor::core::actions::gRenamedLibraryFolder(*library, name)});
        const std::vector<TVcsMove> moves = gVersionedMoves(candidates, false);
        CStringU error;
        if (!gRunInstancesAction(qor::core::actions::gMakeLibraryRename(map, update), error))
            return Fail(error);
        // A failed recording fails the command after the libraries were renamed.
        if (const CStringU failed = gRecordVcsMoves(moves, false); !failed.IsEmpty())
            return Fail(gFormat("renamed, but version control does not know them as moved: %s", failed));
        return true;
    }

    std::shared_ptr<TStringArgument> m_library, m_newName;
    std::shared_ptr<TStringPairListArgument> m_maps;
    std::shared_ptr<TStringListArgument> m_inLibraries;
    std::shared_ptr<TFlagArgument> m_replaceInstances, m_overwrite;
};

} // namespace

// Each verb gets one instance, registered in the order new, delete, replaceinstances, copy,
// rename.
void gRegisterLibraryCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TLibraryCreateCmd>());
    registry.RegisterCommand(std::make_shared<TLibraryDeleteCmd>());
    registry.RegisterCommand(std::make_shared<TLibraryReplaceInstancesCmd>());
    registry.RegisterCommand(std::make_shared<TLibraryCopyCmd>());
    registry.RegisterCommand(std::make_shared<TLibraryRenameCmd>());
}

} // namespace qor::cmd
