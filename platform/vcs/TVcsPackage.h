#pragma once
// The version-control package: one instance per process, holding the
// version-control interface the commands and windows use and the program's
// tool operations.

#include "platform/vcs/ToolHooks.h"
#include "platform/vcs/VcsTypes.h"

#include "platform/core/TBaseObject.h"

#include <tcl.h>

#include <memory>
#include <vector>

namespace qvcs_ctrl {

using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

/// @brief One revision of an object's history.
struct THistoryEntry {
    CStringU version;
    CStringU author;
    CStringU date;
    CStringU message;
};

/// @brief Version control of model objects. Only Subversion is available;
/// every operation throws qor::core::TModelError with a clear message on
/// failure, having checked what the client left behind.
class TVcsIfc {
public:
    /// @brief Whether the object's folder or file is versioned.
    bool HasVersionControl(const std::shared_ptr<qor::core::TBaseObject>& object) const;
    /// @brief The root of the work area ("workingcopy update" and "refresh"
    /// act on it); empty: the working copy holding the open library
    /// definitions file.
    void SetWorkAreaRoot(const CStringU& path) { m_workAreaRoot = path; }
    CStringU GetWorkAreaRoot() const;

    void Manage(const TObjects& objects, const CStringU& message, bool keepLock);
    void Unmanage(const TObjects& objects);
    /// @brief leaveOut: unversioned objects inside that the commit leaves
    /// so without naming them (the caller does).
    void Commit(const TObjects& objects, const CStringU& message, bool keepLock,
                const std::vector<CStringU>& leaveOut = {});
    void Update(const TObjects& objects);
    void Discard(const TObjects& objects);
    void RepoLock(const TObjects& objects);
    void RepoUnlock(const TObjects& objects);
    /// @brief The state of the objects and everything inside them, one
    /// record per object, outermost first.
    qvcs::TVcsInfoRecords Refresh(const TObjects& objects);
    /// @brief As Refresh, right after a lock or unlock of every file of the
    /// objects succeeded: the locks are read from the working copy, which
    /// holds its own; the newer-version mark stays as shown.
    qvcs::TVcsInfoRecords RefreshOwnLocks(const TObjects& objects);
    /// @brief As Refresh, without asking the repository: what the working
    /// copy knows of itself, for a design just opened.
    qvcs::TVcsInfoRecords ReadWorkingCopyState(const TObjects& objects);

    std::vector<THistoryEntry> History(const std::shared_ptr<qor::core::TBaseObject>& object);
    /// @brief Writes the object as it was in a version beside it, under
    /// newName (empty: its own name). @return the path written.
    CStringU Export(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version,
                    const CStringU& newName, bool overwrite);
    void Revert(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& version, bool force);

    /// @brief Makes a working copy: vcsType "svn" checks out url (user name
    /// optional); "sos" is not available and fails, creating nothing.
    void NewWorkingCopy(const CStringU& vcsType, const CStringU& path, const CStringU& url, const CStringU& userName);
    /// @brief Updates the whole work area (conflicts are an error).
    void UpdateWorkArea();

    /// @brief The objects that are / are not under version control, and
    /// those with local changes (anything inside them not committed).
    TObjects ExtractManaged(const TObjects& objects) const;
    TObjects ExtractUnmanaged(const TObjects& objects) const;
    TObjects ExtractUncommitted(const TObjects& objects) const;

private:
    CStringU m_workAreaRoot;
};

/// @brief The package singleton.
class TVcsPackage {
public:
    static TVcsPackage& Create();
    static TVcsPackage& GetInstance();

    void SetTclInterpreter(Tcl_Interp* interp) { m_interp = interp; }
    Tcl_Interp* GetTclInterpreter() const { return m_interp; }
    /// @brief Name of the primary version control ("Subversion" or empty).
    void SetPrimaryVersionControl(const CStringU& name) { m_primary = name; }
    const CStringU& GetPrimaryVersionControl() const { return m_primary; }
    TVcsIfc& GetVcsIfc() { return m_ifc; }

    void SetToolOperations(std::shared_ptr<qvc_tcl_link::TToolSpecificVcsOperations> operations)
    {
        m_operations = std::move(operations);
    }
    /// @brief The program's tool operations; null until installed.
    const std::shared_ptr<qvc_tcl_link::TToolSpecificVcsOperations>& GetToolOperations() const { return m_operations; }

private:
    Tcl_Interp* m_interp = nullptr;
    CStringU m_primary;
    TVcsIfc m_ifc;
    std::shared_ptr<qvc_tcl_link::TToolSpecificVcsOperations> m_operations;
};

/// @brief The message of every Cliosoft SOS operation.
CStringU gSosUnavailableMessage();

} // namespace qvcs_ctrl

namespace qvcs {
/// @brief "Subversion" when the path is inside a Subversion working copy,
/// else empty.
CStringU gGetVCSName(const CStringU& path);
} // namespace qvcs
