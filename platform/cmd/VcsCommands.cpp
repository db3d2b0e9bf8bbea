#include "platform/cmd/VcsCommands.h"

#include "platform/cmd/ArrivedLinks.h"
#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/DesignLookup.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/OptionWords.h"

#include "platform/core/HeldFolders.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/vcs/RecoveredDeletions.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/TVcsPackage.h"
#include "platform/vcs/UnversionedLibraries.h"
#include "platform/vcs/VcsHelpers.h"
#include "platform/vcs/VersionedSteps.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "foundation/CStringUQt.h"
#include "foundation/Format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace qor::cmd {

using qor::core::TBaseObject;
using qor::core::TContainerDmObject;
using qor::core::TContainerPtr;
using qor::core::TCore;
using qor::core::TModelError;
using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

namespace {

enum class TNoun { LibDefs, Library, Cell, View, DmFile };

constexpr const char* gNounWord(TNoun noun)
{
    switch (noun) {
    case TNoun::LibDefs:
        return "libdefs";
    case TNoun::Library:
        return "library";
    case TNoun::Cell:
        return "cell";
    case TNoun::View:
        return "view";
    case TNoun::DmFile:
        return "dmfile";
    }
    return "";
}

qvcs_ctrl::TVcsIfc& gVcs() { return qvcs_ctrl::TVcsPackage::GetInstance().GetVcsIfc(); }

/// Takes refreshed values into the model: through the program's tool
/// operations when installed, else straight into the attributes.
void gTakeInfo(const qvcs::TVcsInfoRecords& records)
{
    const auto& operations = qvcs_ctrl::TVcsPackage::GetInstance().GetToolOperations();
    if (operations)
        operations->UpdateVcsInfo(records);
    else
        qor::gui::gApplyVcsInfo(records, nullptr);
}

/// What the version-control operations of this command want the user to
/// know beside their success, "; "-joined after text.
CStringU gWithNotes(const CStringU& text)
{
    QStringList parts;
    if (!text.IsEmpty())
        parts << gToQString(text);
    parts << qvcs::svn::TSvnClient::TakeNotes();
    return gFromQString(parts.join(QStringLiteral("; ")));
}

/// The notes as warnings in the log, for a command whose result is data.
void gLogNotes()
{
    std::vector<CStringU> notes;
    for (const QString& note : qvcs::svn::TSvnClient::TakeNotes())
        notes.push_back(gFromQString(note));
    gLogCommandWarnings("VCS", notes);
}

/// Two notes as one text ("" when both are empty).
CStringU gJoinNotes(const CStringU& a, const CStringU& b) { return a.IsEmpty() ? b : b.IsEmpty() ? a : a + "; " + b; }

/// The libraries of the open design whose folders are on disk now: an
/// update may take one away (a colleague removed it), which the user hears
/// of by name.
class TLibraryFolderWatch {
public:
    TLibraryFolderWatch()
    {
        for (const auto& library : TCore::GetInstance().GetLibraries(true))
            if (library && QFileInfo(gToQString(library->GetPath())).isDir()) {
                m_present.emplace_back(library->GetName(), library->GetPath());
                m_held.push_back(qor::core::detail::HeldIdentity(*library));
            }
    }
    /// Takes the versioned links the operation put on disk, while the model
    /// still knows what stood there: called before it reads the disk again.
    void TakeArrivedLinks() { m_links.Take(); }
    /// The libraries at whose path another folder or a link (a versioned
    /// link, say) now stands, and the links that arrived where a cell or
    /// view stood or that lead out of the working copy; or empty. Their
    /// libraries stay held, so no change goes there until the design is
    /// opened again. Called once the model has read the disk again.
    CStringU Replaced() const
    {
        CStringU text;
        std::vector<CStringU> named;
        auto& core = TCore::GetInstance();
        for (std::size_t i = 0; i < m_present.size(); ++i) {
            const auto& [name, path] = m_present[i];
            const auto library = core.FindLibrary(name);
            qor::core::detail::TFolderIdentity now;
            if (!library || library->IsMissing() || !(library->GetPath() == path) ||
                m_held[i].id == qor::core::detail::TFileId{} ||
                !qor::core::detail::ReadFolderIdentity(gToStandardUtf8(path), now))
                continue;
            if (now.id == m_held[i].id && now.throughLink == m_held[i].throughLink) {
                // A link that came by an earlier update: the library read
                // again is still not changed.
                if (!m_held[i].arrivedLink.empty())
                    qor::core::detail::HoldAgain(*library, m_held[i]);
                continue;
            }
            qor::core::detail::HoldAgain(*library, m_held[i]);
            named.push_back(path);
            text += gFormat("%slibrary %s was replaced on disk: %s %s%s; it is not changed until the design is "
                            "opened again (libdefs open)",
                            text.IsEmpty() ? "" : "; ", name, gQuoted(path),
                            now.throughLink ? "is now a link" : "is now another folder", m_links.Outside(path));
        }
        return gJoinNotes(text, m_links.Hold(named));
    }
    /// What went missing since, or empty.
    CStringU Gone() const
    {
        CStringU text;
        for (const auto& [name, path] : m_present)
            if (!QFileInfo(gToQString(path)).isDir())
                text += gFormat("%slibrary %s went missing: its folder %s was removed by the update",
                                text.IsEmpty() ? "" : "; ", name, gQuoted(path));
        return text;
    }

private:
    std::vector<std::pair<CStringU, CStringU>> m_present;
    std::vector<qor::core::detail::TFolderIdentity> m_held; ///< of m_present
    TArrivedLinkWatch m_links;
};

/// After a change: the columns follow. A failing refresh does not undo the
/// change that succeeded, so it is left out quietly.
void gRefreshQuietly(const TObjects& objects)
{
    try {
        gTakeInfo(gVcs().Refresh(objects));
    } catch (const std::exception&) {
    }
}

/// After a lock of every file of the objects: the columns follow from what
/// the working copy knows of its own locks.
void gRefreshOwnLocksQuietly(const TObjects& objects)
{
    try {
        gTakeInfo(gVcs().RefreshOwnLocks(objects));
    } catch (const std::exception&) {
    }
}

/// What only the repository knows of the objects and everything inside
/// them, as the columns show it (colleagues' locks, the newer-version
/// mark), by path: reading objects again from disk makes fresh ones, which
/// take it over, so that a refresh without the server keeps it as it says.
class TRepositoryColumns {
public:
    explicit TRepositoryColumns(const TObjects& objects)
    {
        for (const auto& object : objects)
            Collect(object);
    }
    void Restore() const
    {
        auto& core = TCore::GetInstance();
        for (const TShown& shown : m_shown)
            if (const auto object = core.FindObjectByPath(shown.path)) {
                qor::core::TAttributes& attributes = object->GetAttributes();
                if (attributes.Contains(qor::core::attr::kRepoLockedBy))
                    attributes.Get(qor::core::attr::kRepoLockedBy)->SetValue(shown.lockedBy);
                if (attributes.Contains(qor::core::attr::kVersion))
                    attributes.Get(qor::core::attr::kVersion)->SetValue(shown.version);
            }
    }

private:
    struct TShown {
        CStringU path, lockedBy, version;
    };

