#pragma once
// The tools associated with design objects, and their start.
//
// A view's probe target comes from its view type: layouts open in the layout
// editor (target 1, tool "halvet64"), schematics and symbols in the schematic
// editor (target 2, tool "vornik64"); other views have none (0). A design
// file inside a view has the target of that view; other objects have none.
// The tool is looked up on PATH and started detached with the object's path
// as its one argument, without a shell.

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::cmd {

class TAppLauncher {
public:
    enum : int {
        eNoProbeTarget = 0,
        eLayoutProbeTarget = 1,
        eSchematicProbeTarget = 2,
    };

    /// @brief The probe target of an object (see above); 0 for null.
    int GetProbeTarget(const std::shared_ptr<qor::core::TBaseObject>& object) const;
    /// @brief "halvet64" for target 1, "vornik64" for target 2, else empty.
    static CStringU GetToolName(int probeTarget);

    /// @brief Starts the associated tool of every object, one process per
    /// object, in list order. First every object's tool is found; when one
    /// has no tool, or its tool is not on PATH, nothing is started.
    /// @return false with a message that names the objects and tools concerned.
    bool Open(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects, CStringU& error) const;
};

} // namespace qor::cmd
