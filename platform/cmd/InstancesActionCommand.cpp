/*
 * Implements the helpers shared by the copy, rename, delete and replace-instances commands. These
 * helpers run an action with its conflict handling, turn library name lists into sets, split
 * elements of pair options and resolve replacement pairs into model objects. Every failure throws
 * TModelError.
 */
#include "platform/cmd/InstancesActionCommand.h"

#include "platform/cmd/ActionRunner.h"
#include "platform/cmd/NameConflictStorage.h"

#include "platform/core/Utils.h"

#include "foundation/Format.h"

namespace qor::cmd {

using qor::core::TContainerPtr;
using qor::core::TModelError;

namespace {
const char* const kCellShape = "{library cell}";
const char* const kViewShape = "{library cell view}";
} // namespace

void gRunObjectAction(const std::shared_ptr<qor::core::TInstancesAction>& action, TConflictHandling conflicts)
{
    // A null action skips the conflict check and goes straight to gRunInstancesAction.
    if (action && action->HasNameConflicts()) {
        const qor::core::TNameConflicts& clashes = action->GetNameConflicts();
        TNameConflictStorage& storage = TNameConflictStorage::GetInstance();
        // Conflicts are stored only when the caller asks, a scope is open and nothing is stored
        // yet. A second conflicting command in the same scope therefore fails with the listing and
        // does not replace the stored conflicts.
        if (conflicts == TConflictHandling::StoreInScope && storage.IsScopeOpen() && !storage.HasConflicts()) {
            std::vector<TContainerPtr> clashing;
            // Every source of every clash is collected, and the action is then rebuilt without
            // them.
            for (const auto& [destination, sources] : clashes)
                clashing.insert(clashing.end(), sources.begin(), sources.end());
            // The resolution asks the stored action which names it claims, so
            // it is stored preprocessed.
            std::shared_ptr<qor::core::TInstancesAction> rest = action->WithoutSources(clashing);
            // rest may be null, and it is then stored beside the conflicts as it is.
            if (rest)
                rest->Preprocess();
            // An error found while preprocessing the remaining action fails the command before
            // anything is stored.
            if (rest && !rest->GetErrorMessage().IsEmpty())
                throw TModelError(rest->GetErrorMessage());
            storage.StoreConflicts(clashes, rest);
            return;
        }
        // Any action type other than copy is reported as "rename".
        throw TModelError(gFormat("cannot %s: these names exist already (nothing was changed):\n%s",
                                  action->GetActionType() == qor::core::eCopyAction ? "copy" : "rename",
                                  gFormatNameConflicts(clashes)));
    }
    CStringU error;
    // With no conflicts, the action runs at once.
    if (!gRunInstancesAction(action, error))
        throw TModelError(error);
}

std::set<CStringU> gLibraryNameSet(const TStringList& names, bool requireLibraries)
{
    std::set<CStringU> set;
    for (const CStringU& name : names) {
        // With requireLibraries the library must exist; otherwise only the name's validity is
        // checked. The set drops duplicates, so {A B A} gives {A B}.
        if (requireLibraries)
            gRequireLibrary(name);
        else
            gRequireValidName(name, qor::core::utils::eOaLibrary, "library");
        set.insert(name);
    }
    return set;
}

std::vector<CStringU> gSplitElement(const CStringU& element, std::size_t count, const TArgumentName& option,
                                    const char* shape)
{
    // A bad element reports the option word, the expected shape and the element, for example
    // "invalid element of -<option> (expected {library cell}) <element>: expected a list of 2
    // names".
    return gSplitNameList(element, count, gFormat("element of -%s (expected %s)", option.GetWord(), shape));
}

std::vector<std::pair<TContainerPtr, TContainerPtr>> gRequireReplacementPairs(const TStringPairList& libraryPairs,
                                                                              const TStringPairList& cellPairs,
                                                                              const TStringPairList& viewPairs)
{
    std::vector<std::pair<TContainerPtr, TContainerPtr>> pairs;
    // The pairs come in order: library pairs, then cell pairs, then view pairs. The two sides of a
    // cell pair are each split into 2 names, and those of a view pair into 3.
    for (const TStringPair& pair : libraryPairs)
        pairs.emplace_back(gRequireLibrary(pair[0]), gRequireLibrary(pair[1]));
    for (const TStringPair& pair : cellPairs) {
        const auto from = gSplitElement(pair[0], 2, arg::TCellPairs::mfcName, kCellShape);
        const auto to = gSplitElement(pair[1], 2, arg::TCellPairs::mfcName, kCellShape);
        pairs.emplace_back(gRequireCell(from[0], from[1]), gRequireCell(to[0], to[1]));
    }
    for (const TStringPair& pair : viewPairs) {
        const auto from = gSplitElement(pair[0], 3, arg::TViewPairs::mfcName, kViewShape);
        const auto to = gSplitElement(pair[1], 3, arg::TViewPairs::mfcName, kViewShape);
        pairs.emplace_back(gRequireView(from[0], from[1], from[2]), gRequireView(to[0], to[1], to[2]));
    }
    // When all three lists are empty, the command fails and names the three options.
    if (pairs.empty()) {
        throw TModelError(gFormat("no replacement given: use -%s, -%s or -%s", arg::TLibPairs::mfcName.GetWord(),
                                  arg::TCellPairs::mfcName.GetWord(), arg::TViewPairs::mfcName.GetWord()));
    }
    return pairs;
}

} // namespace qor::cmd