    void Collect(const std::shared_ptr<TBaseObject>& object)
    {
        if (!object)
            return;
        const qor::core::TAttributes& attributes = object->GetAttributes();
        const CStringU lockedBy = attributes.Contains(qor::core::attr::kRepoLockedBy)
                                      ? attributes.Get(qor::core::attr::kRepoLockedBy)->GetValue()
                                      : CStringU();
        const CStringU version = attributes.Contains(qor::core::attr::kVersion)
                                     ? attributes.Get(qor::core::attr::kVersion)->GetValue()
                                     : CStringU();
        // Most objects show neither: only the others are kept.
        if (!lockedBy.IsEmpty() || version.EndsWith(CStringU("*")))
            m_shown.push_back({object->GetPath(), lockedBy, version});
        if (object->GetType() == qor::core::eContainerObject)
            for (const auto& child : static_cast<const TContainerDmObject&>(*object).GetObjects())
                Collect(child);
    }

    std::vector<TShown> m_shown;
};

/// Files on disk changed under the objects: the model reads them again.
/// The library definitions files are read, never written: when the change
/// altered one, the whole design is read again from the open file; a
/// library whose folder is gone stays as a missing library. Returns the
/// objects as the model now holds them; note says what the user should know.
TObjects gTakeFromDisk(const TObjects& objects, CStringU& note)
{
    const TRepositoryColumns columns(objects);
    TObjects fresh;
    auto& core = TCore::GetInstance();
    const std::vector<CStringU> changed = core.GetLibDefsChangedOnDisk();
    if (!changed.empty()) {
        std::vector<CStringU> paths;
        for (const auto& object : objects)
            if (object)
                paths.push_back(object->GetPath());
        const CStringU file = core.GetLibDefs()->GetPath();
        CStringU names;
        for (const CStringU& path : changed)
            names += (names.IsEmpty() ? CStringU() : CStringU(", ")) + gQuoted(path);
        const qor::core::TOpenReport report = gOpenLibDefsAnnounced(file);
        if (!report.opened) {
            CStringU reasons;
            for (const auto& problem : report.problems)
                reasons += CStringU("; ") + problem.Format();
            throw TModelError(gFormat("%s changed on disk and cannot be read again%s", names, reasons));
        }
        note = gFormat("%s changed on disk; the design was read again from %s", names, gQuoted(file));
        for (const CStringU& path : paths)
            if (const auto object = core.FindObjectByPath(path))
                fresh.push_back(object);
        columns.Restore();
        return fresh;
    }
    for (const auto& object : objects) {
        if (object && object->GetType() == qor::core::eContainerObject) {
            auto container = std::static_pointer_cast<TContainerDmObject>(object);
            // A cell or view that the change removed from disk leaves the model.
            if (container->GetKind() != qor::core::TContainerKind::Library &&
                !QFileInfo(gToQString(container->GetPath())).isDir()) {
                if (container->GetParent())
                    core.DetachObject(container);
                continue;
            }
            fresh.push_back(core.ReloadContainer(container));
        } else if (object) {
            object->InvalidateCache();
            fresh.push_back(object);
        }
    }
    columns.Restore();
    return fresh;
}

/// After a failed operation: what gTakeFromDisk does, its own failure left
/// out, as the operation's failure is what the user hears of.
TObjects gTakeFromDiskQuietly(const TObjects& objects)
{
    try {
        CStringU note;
        return gTakeFromDisk(objects, note);
    } catch (const std::exception&) {
        return {};
    }
}

/// Refuses objects of which none lies in a working copy, before any svn
/// run or refresh: the verb has nothing to work on, and one error says so
/// (not a row of columns per object, then svn's reason).
void gRequireSomeInWorkingCopy(const TObjects& objects, const char* verb)
{
    qvcs::svn::TWorkingCopyRoots roots;
    QStringList outside;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const QString path = QDir::cleanPath(QFileInfo(gToQString(object->GetPath())).absoluteFilePath());
        // A library's folder may itself be the root of a checkout.
        const QFileInfo info(path);
        if (!roots.RootOf(info.isDir() ? path : info.absolutePath()).isEmpty())
            return;
        outside << path;
    }
    if (outside.isEmpty())
        return;
    const qsizetype others = outside.size() - 1;
    const QString named = others == 0 ? QStringLiteral("'%1' is not under version control: it is").arg(outside.front())
                                      : QStringLiteral("'%1' and %2 other object%3 named are not under version "
                                                       "control: they are")
                                            .arg(outside.front())
                                            .arg(others)
                                            .arg(others == 1 ? QString() : QStringLiteral("s"));
    throw TModelError(gFromQString(QStringLiteral("cannot %1: %2 not inside a working copy (no version control, as "
                                                  "the status bar's \"No VC\" says; workingcopy new makes one); "
                                                  "nothing was changed")
                                       .arg(QString::fromUtf8(verb), named)));
}

