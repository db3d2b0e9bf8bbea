// What a folder made where others steer must let them do: each steerer of
// its way who may write the folder it is made in must be able to write it.

#include "platform/core/steering/SteeringInternals.h"

namespace qor::core::detail {

using namespace steering;

std::optional<TSteerer> SteererLeftOutOfMade(const std::string& parent, const std::string& name,
                                             std::vector<TSteerer> chain, const struct stat& made)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    std::string why;
    int error = 0;
    const TNodePtr node = WalkWay(MakeAbsolute(parent, "/"), steerers, why, error);
    if (!node)
        return std::nullopt; // the making fails itself
    steerers.insert(steerers.end(), chain.begin(), chain.end());
    // As the walk judges it once made: a folder others may write is whoever
    // may write the folder holding it too.
    if (!OnlyHarmlessMayWriteFolder(made))
        AddHolderWriters(Child(node->path, name), node->st, AclOf(*node), made, false, steerers);
    for (const TSteerer& steerer : steerers) {
        // svn changes only what it knows; a steerer that may not write the
        // folder it is made in refuses that folder already.
        if (steerer.kind == TSteerer::EKind::Repository || Harmless(steerer) || !MayAt(steerer, *node, 3u))
            continue;
        if (!HasBits(steerer, made, 3u, nullptr))
            return steerer;
    }
    return std::nullopt;
}

} // namespace qor::core::detail
