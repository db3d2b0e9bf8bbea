/*
 * Keeps a process-wide count of live TDisableCommandPrompting scopes and builds the warning
 * question about instances that cannot be updated. gPromptUpdateInstanceFailures consults that
 * count first and shows the message box only when prompting is enabled and the list is not empty.
 */
#include "platform/cmd/CommandPrompting.h"

#include "platform/core/TDmObject.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

namespace qor::cmd {

namespace {
// Each live scope adds one, so nested scopes stack, and prompting is enabled only at zero.
int gPromptingDisabledDepth = 0;
}

TDisableCommandPrompting::TDisableCommandPrompting() { ++gPromptingDisabledDepth; }

TDisableCommandPrompting::~TDisableCommandPrompting() { --gPromptingDisabledDepth; }

bool gIsCommandPromptingEnabled() { return gPromptingDisabledDepth == 0; }

bool gIsUnlisted(const qor::core::TDmObject& object)
{
    // Only container objects can be unlisted; any other kind of object gives false.
    const auto* container = dynamic_cast<const qor::core::TContainerDmObject*>(&object);
    return container && container->IsUnlisted();
}

int gPromptUpdateInstanceFailures(const std::vector<std::shared_ptr<qor::core::TDmObject>>& objects)
{
    if (!gIsCommandPromptingEnabled() || objects.empty())
        return qctrl::IDYES;
    const qvcs::TVcsObjectNameFormatter slashNames(CStringU("/"));
    CStringU text = qlang::gTranslateU("__$$Translatable$$_The instances in these objects cannot be updated:");
    for (const auto& object : objects) {
        // Null entries are skipped; a list of nulls alone still shows the box, with the header and
        // the question only.
        if (!object)
            continue;
        text += "\n    ";
        // Objects with a versioned object are named through the "/" formatter, the others by their
        // plain name.
        if (const auto vcsObject = object->GetObjectPtr())
            text += slashNames.FormatObject(*vcsObject);
        else
            text += object->GetName();
        if (gIsUnlisted(*object))
            text +=
                qlang::gTranslateU("__$$Translatable$$_ (its folder cannot be read: the views in it are not known)");
    }
    text += "\n";
    text += qlang::gTranslateU("__$$Translatable$$_Continue anyway?");
    return qctrl::gMessageBox(text, qctrl::MB_YESNO | qctrl::MB_ICONWARNING);
}

} // namespace qor::cmd