CStringU gTclList(const std::vector<CStringU>& words)
{
    std::vector<Tcl_Obj*> objects;
    for (const CStringU& word : words)
        objects.push_back(gStringToTclObj(word));
    Tcl_Obj* list = Tcl_NewListObj(static_cast<int>(objects.size()), objects.data());
    Tcl_IncrRefCount(list);
    const CStringU text = gFromStandardUtf8(Tcl_GetString(list));
    Tcl_DecrRefCount(list);
    return text;
}

// ---- the verbs on objects ----------------------------------------------------

/// How many objects a verb takes: history, revert and export take one view or
/// file, the others a list.
enum class TObjectCount { One, Many };

/// @brief What every version-control verb on objects shares: its noun's object
/// options (declared first, before the verb's own), the objects they name, and
/// the ways the model and its columns follow an operation. The registered
/// command of each noun is a prototype: Instantiate makes a fresh one of the
/// same noun.
template <class Cmd>
class TVcsObjectsCmd : public TCommandBase {
protected:
    TVcsObjectsCmd(TNoun noun, const char* verb, const char* summary, TObjectCount count)
        : TCommandBase(gNounWord(noun), verb, summary), m_noun(noun), m_count(count)
    {
        DeclareObjects();
    }

    /// @brief Runs the verb on the objects, in a fresh svn journal.
    virtual bool Run(const TObjects& objects) = 0;

    TNoun Noun() const { return m_noun; }

    /// The columns follow the operation, whether it succeeded or not;
    /// after a lock that succeeded (ownLocks), from the working copy alone.
    template <class F>
    bool Refreshed(const TObjects& objects, F&& operation, bool ownLocks = false)
    {
        gRequireSomeInWorkingCopy(objects, this->GetDescriptor().GetVerb().c_str());
        try {
            operation();
        } catch (...) {
            gRefreshQuietly(objects);
            throw;
        }
        if (ownLocks)
            gRefreshOwnLocksQuietly(objects);
        else
            gRefreshQuietly(objects);
        SetResult(gWithNotes(CStringU()));
        return true;
    }

    /// The files under the objects changed: the model reads them again and
    /// the columns follow, whether the operation succeeded or not.
    template <class F>
    bool Changed(const TObjects& objects, F&& operation)
    {
        gRequireSomeInWorkingCopy(objects, this->GetDescriptor().GetVerb().c_str());
        TLibraryFolderWatch libraries;
        try {
            operation();
        } catch (const std::exception& failure) {
            // Part of the files may have changed (a conflict, say): the
            // model and its columns show what is on disk either way.
            libraries.TakeArrivedLinks();
            const CStringU gone = libraries.Gone();
            gRefreshQuietly(gTakeFromDiskQuietly(objects));
            const CStringU said = gJoinNotes(gone, libraries.Replaced());
            if (said.IsEmpty())
                throw;
            throw TModelError(gFromStandardUtf8(failure.what()) + "; " + said);
        }
        libraries.TakeArrivedLinks();
        if (const CStringU gone = libraries.Gone(); !gone.IsEmpty())
            qvcs::svn::TSvnClient::AddNote(gToQString(gone));
        CStringU note;
        gRefreshQuietly(gTakeFromDisk(objects, note));
        if (const CStringU replaced = libraries.Replaced(); !replaced.IsEmpty())
            qvcs::svn::TSvnClient::AddNote(gToQString(replaced));
        SetResult(gWithNotes(note));
        return true;
    }

private:
    void DeclareObjects()
    {
        const bool one = m_count == TObjectCount::One;
        switch (m_noun) {
        case TNoun::LibDefs:
            break;
        case TNoun::Library:
            m_list = AddValue<TStringList, arg::TLibraries, TRequired>();
            break;
        case TNoun::Cell:
            m_list = AddValue<TStringList, arg::TCells, TRequired>();
            break;
        case TNoun::View:
            if (one)
                m_list = AddValue<TStringList, arg::TView, TRequired>();
            else
                m_list = AddValue<TStringList, arg::TViews, TRequired>();
            break;
        case TNoun::DmFile:
            if (one) {
                m_libFiles = AddValue<TStringList, arg::TLibFile>("the file {library file}");
                m_cellFiles = AddValue<TStringList, arg::TCellFile>("the file {library cell file}");
                m_viewFiles = AddValue<TStringList, arg::TViewFile>("the file {library cell view file}");
                InstallMutuallyExclusive({m_libFiles, m_cellFiles, m_viewFiles});
            } else {
                m_libFiles = AddValue<TStringList, arg::TLibFiles>("files, each {library file}");
                m_cellFiles = AddValue<TStringList, arg::TCellFiles>("files, each {library cell file}");
                m_viewFiles = AddValue<TStringList, arg::TViewFiles>("files, each {library cell view file}");
            }
            break;
        }
    }

