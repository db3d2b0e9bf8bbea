#include "platform/core/TGetTitle.h"

namespace qor::core {

CStringU TGetTitle::Format(const qvcs::TVcsFile& file) const
{
    // A file without parent is named by its path; its title is the last part.
    const std::string_view name = file.GetFileName().GetContent();
    const auto slash = name.rfind('/');
    if (file.GetParent() || slash == std::string_view::npos)
        return file.GetFileName();
    return CStringU(name.substr(slash + 1));
}

} // namespace qor::core
