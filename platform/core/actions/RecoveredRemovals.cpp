#include "platform/core/actions/RecoveredRemovals.h"

#include <exception>
#include <utility>

namespace qor::core::actions::recovered {

namespace {
TRemovalHook& gHook()
{
    static TRemovalHook hook;
    return hook;
}
} // namespace

void SetRemovalHook(TRemovalHook hook) { gHook() = std::move(hook); }

std::vector<std::string> AfterRemovals(const std::vector<std::string>& removed)
{
    if (removed.empty() || !gHook())
        return {};
    try {
        return gHook()(removed);
    } catch (const std::exception& failure) {
        // The recovery itself is done: what the hook could not do is said.
        return {std::string("after the completed change: ") + failure.what()};
    }
}

} // namespace qor::core::actions::recovered