    TObjects Objects() const
    {
        TObjects objects;
        const auto libDefs = gRequireLibDefs();
        const bool one = m_count == TObjectCount::One;
        switch (m_noun) {
        case TNoun::LibDefs:
            objects.push_back(libDefs);
            break;
        case TNoun::Library:
            for (const CStringU& name : m_list->GetValue())
                objects.push_back(gRequireLibrary(name));
            break;
        case TNoun::Cell:
            for (const CStringU& element : m_list->GetValue()) {
                const auto words = gSplitNameList(element, 2, "a cell {library cell}");
                objects.push_back(gRequireCell(words[0], words[1]));
            }
            break;
        case TNoun::View:
            if (one) {
                const auto words = gRequireWordCount(m_list->GetValue(), 3, arg::TView::mfcName);
                objects.push_back(gRequireView(words[0], words[1], words[2]));
            } else {
                for (const CStringU& element : m_list->GetValue()) {
                    const auto words = gSplitNameList(element, 3, "a view {library cell view}");
                    objects.push_back(gRequireView(words[0], words[1], words[2]));
                }
            }
            break;
        case TNoun::DmFile:
            if (one)
                objects.push_back(OneFile());
            else
                objects = Files();
            break;
        }
        if (objects.empty())
            throw TModelError(CStringU("no object given"));
        // An object named twice is done once: a second pass would find the
        // first one's result (an object read again from disk) gone.
        TObjects once;
        std::unordered_set<const TBaseObject*> seen;
        for (const auto& object : objects)
            if (seen.insert(object.get()).second)
                once.push_back(object);
        return once;
    }

    std::shared_ptr<TBaseObject> OneFile() const
    {
        int depth = 0;
        std::shared_ptr<TStringListArgument> given;
        for (const auto& [argument, level] : {std::pair{m_libFiles, 1}, {m_cellFiles, 2}, {m_viewFiles, 3}})
            if (IsArgumentGiven(argument)) {
                given = argument;
                depth = level;
            }
        if (!given)
            throw TModelError(gFormat("give the file with -%s, -%s or -%s", arg::TLibFile::mfcName.GetWord(),
                                      arg::TCellFile::mfcName.GetWord(), arg::TViewFile::mfcName.GetWord()));
        const std::vector<CStringU> words(given->GetValue().begin(), given->GetValue().end());
        return gRequireDesignFile(words, depth);
    }

    TObjects Files() const
    {
        TObjects objects;
        for (const auto& [argument, level] : {std::pair{m_libFiles, 1}, {m_cellFiles, 2}, {m_viewFiles, 3}})
            for (const CStringU& element : argument->GetValue())
                objects.push_back(gRequireDesignFile(gSplitElement(element), level));
        if (objects.empty())
            throw TModelError(gFormat("no file given: use -%s, -%s or -%s", arg::TLibFiles::mfcName.GetWord(),
                                      arg::TCellFiles::mfcName.GetWord(), arg::TViewFiles::mfcName.GetWord()));
        return objects;
    }

    bool DoExecute() final
    {
        const TObjects objects = Objects();
        qvcs::svn::TSvnClient::StartJournal();
        return Run(objects);
    }

    std::shared_ptr<TCommandIfc> DoInstantiate(Tcl_Interp* interp) const final
    {
        auto command = std::make_shared<Cmd>(m_noun);
        command->SetInterpreter(interp);
        return command;
    }

    TNoun m_noun;
    TObjectCount m_count;
    std::shared_ptr<TStringListArgument> m_list, m_libFiles, m_cellFiles, m_viewFiles;
};

// <noun> manage <objects> ?-description TEXT? ?-keeplock?
class TVcsManageCmd final : public TVcsObjectsCmd<TVcsManageCmd> {
public:
    explicit TVcsManageCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "manage", "__$$Translatable$$_Put objects under version control.", TObjectCount::Many)
    {
        m_description = AddValue<CStringU, arg::TDescriptionMsg>("log message of the commit");
        m_keepLock = AddFlag<arg::TKeepLock>();
    }

private:
    bool Run(const TObjects& objects) override
    {
        const bool done =
            Refreshed(objects, [&] { gVcs().Manage(objects, m_description->GetValue(), m_keepLock->GetValue()); });
        // A library refused for want of version control takes changes at once.
        if (done)
            for (const auto& object : objects)
                if (auto library = std::dynamic_pointer_cast<core::TContainerDmObject>(object);
                    library && library->GetKind() == core::TContainerKind::Library)
                    core::TCore::GetInstance().JudgeLibraryWayAgain(*library);
        return done;
    }

    std::shared_ptr<TStringArgument> m_description;
    std::shared_ptr<TFlagArgument> m_keepLock;
};

