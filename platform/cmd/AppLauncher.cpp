/*
 * Maps design objects to an external editor and starts it. The probe target comes from the view
 * type of the object, or of the view that directly holds a file. The target picks the tool name.
 * Open resolves every tool on PATH before any process is started.
 */
#include "platform/cmd/AppLauncher.h"

#include "platform/cmd/DetachedProcess.h"
#include "platform/cmd/ModelLookup.h"

#include "platform/core/TDmObject.h"

#include "foundation/Format.h"

#include <string>

namespace qor::cmd {

namespace {

int gViewProbeTarget(const qor::core::TContainerDmObject& view)
{
    // The view type is compared exactly and case-sensitively: "layout" gives 1, "schematic" gives
    // 2, and "Layout" gives 0.
    const std::string_view type = view.GetViewType().GetContent();
    if (type == "layout")
        return TAppLauncher::eLayoutProbeTarget;
    if (type == "schematic" || type == "symbol")
        return TAppLauncher::eSchematicProbeTarget;
    return TAppLauncher::eNoProbeTarget;
}

} // namespace

int TAppLauncher::GetProbeTarget(const std::shared_ptr<qor::core::TBaseObject>& object) const
{
    if (!object)
        return eNoProbeTarget;
    // A container counts only when it is a view; every other container kind gives 0.
    if (const auto container = std::dynamic_pointer_cast<qor::core::TContainerDmObject>(object))
        return container->GetKind() == qor::core::TContainerKind::View ? gViewProbeTarget(*container) : eNoProbeTarget;
    // A file looks only at its immediate parent, so a file whose parent is not a view gives 0.
    if (const auto file = std::dynamic_pointer_cast<qor::core::TDmFile>(object)) {
        const auto parent = file->GetParent();
        if (parent && parent->GetKind() == qor::core::TContainerKind::View)
            return gViewProbeTarget(*parent);
    }
    return eNoProbeTarget;
}

CStringU TAppLauncher::GetToolName(int probeTarget)
{
    switch (probeTarget) {
    case eLayoutProbeTarget:
        return CStringU("halvet64");
    case eSchematicProbeTarget:
        return CStringU("vornik64");
    default:
        return CStringU();
    }
}

bool TAppLauncher::Open(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects, CStringU& error) const
{
    // Starts are collected first, so that one object without a usable tool stops the whole batch
    // before any process is launched.
    struct TStart {
        std::string program;
        std::vector<std::string> arguments;
        CStringU name;
    };
    std::vector<TStart> starts;
    CStringU problems;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const CStringU name = gSlashName(*object);
        const CStringU tool = GetToolName(GetProbeTarget(object));
        if (tool.IsEmpty()) {
            // Problems are accumulated with "; " between them, so a single error names every
            // object whose tool is missing or not on PATH.
            problems += gFormat("%sno associated tool for %s", problems.IsEmpty() ? "" : "; ", gQuoted(name));
            continue;
        }
        const std::string program = gFindExecutableOnPath(std::string(tool.GetContent()));
        if (program.empty()) {
            problems += gFormat("%scannot open %s: the tool %s is not on PATH", problems.IsEmpty() ? "" : "; ",
                                gQuoted(name), gQuoted(tool));
            continue;
        }
        // The argument list repeats the program as its first element, followed by the object's
        // path as UTF-8.
        starts.push_back({program, {program, gToStandardUtf8(object->GetPath())}, name});
    }
    if (!problems.IsEmpty()) {
        error = problems;
        return false;
    }
    for (const TStart& start : starts) {
        std::string reason;
        // Starting stops at the first failure, and earlier starts are not undone.
        if (!gStartDetached(start.program, start.arguments, reason)) {
            error = gFormat("cannot open %s with %s: %s", gQuoted(start.name),
                            gQuoted(gFromStandardUtf8(start.program)), gFromStandardUtf8(reason));
            return false;
        }
    }
    return true;
}

} // namespace qor::cmd
