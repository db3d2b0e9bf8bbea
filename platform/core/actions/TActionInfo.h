#pragma once
// What an instances action was asked to do, for those who resolve its name
// conflicts and repeat its decisions in commands.

#include "foundation/CStringU.h"
#include "platform/vcsobj/TVcsObject.h"

#include <memory>
#include <set>

namespace qor::core {

class TInstancesAction;

/// @brief Where the instances of copied or renamed objects are updated.
struct TUpdateInstancesInfo {
    /// @brief Update instances at all.
    bool update = false;
    /// @brief Libraries whose views get their instances updated.
    std::set<CStringU> libraries;
    /// @brief Copies only: update the instances inside the copied objects
    /// (and nowhere else but the libraries above).
    bool inCopiedOnly = false;
};

/// @brief The parameters of an instances action.
class TActionInfo {
public:
    TActionInfo() = default;
    TActionInfo(TUpdateInstancesInfo update, bool manage, std::shared_ptr<qvcs::TVcsObject> destination,
                std::shared_ptr<qvcs::TVcsObject> destinationCell)
        : m_update(std::move(update)), m_manage(manage), m_destination(std::move(destination)),
          m_destinationCell(std::move(destinationCell))
    {}

    const TUpdateInstancesInfo& GetUpdateInstancesInfo() const { return m_update; }
    /// @brief Libraries in which instances are updated; empty when the action
    /// updates none.
    std::set<CStringU> GetLibraryNames() const { return m_update.update ? m_update.libraries : std::set<CStringU>{}; }
    /// @brief Whether new objects are to be put under version control.
    bool GetManage() const { return m_manage; }
    /// @brief The destination library of a copy or rename; null when none.
    const std::shared_ptr<qvcs::TVcsObject>& GetDestination() const { return m_destination; }
    /// @brief The destination cell of a view copy; null when none.
    const std::shared_ptr<qvcs::TVcsObject>& GetDestinationCell() const { return m_destinationCell; }

private:
    TUpdateInstancesInfo m_update;
    bool m_manage = false;
    std::shared_ptr<qvcs::TVcsObject> m_destination;
    std::shared_ptr<qvcs::TVcsObject> m_destinationCell;
};

/// @brief Reads the parameters of an action.
struct TGetInstanceActionInfo {
    /// @brief The action's parameters; default ones for a null action.
    static TActionInfo GetInfo(const std::shared_ptr<TInstancesAction>& action);
};

/// @brief Kind of an instances action; the numbers are fixed.
enum TInstanceActionType : int {
    eCopyAction = 0,
    eRenameAction = 1,
    eDeleteAction = 2,
    eReplaceInstancesAction = 3,
};

/// @brief Reads the kind of an action.
struct TGetInstanceActionType {
    /// @brief 0 for a copy; a null action counts as a rename (1).
    static int GetActionType(const std::shared_ptr<TInstancesAction>& action);
};

} // namespace qor::core