// <noun> unmanage <objects>
class TVcsUnmanageCmd final : public TVcsObjectsCmd<TVcsUnmanageCmd> {
public:
    explicit TVcsUnmanageCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "unmanage", "__$$Translatable$$_Take objects out of version control.",
                         TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        return Refreshed(objects, [&] { gVcs().Unmanage(objects); });
    }
};

// <noun> commit <objects> ?-description TEXT? ?-keeplock?
class TVcsCommitCmd final : public TVcsObjectsCmd<TVcsCommitCmd> {
public:
    explicit TVcsCommitCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "commit", "__$$Translatable$$_Commit local changes of objects.", TObjectCount::Many)
    {
        m_description = AddValue<CStringU, arg::TDescriptionMsg>("log message of the commit");
        m_keepLock = AddFlag<arg::TKeepLock>();
    }

private:
    bool Run(const TObjects& objects) override
    {
        // Said before the commit: afterwards the way out takes a second commit.
        if (Noun() == TNoun::LibDefs)
            for (const auto& object : objects)
                if (const auto* file = dynamic_cast<const core::TLibDefs*>(object.get()))
                    gLogCommandWarnings("VCS", qvcs::svn::gUnversionedLibraryNotes(*file));
        return Refreshed(objects, [&] { gVcs().Commit(objects, m_description->GetValue(), m_keepLock->GetValue()); });
    }

    std::shared_ptr<TStringArgument> m_description;
    std::shared_ptr<TFlagArgument> m_keepLock;
};

// <noun> update <objects>
class TVcsUpdateCmd final : public TVcsObjectsCmd<TVcsUpdateCmd> {
public:
    explicit TVcsUpdateCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "update", "__$$Translatable$$_Bring the latest changes of objects from the repository.",
                         TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        // The state the update left, read with the server, is what the
        // columns show.
        qvcs::svn::TSvnStatusReuse reuse;
        return Changed(objects, [&] { gVcs().Update(objects); });
    }
};

// <noun> discard <objects>
class TVcsDiscardCmd final : public TVcsObjectsCmd<TVcsDiscardCmd> {
public:
    explicit TVcsDiscardCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "discard", "__$$Translatable$$_Discard local changes of objects.", TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        return Changed(objects, [&] { gVcs().Discard(objects); });
    }
};

// <noun> refresh <objects>: one row {name status version locked-by branch} per object
class TVcsRefreshCmd final : public TVcsObjectsCmd<TVcsRefreshCmd> {
public:
    explicit TVcsRefreshCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "refresh", "__$$Translatable$$_Read the version-control state of objects.",
                         TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        const qvcs::TVcsInfoRecords records = gVcs().Refresh(objects);
        gTakeInfo(records);
        std::vector<CStringU> rows;
        const qvcs::TVcsObjectNameFormatter slash("/");
        for (const auto& record : records)
            rows.push_back(gTclList({slash.FormatObject(*record.object), record.status,
                                     record.version1 + record.version2, record.lockedBy, record.branch}));
        SetResult(gTclList(rows));
        gLogNotes();
        return true;
    }
};

// <noun> repolock <objects>
class TVcsRepoLockCmd final : public TVcsObjectsCmd<TVcsRepoLockCmd> {
public:
    explicit TVcsRepoLockCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "repolock", "__$$Translatable$$_Lock objects in the repository.", TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        // Its look at the files this copy holds, with the locks it took,
        // answers the refresh too: after a lock of every file, every lock on
        // them is the copy's own.
        qvcs::svn::TSvnStatusReuse reuse;
        constexpr bool ownLocks = true;
        return Refreshed(
            objects, [&] { gVcs().RepoLock(objects); }, ownLocks);
    }
};

// <noun> repounlock <objects>
class TVcsRepoUnlockCmd final : public TVcsObjectsCmd<TVcsRepoUnlockCmd> {
public:
    explicit TVcsRepoUnlockCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "repounlock", "__$$Translatable$$_Release repository locks of objects.",
                         TObjectCount::Many)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        // Its question about the locks of others answers the refresh too.
        qvcs::svn::TSvnStatusReuse reuse;
        return Refreshed(objects, [&] { gVcs().RepoUnlock(objects); });
    }
};

// libdefs|view|dmfile history <object>: one row {version author date message} per version
class TVcsHistoryCmd final : public TVcsObjectsCmd<TVcsHistoryCmd> {
public:
    explicit TVcsHistoryCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "history", "__$$Translatable$$_List the versions of an object.", TObjectCount::One)
    {}

private:
    bool Run(const TObjects& objects) override
    {
        std::vector<CStringU> rows;
        for (const auto& entry : gVcs().History(objects.front()))
            rows.push_back(gTclList({entry.version, entry.author, entry.date, entry.message}));
        SetResult(gTclList(rows));
        return true;
    }
};

// libdefs|view|dmfile revert <object> -version V ?-force?
class TVcsRevertCmd final : public TVcsObjectsCmd<TVcsRevertCmd> {
public:
    explicit TVcsRevertCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "revert", "__$$Translatable$$_Bring an object back to a version.", TObjectCount::One)
    {
        m_version = AddValue<CStringU, arg::TVersion, TRequired>("revision number or HEAD");
        m_force = AddFlag<arg::TForce>();
    }

private:
    bool Run(const TObjects& objects) override
    {
        return Changed(objects, [&] { gVcs().Revert(objects.front(), m_version->GetValue(), m_force->GetValue()); });
    }

    std::shared_ptr<TStringArgument> m_version;
    std::shared_ptr<TFlagArgument> m_force;
};

