#pragma once
// Reading and rewriting the list of masters a view places (the view's
// instances file): one "library cell view" line per instance, comment and
// other lines kept as they stand.

#include "foundation/CStringU.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qor::core::actions {

/// @brief A master named by library, cell and view.
struct TMasterName {
    CStringU library;
    CStringU cell;
    CStringU view;
    friend bool operator==(const TMasterName& a, const TMasterName& b)
    {
        return a.library == b.library && a.cell == b.cell && a.view == b.view;
    }
};

/// @brief File name of the instances file in a view folder.
const char* gInstancesFileName();

/// @brief The masters of an instances file's text, in file order (repeats kept).
std::vector<TMasterName> gParseInstances(std::string_view text);

/// @brief Reads the masters placed by the view in @p viewFolder.
/// @return an empty list when the view has no instances file or it cannot be read.
std::vector<TMasterName> gReadInstances(const std::filesystem::path& viewFolder);

/// @brief What to do with one instance while rewriting: keep it, replace its
/// master (a value), or remove it (std::nullopt with @p remove set).
struct TInstanceEdit {
    bool remove = false;
    std::optional<TMasterName> replacement;
};

/// @brief Applies @p edit to every instance line of @p text.
/// @return the new text, or std::nullopt when no line changed. Lines that are
/// not instances (comments, blank or malformed lines) are kept as they stand.
std::optional<std::string> gRewriteInstances(std::string_view text,
                                             const std::function<TInstanceEdit(const TMasterName&)>& edit);

} // namespace qor::core::actions
