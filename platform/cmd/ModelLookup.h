#pragma once
// Shared steps of the library commands: finding the objects a command names,
// checking names before they reach a path, and making paths absolute.
// Every function throws qor::core::TModelError with a message that names
// the object and the reason; the framework turns it into a Tcl error.

#include "platform/core/SlashName.h"
#include "platform/core/TDmObject.h"

#include "foundation/CStringU.h"

#include <memory>

namespace qor::core {
class TLibDefs;
}

namespace qor::cmd {

/// @brief "'text'": a name or path as messages show it; of a long one only
/// the start, with its length (gQuoteForMessage).
CStringU gQuoted(const CStringU& text);

using qor::core::gSlashName;

/// @brief The open library definitions file.
/// @throws TModelError when none is open.
std::shared_ptr<qor::core::TLibDefs> gRequireLibDefs();

/// @brief Refuses a name that is not a valid object name of the kind
/// (qor::core::utils::TOaObjectKind); what names it in the message.
/// @throws TModelError "'name' is not a valid <what> name: ..."
void gRequireValidName(const CStringU& name, int kind, const char* what);

/// @brief The library of a name (checked first).
/// @throws TModelError when no file is open, the name is invalid or unknown.
qor::core::TContainerPtr gRequireLibrary(const CStringU& library);
/// @brief Refuses an object of the model whose file or folder another
/// program removed from disk since the design was read, offering the reload.
/// @param what its kind in the message ("cell")
void gRequireOnDisk(const qor::core::TBaseObject& object, const CStringU& what);
/// @brief The cell of {library cell} / the view of {library cell view}.
qor::core::TContainerPtr gRequireCell(const CStringU& library, const CStringU& cell);
qor::core::TContainerPtr gRequireView(const CStringU& library, const CStringU& cell, const CStringU& view);

/// @brief The words of one list element ({lib cell view file}).
/// @throws TModelError when the element is not a valid Tcl list.
std::vector<CStringU> gSplitElement(const CStringU& element);

/// @brief A design file named by its container's names and its file name
/// (the words of a {lib [cell [view]] file...} element: depth 1, 2 or 3 names,
/// the remaining words joined by single blanks are the file name).
/// @throws TModelError when the element is too short, a name is invalid or
///         the container or file does not exist.
std::shared_ptr<qor::core::TDmFile> gRequireDesignFile(const std::vector<CStringU>& words, int depth);

/// @brief Whether the object's folder or file is read-only for the user
/// (its "Read Only" attribute).
bool gIsReadOnly(const qor::core::TBaseObject& object);

/// @brief A path of the design: a relative one is taken from the folder of
/// the open library definitions file (from the working folder when none is
/// open), "." and ".." removed. Throws TModelError when empty.
CStringU gDesignPath(const CStringU& path, const char* what);

/// @brief A path as the commands take it: relative paths are taken from the
/// current folder; "." and ".." pieces are resolved; no environment
/// references are expanded.
/// @throws TModelError for an empty path.
CStringU gAbsolutePath(const CStringU& path, const char* what);

} // namespace qor::cmd