// libdefs|view|dmfile export <object> -version V ?-name NEW? ?-overwrite?
class TVcsExportCmd final : public TVcsObjectsCmd<TVcsExportCmd> {
public:
    explicit TVcsExportCmd(TNoun noun)
        : TVcsObjectsCmd(noun, "export", "__$$Translatable$$_Write a version of an object beside it.",
                         TObjectCount::One)
    {
        m_version = AddValue<CStringU, arg::TVersion, TRequired>("revision number or HEAD");
        m_name = AddValue<CStringU, arg::TName>("name of the exported copy (default: its own)");
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool Run(const TObjects& objects) override
    {
        const auto& object = objects.front();
        const CStringU target =
            gVcs().Export(object, m_version->GetValue(), m_name->GetValue(), m_overwrite->GetValue());
        auto& core = TCore::GetInstance();
        if (object->GetType() == qor::core::eContainerObject) {
            auto container = std::static_pointer_cast<TContainerDmObject>(object);
            if (m_name->GetValue().IsEmpty() || m_name->GetValue() == container->GetName())
                core.ReloadContainer(container);
            else if (const auto parent = container->GetParent())
                core.AttachContainer(parent, m_name->GetValue());
        } else if (object->GetType() == qor::core::eDmFileObject) {
            const auto file = std::static_pointer_cast<qor::core::TDmFile>(object);
            const auto parent = file->GetParent();
            if (parent && !m_name->GetValue().IsEmpty() && !(m_name->GetValue() == file->GetName()))
                core.AttachFile(parent, m_name->GetValue());
            else
                object->InvalidateCache();
        }
        // The result is the copy's path: the externals left out are warnings.
        gLogNotes();
        SetResult(target);
        return true;
    }

    std::shared_ptr<TStringArgument> m_version, m_name;
    std::shared_ptr<TFlagArgument> m_overwrite;
};

// ---- libdefs reserve / unreserve --------------------------------------------------

template <bool Reserve>
class TLibDefsReservationCmd final : public TCommandImpl<TLibDefsReservationCmd<Reserve>> {
public:
    TLibDefsReservationCmd()
        : TCommandImpl<TLibDefsReservationCmd<Reserve>>(
              "libdefs", Reserve ? "reserve" : "unreserve",
              Reserve ? "__$$Translatable$$_Reserve the library definitions file."
                      : "__$$Translatable$$_Release the reservation of the library definitions file.")
    {}

private:
    bool DoExecute() override
    {
        const std::vector<std::shared_ptr<TBaseObject>> objects{gRequireLibDefs()};
        auto& core = TCore::GetInstance();
        const qor::core::TObjectStatusMap results =
            Reserve ? core.Reserve(objects, true) : core.Unreserve(objects, true);
        for (const auto& [object, status] : results)
            if (!status.success)
                return this->Fail(status.message);
        return true;
    }
};

// ---- workingcopy --------------------------------------------------------------------

class TWorkingCopyNew final : public TCommandImpl<TWorkingCopyNew> {
public:
    TWorkingCopyNew() : TCommandImpl("workingcopy", "new", "__$$Translatable$$_Create a working copy.")
    {
        m_path = AddValue<CStringU, arg::TPath, TRequired>("folder of the working copy (new or empty)");
        m_type = AddChoice<arg::TVcsType, TRequired>({CStringU("svn"), CStringU("sos")});
        m_url = AddValue<CStringU, arg::TUrl>();
        m_userName = AddValue<CStringU, arg::TUserName>();
        m_server = AddValue<CStringU, arg::TServer>();
        m_project = AddValue<CStringU, arg::TProject>();
    }

private:
    bool DoExecute() override
    {
        if (m_type->GetValue() == "sos")
            return Fail(qvcs_ctrl::gSosUnavailableMessage());
        qvcs::svn::TSvnClient::StartJournal();
        const CStringU path = gDesignPath(m_path->GetValue(), "working copy folder");
        gVcs().NewWorkingCopy(m_type->GetValue(), path, m_url->GetValue(), m_userName->GetValue());
        if (const CStringU outside = gOutsideLinksOfCheckout(); !outside.IsEmpty())
            qvcs::svn::TSvnClient::AddNote(gToQString(outside));
        SetResult(path);
        gLogNotes();
        return true;
    }

