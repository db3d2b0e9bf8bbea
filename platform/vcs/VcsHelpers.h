#pragma once
// Helpers around version control that dialogs, frame commands and the tool
// specifics share.

#include "platform/vcs/ToolHooks.h"
#include "platform/vcs/VcsTypes.h"

#include "platform/core/TBaseObject.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <functional>
#include <memory>
#include <vector>

namespace qvcs_ctrl {

/// @brief Reserves the objects through the tool operations. Success only
/// when every per-object status and every other status is successful;
/// the result (with the failures) is returned in result.
bool gReserveObjects(const qvcs::TToolSpecificVcsObjects& objects, qvcs::TVcsOperationResult* result = nullptr);

/// @brief The login name of the user (from the account, else $USER).
CStringU gGetVcsUsername();

/// @brief "View lib/cell/view" for one object; "2 Cells, 1 View" for
/// several (kinds in the order libraries, cells, views, files).
CStringU gFormatObjectTypesAndNames(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects);

} // namespace qvcs_ctrl

namespace qvcs {

/// @brief Names joined by the separator with the characters that are
/// special inside a Tcl double-quoted word escaped (", \, $, [, ]), so
/// "…" around the result is one word whatever the names hold.
class TVcsTclSanitizedFormatter : public TVcsObjectNameFormatter {
public:
    using TVcsObjectNameFormatter::TVcsObjectNameFormatter;
    CStringU Format(const TVcsCellView& view) const override;
    CStringU Format(const TVcsCell& cell) const override;
    CStringU Format(const TVcsLib& library) const override;
    CStringU Format(const TVcsFile& file) const override;
};

/// @brief Escapes ", \, $, [ and ] with a backslash.
CStringU gEscapeForTclQuotes(const CStringU& text);

} // namespace qvcs

namespace qor::gui {

/// @brief Model handles of version-control handles (those that are model
/// objects), and back.
std::vector<std::shared_ptr<qor::core::TBaseObject>> gToBaseObjects(const qvcs::TToolSpecificVcsObjects& objects);
qvcs::TToolSpecificVcsObjects
gToToolSpecificVcsObjects(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects);

/// @brief Writes refreshed values into the attributes of the open design's
/// views and files ("Repo Locked By", "VC Status", "Branch", "Version" =
/// version1 + version2) and logs one line per record through log (source
/// "VCSINF"), all lines in one call after the last record is applied.
/// Nothing at all when no library definitions file is open.
/// @return per record, the model object it names (null when none).
std::vector<std::shared_ptr<qor::core::TBaseObject>>
gApplyVcsInfo(const qvcs::TVcsInfoRecords& records,
              const std::function<void(const CStringU& source, const std::vector<CStringU>& lines)>& log);

} // namespace qor::gui
