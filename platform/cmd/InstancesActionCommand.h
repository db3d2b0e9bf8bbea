#pragma once
// What the copy, rename, delete and replace-instances commands of cells and
// views share: their common options, and running the model's instances
// action they make.

#include "platform/cmd/Command.h"
#include "platform/cmd/DesignLookup.h"
#include "platform/cmd/OptionWords.h"

#include "platform/core/actions/TInstancesAction.h"

#include "foundation/CStringU.h"

#include <memory>
#include <set>
#include <vector>

namespace qor::cmd {

/// @brief How a command treats name conflicts of its action.
enum class TConflictHandling {
    /// Conflicts fail the command.
    Fail,
    /// Inside a conflict scope they are stored (TNameConflictStorage) and the
    /// command succeeds without changing anything; elsewhere they fail it.
    StoreInScope,
};

/// @brief Carries out an action made by a command.
///
/// Conflicts: see TConflictHandling; a failure lists every clash. Otherwise
/// as gRunInstancesAction (ActionRunner.h): the action's own error, the
/// question about views whose instances cannot be updated, then Run.
/// Results: normal return when the action ran or its conflicts were stored.
/// Side effects: the disk and the model change as the action says.
/// @throws TModelError with the reason; nothing changed then, unless the
///         action failed while running and its message says what was done.
void gRunObjectAction(const std::shared_ptr<qor::core::TInstancesAction>& action, TConflictHandling conflicts);

/// @brief A set of valid names from a list (duplicates dropped).
/// @param requireLibraries the names must be libraries of the design
/// @throws TModelError for an invalid or missing name.
std::set<CStringU> gLibraryNameSet(const TStringList& names, bool requireLibraries);

/// @brief The names of one element of a map or pair option, which must hold
/// count names (shape shows them for messages: "{library cell}").
/// @throws TModelError naming the option, the expected shape and the element.
std::vector<CStringU> gSplitElement(const CStringU& element, std::size_t count, const TArgumentName& option,
                                    const char* shape);

/// @brief Base of the cell and view commands whose actions take the shared
/// option groups; the groups are declared by the command that uses them.
template <class Cmd>
class TInstancesActionCmd : public TCommandImpl<Cmd> {
public:
    using TCommandImpl<Cmd>::TCommandImpl;

protected:
    /// -replaceinstances -inlibraries {L ...}
    void DeclareUpdateOptions()
    {
        m_replaceInstances = this->template AddFlag<arg::TReplaceInstances>();
        m_inLibraries = this->template AddValue<TStringList, arg::TInLibraries>();
    }
    /// The instance updates asked for: -inlibraries counts only with
    /// -replaceinstances (and libraries named there must exist).
    qor::core::TUpdateInstancesInfo ReadUpdateOptions() const
    {
        qor::core::TUpdateInstancesInfo update;
        update.update = m_replaceInstances->GetValue();
        update.libraries = gLibraryNameSet(m_inLibraries->GetValue(), true);
        if (!update.update)
            update.libraries.clear();
        return update;
    }

    /// -hierarchy -skiplibraries, the update options, -overwrite, -manage
    void DeclareCopyOptions()
    {
        m_hierarchy = this->template AddFlag<arg::THierarchy>("also copy the masters the objects place");
        m_skipLibraries = this->template AddValue<TStringList, arg::TSkipLibraries>();
        DeclareUpdateOptions();
        m_overwrite = this->template AddFlag<arg::TOverwrite>();
        m_manage = this->template AddFlag<arg::TManage>();
    }
    qor::core::TCopyOptions ReadCopyOptions() const
    {
        qor::core::TCopyOptions options;
        options.hierarchy = m_hierarchy->GetValue();
        options.skipLibraries = gLibraryNameSet(m_skipLibraries->GetValue(), false);
        options.update = ReadUpdateOptions();
        options.replaceInstances = options.update.update;
        options.overwrite = m_overwrite->GetValue();
        // The copies are put under version control by the verb once they
        // exist (gRequireManageable before, gManageCreated after).
        options.manage = m_manage->GetValue();
        return options;
    }

    /// -hierarchy -skiplibraries -deleteinstances -preserveinstantiated -inlibraries
    void DeclareDeleteOptions()
    {
        m_hierarchy = this->template AddFlag<arg::THierarchy>("also delete the masters the objects place");
        m_skipLibraries = this->template AddValue<TStringList, arg::TSkipLibraries>();
        m_deleteInstances = this->template AddFlag<arg::TDeleteInstances>();
        m_preserveInstantiated = this->template AddFlag<arg::TPreserveIntantiated>();
        m_inLibraries =
            this->template AddValue<TStringList, arg::TInLibraries>("libraries in which instances are looked at");
        this->InstallMutuallyExclusive(TArguments{m_deleteInstances, m_preserveInstantiated});
    }
    qor::core::TDeleteOptions ReadDeleteOptions() const
    {
        qor::core::TDeleteOptions options;
        options.hierarchy = m_hierarchy->GetValue();
        options.skipLibraries = gLibraryNameSet(m_skipLibraries->GetValue(), false);
        options.deleteInstances = m_deleteInstances->GetValue();
        options.preserveInstantiated = m_preserveInstantiated->GetValue();
        options.inLibraries = gLibraryNameSet(m_inLibraries->GetValue(), true);
        return options;
    }

    bool Overwrite() const { return m_overwrite && m_overwrite->GetValue(); }

    std::shared_ptr<TFlagArgument> m_hierarchy, m_replaceInstances, m_overwrite, m_manage;
    std::shared_ptr<TFlagArgument> m_deleteInstances, m_preserveInstantiated;
    std::shared_ptr<TStringListArgument> m_skipLibraries, m_inLibraries;
};

/// @brief The replacement pairs of "replaceinstances": -libpairs {{L L2} ...},
/// -cellpairs {{{L C} {L2 C2}} ...}, -viewpairs {{{L C V} {L2 C2 V2}} ...}.
/// @throws TModelError for a bad element or a missing object.
std::vector<std::pair<qor::core::TContainerPtr, qor::core::TContainerPtr>>
gRequireReplacementPairs(const TStringPairList& libraryPairs, const TStringPairList& cellPairs,
                         const TStringPairList& viewPairs);

} // namespace qor::cmd