    std::shared_ptr<TStringArgument> m_path, m_url, m_userName, m_server, m_project;
    std::shared_ptr<TChoiceArgument> m_type;
};

class TWorkingCopyDelete final : public TCommandImpl<TWorkingCopyDelete> {
public:
    TWorkingCopyDelete() : TCommandImpl("workingcopy", "delete", "__$$Translatable$$_Delete a working copy.")
    {
        m_path = AddValue<CStringU, arg::TPath, TRequired>("root folder of the working copy");
        m_force = AddFlag<arg::TForce>("delete although it holds changes that are not committed");
    }

private:
    bool DoExecute() override
    {
        const QString path = gToQString(gDesignPath(m_path->GetValue(), "working copy folder"));
        const QString root = qvcs::svn::TSvnClient::WorkingCopyRoot(path);
        if (root.isEmpty() || QDir::cleanPath(root) != QDir::cleanPath(path))
            return Fail(gFormat("%s is not the root folder of a working copy", gQuoted(gFromQString(path))));
        if (const auto libDefs = TCore::GetInstance().GetLibDefs()) {
            const QString open = QDir::cleanPath(gToQString(libDefs->GetPath()));
            if (open.startsWith(QDir::cleanPath(path) + QLatin1Char('/')))
                return Fail(gFormat("the open library definitions file %s lies in %s; close it first",
                                    gQuoted(gFromQString(open)), gQuoted(gFromQString(path))));
        }
        QStringList changed, locked;
        for (const auto& entry : qvcs::svn::TSvnClient::Status({path}, false)) {
            if (entry.IsChanged())
                changed << entry.path;
            if (!entry.ownLockOwner.isEmpty())
                locked << entry.path;
        }
        if (!m_force->GetValue() && !changed.isEmpty())
            return Fail(gFormat("%s holds changes that are not committed (%s); use -force to delete it anyway",
                                gQuoted(gFromQString(path)), gFromQString(changed.join(", "))));
        // Its repository locks would outlive it, freed only by force: they
        // are released first, or the copy stays.
        if (!locked.isEmpty()) {
            try {
                qvcs::svn::TSvnClient::Unlock(locked);
            } catch (const std::exception& failure) {
                return Fail(gFormat("%s holds repository locks of %s that could not be released (%s); nothing was "
                                    "deleted",
                                    gQuoted(gFromQString(path)), gFromQString(locked.join(", ")),
                                    gFromStandardUtf8(failure.what())));
            }
        }
        if (!QDir(path).removeRecursively())
            return Fail(gFormat("cannot delete all of %s", gQuoted(gFromQString(path))));
        return true;
    }

    std::shared_ptr<TStringArgument> m_path;
    std::shared_ptr<TFlagArgument> m_force;
};

/// The libraries of the open design, or the objects under a given folder.
TObjects gWorkAreaObjects()
{
    TObjects objects;
    auto& core = TCore::GetInstance();
    if (const auto libDefs = core.GetLibDefs())
        objects.push_back(libDefs);
    for (const auto& library : core.GetLibraries(true))
        objects.push_back(library);
    return objects;
}

template <bool Update>
class TWorkingCopyAreaCmd final : public TCommandImpl<TWorkingCopyAreaCmd<Update>> {
public:
    TWorkingCopyAreaCmd()
        : TCommandImpl<TWorkingCopyAreaCmd<Update>>(
              "workingcopy", Update ? "update" : "refresh",
              Update ? "__$$Translatable$$_Bring all the latest changes from the repository."
                     : "__$$Translatable$$_Read the version-control state of the whole design.")
    {
        m_path = this->template AddValue<CStringU, arg::TPath>("root of the work area (default: the open design's)");
    }

private:
    bool DoExecute() override
    {
        qvcs::svn::TSvnClient::StartJournal();
        auto& vcs = gVcs();
        if (Update) {
            const TObjects objects = gWorkAreaObjects();
            const TObjects libraries(objects.begin() + (objects.empty() ? 0 : 1), objects.end());
            TLibraryFolderWatch watch;
            try {
                if (this->IsArgumentGiven(m_path))
                    qvcs::svn::TSvnClient::Update({gToQString(gDesignPath(m_path->GetValue(), "work area"))});
                else
                    vcs.UpdateWorkArea();
            } catch (const std::exception& failure) {
                watch.TakeArrivedLinks();
                const CStringU gone = watch.Gone();
                gTakeFromDiskQuietly(libraries);
                gRefreshQuietly(gWorkAreaObjects());
                const CStringU said = gJoinNotes(gone, watch.Replaced());
                if (said.IsEmpty())
                    throw;
                throw TModelError(gFromStandardUtf8(failure.what()) + "; " + said);
            }
            watch.TakeArrivedLinks();
            if (const CStringU gone = watch.Gone(); !gone.IsEmpty())
                qvcs::svn::TSvnClient::AddNote(gToQString(gone));
            CStringU note;
            gTakeFromDisk(libraries, note);
            if (const CStringU replaced = watch.Replaced(); !replaced.IsEmpty())
                qvcs::svn::TSvnClient::AddNote(gToQString(replaced));
            gRefreshQuietly(gWorkAreaObjects());
            this->SetResult(gWithNotes(note));
            return true;
        }
        gRequireLibDefs();
        gTakeInfo(vcs.Refresh(gWorkAreaObjects()));
        this->SetResult(gWithNotes(CStringU()));
        return true;
    }

    std::shared_ptr<TStringArgument> m_path;
};

void gRegisterVerbs(TCommandRegistry& registry, TNoun noun)
{
    registry.RegisterCommand(std::make_shared<TVcsManageCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsUnmanageCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsUpdateCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsDiscardCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsCommitCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsRefreshCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsRepoLockCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsRepoUnlockCmd>(noun));
}

void gRegisterHistoryVerbs(TCommandRegistry& registry, TNoun noun)
{
    registry.RegisterCommand(std::make_shared<TVcsHistoryCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsRevertCmd>(noun));
    registry.RegisterCommand(std::make_shared<TVcsExportCmd>(noun));
}

} // namespace

void gRegisterLibDefsVcsCommands(TCommandRegistry& registry)
{
    // The open asks svn whether a step in a working copy is versioned.
    qvcs::svn::gInstallVersionedStepsLookup();
    // A recovery that completes a delete tells svn of the managed folders it removed.
    qvcs::svn::gInstallRecoveredDeletionsHook();
    gRegisterVerbs(registry, TNoun::LibDefs);
    gRegisterHistoryVerbs(registry, TNoun::LibDefs);
    registry.RegisterCommand(std::make_shared<TLibDefsReservationCmd<true>>());
    registry.RegisterCommand(std::make_shared<TLibDefsReservationCmd<false>>());
}

