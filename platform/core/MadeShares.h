#pragma once
// What the program makes where others steer (a new or copied library, cell
// or view folder) is made so that every steerer of its way may write it, or
// not at all; and the answer says how it was shared.

#include "foundation/CStringU.h"
#include "platform/core/steering/SteeredWays.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::core::detail {

/// @brief Refuses (TModelError, naming the way out) to make @p what, the
/// folder @p path with the mode @p mode before the umask (a copy: its
/// source's), where a steerer of its way (@p chain, of the definitions that
/// name it, and the way to its folder) who may write its folder could not
/// write it as this process would make it there.
void RequireMadeWritableBySteerers(const std::string& path, mode_t mode, const std::vector<TSteerer>& chain,
                                   const CStringU& what);

/// @brief What the answer adds for a folder made in @p folder that shares
/// what is made in it: "; shared with group 'g' as the folder 'f' shares",
/// or by its default ACL; "" when it shares nothing.
CStringU MadeShareNote(const std::string& folder);

} // namespace qor::core::detail
