#include "platform/cmd/CommandPrompting.h"

#include "platform/core/TDmObject.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

namespace qor::cmd {

namespace {
int gPromptingDisabledDepth = 0;
}

TDisableCommandPrompting::TDisableCommandPrompting() { ++gPromptingDisabledDepth; }

TDisableCommandPrompting::~TDisableCommandPrompting() { --gPromptingDisabledDepth; }

bool gIsCommandPromptingEnabled() { return gPromptingDisabledDepth == 0; }

int gPromptUpdateInstanceFailures(const std::vector<std::shared_ptr<qor::core::TDmObject>>& objects)
{
    if (!gIsCommandPromptingEnabled() || objects.empty())
        return qctrl::IDYES;
    const qvcs::TVcsObjectNameFormatter slashNames(CStringU("/"));
    CStringU text = qlang::gTranslateU("__$$Translatable$$_The instances in these objects cannot be updated:");
    for (const auto& object : objects) {
        if (!object)
            continue;
        text += "\n    ";
        if (const auto vcsObject = object->GetObjectPtr())
            text += slashNames.FormatObject(*vcsObject);
        else
            text += object->GetName();
    }
    text += "\n";
    text += qlang::gTranslateU("__$$Translatable$$_Continue anyway?");
    return qctrl::gMessageBox(text, qctrl::MB_YESNO | qctrl::MB_ICONWARNING);
}

} // namespace qor::cmd