void gRegisterLibraryVcsCommands(TCommandRegistry& registry) { gRegisterVerbs(registry, TNoun::Library); }
void gRegisterCellVcsCommands(TCommandRegistry& registry) { gRegisterVerbs(registry, TNoun::Cell); }

void gRegisterViewVcsCommands(TCommandRegistry& registry)
{
    gRegisterVerbs(registry, TNoun::View);
    gRegisterHistoryVerbs(registry, TNoun::View);
}

void gRegisterDmFileVcsCommands(TCommandRegistry& registry)
{
    gRegisterVerbs(registry, TNoun::DmFile);
    gRegisterHistoryVerbs(registry, TNoun::DmFile);
}

void gRegisterWorkingCopyCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TWorkingCopyNew>());
    registry.RegisterCommand(std::make_shared<TWorkingCopyDelete>());
    registry.RegisterCommand(std::make_shared<TWorkingCopyAreaCmd<true>>());
    registry.RegisterCommand(std::make_shared<TWorkingCopyAreaCmd<false>>());
}

void gRequireManageable(bool manage, const CStringU& folder)
{
    if (!manage)
        return;
    if (qvcs::svn::TSvnClient::WorkingCopyRoot(gToQString(folder)).isEmpty())
        throw TModelError(gFormat("-%s: %s is not inside a working copy, so the new object cannot be put under "
                                  "version control; nothing was changed",
                                  arg::TManage::mfcName.GetWord(), gQuoted(folder)));
}

CStringU gTakeVcsNotes() { return gWithNotes(CStringU()); }

void gShowWorkingCopyStateOfOpenDesign()
{
    // A design whose definitions file lies in no working copy asks nothing:
    // its open stays free of svn and of a walk over every library folder.
    const auto libDefs = TCore::GetInstance().GetLibDefs();
    if (!libDefs || qvcs::svn::TWorkingCopyRoots()
                        .RootOf(QDir::cleanPath(QFileInfo(gToQString(libDefs->GetPath())).absolutePath()))
                        .isEmpty())
        return;
    try {
        gTakeInfo(gVcs().ReadWorkingCopyState(gWorkAreaObjects()));
    } catch (const std::exception&) {
    }
}

namespace {

/// After a failed commit of copies that svn made: what became of their
/// scheduling, as "; ..." to follow the failure. A copy still scheduled
/// ("A +") would go with the designer's next commit unasked.
CStringU gForgetUncommittedCopies(const TObjects& copies)
{
    QStringList paths;
    for (const auto& copy : copies)
        paths << gToQString(copy->GetPath());
    try {
        const QStringList forgotten = qvcs::svn::TSvnClient::ForgetUncommittedCopies(paths);
        if (forgotten.isEmpty())
            return CStringU();
        return gFromQString(QStringLiteral("; svn no longer holds '%1' as a copy to add: the files stay, outside "
                                           "version control (Manage puts them there)")
                                .arg(forgotten.join(QStringLiteral("', '"))));
    } catch (const std::exception& failure) {
        return gFormat("; svn still holds them scheduled as copies to add, and a later commit takes them (svn "
                       "revert undoes that): %s",
                       gFromStandardUtf8(failure.what()));
    }
}

} // namespace

bool gManageCreated(bool manage, const TObjects& objects, CStringU& error, const std::set<CStringU>& copiedPaths,
                    const std::vector<CStringU>& leftOut)
{
    if (!manage || objects.empty())
        return true;
    // Notes of earlier commands that nobody took are not this one's.
    qvcs::svn::TSvnClient::TakeNotes();
    if (!leftOut.empty()) {
        CStringU names;
        for (const CStringU& path : leftOut)
            names += (names.IsEmpty() ? CStringU() : CStringU(", ")) + gQuoted(path);
        qvcs::svn::TSvnClient::AddNote(gToQString(
            gFormat("not put under version control, as they hold a conflict where they were copied from and took "
                    "its files along as they were (resolve it in them, then Manage puts them there): %s",
                    names)));
    }
    try {
        // An object that replaced a managed one is managed already: its
        // change is for a commit. A copy svn made is committed as one. A
        // copy left out as a whole stays out.
        TObjects fresh, copied;
        for (const auto& object : objects) {
            if (!object || std::any_of(leftOut.begin(), leftOut.end(), [&](const CStringU& path) {
                    return QDir::cleanPath(gToQString(path)) == QDir::cleanPath(gToQString(object->GetPath()));
                }))
                continue;
            if (copiedPaths.count(object->GetPath()))
                copied.push_back(object);
            else if (!gVcs().HasVersionControl(object))
                fresh.push_back(object);
        }
        if (fresh.empty() && copied.empty())
            return true;
        if (!fresh.empty())
            gVcs().Manage(fresh, CStringU("New objects."), false);
        if (!copied.empty()) {
            try {
                gVcs().Commit(copied, CStringU("New objects."), false, leftOut);
            } catch (const std::exception& failure) {
                throw TModelError(gFromStandardUtf8(failure.what()) + gForgetUncommittedCopies(copied));
            }
        }
        fresh.insert(fresh.end(), copied.begin(), copied.end());
        gRefreshQuietly(fresh);
    } catch (const std::exception& failure) {
        error = gFormat("created, but not put under version control: %s", gFromStandardUtf8(failure.what()));
        return false;
    }
    return true;
}

} // namespace qor::cmd
