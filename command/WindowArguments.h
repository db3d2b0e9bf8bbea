#pragma once
// Arguments of the program's own `window` sub-commands (activate, dump,
// select, setflag): their tags and the declaration of each argument set.
//
// A sub-command declares its set in its constructor, e.g.
//     TWindowDumpCmd() : TCommandImpl("window", "dump", "__$$Translatable$$_Dump contents of specified window.")
//     { m_arguments = gDeclareDumpArguments(GetArgumentsImpl()); }

#include "platform/cmd/Arguments.h"

#include <memory>

namespace qor::gui {

// ---- tags: option word and help of each argument ----

struct TAvailableLibrariesPane {
    static constexpr qor::cmd::TArgumentName mfcName{"availablelibrariespane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Available Libraries pane", "flag"};
};
struct TLibrariesPane {
    static constexpr qor::cmd::TArgumentName mfcName{"librariespane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Libraries tab", "flag"};
};
struct TCellsPane {
    static constexpr qor::cmd::TArgumentName mfcName{"cellspane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Cells tab", "flag"};
};
struct TViewsPane {
    static constexpr qor::cmd::TArgumentName mfcName{"viewspane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Views tab", "flag"};
};
struct TPropertiesPane {
    static constexpr qor::cmd::TArgumentName mfcName{"propertiespane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Properties pane", "flag"};
};
struct TCategoriesPane {
    static constexpr qor::cmd::TArgumentName mfcName{"categoriespane"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Categories pane", "flag"};
};
struct TShowFiles {
    static constexpr qor::cmd::TArgumentName mfcName{"showfiles"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Show files", "flag"};
};
struct THideFiles {
    static constexpr qor::cmd::TArgumentName mfcName{"hidefiles"};
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"Hide files", "flag"};
};

// The item lists of `window select` share the word of their pane; their help
// says what the list holds.
struct TAvailableLibrariesPaneItems : TAvailableLibrariesPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"entries of the Available Libraries pane",
                                                                   "<string list>"};
};
struct TLibrariesPaneItems : TLibrariesPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"libraries", "<string list>"};
};
struct TCellsPaneItems : TCellsPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"cells as {library cell}", "<pair list>"};
};
struct TViewsPaneItems : TViewsPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"views as {library cell view}", "<triple list>"};
};
struct TPropertiesPaneItems : TPropertiesPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"rows of the Properties pane, by caption",
                                                                   "<string list>"};
};
struct TCategoriesPaneItems : TCategoriesPane {
    static constexpr qor::cmd::TArgumentDescription mfcDescription{"categories as {library category}", "<pair list>"};
};

// ---- argument sets ----

/// @brief The six pane flags, in declaration order.
struct TPaneFlags {
    std::shared_ptr<qor::cmd::TFlagArgument> availableLibraries;
    std::shared_ptr<qor::cmd::TFlagArgument> libraries;
    std::shared_ptr<qor::cmd::TFlagArgument> cells;
    std::shared_ptr<qor::cmd::TFlagArgument> views;
    std::shared_ptr<qor::cmd::TFlagArgument> properties;
    std::shared_ptr<qor::cmd::TFlagArgument> categories;
};

/// @brief Arguments of `window dump`.
struct TDumpArguments {
    TPaneFlags panes;
    std::shared_ptr<qor::cmd::TStringListArgument> attributes; ///< -attributes: attribute names
    std::shared_ptr<qor::cmd::TStringArgument> output;         ///< -output: output file name
};

/// @brief Arguments of `window select`: what to select in each pane.
struct TPaneItems {
    std::shared_ptr<qor::cmd::TStringListArgument> availableLibraries; ///< library names
    std::shared_ptr<qor::cmd::TStringListArgument> libraries;          ///< library names
    std::shared_ptr<qor::cmd::TStringPairListArgument> cells;          ///< {library cell} pairs
    std::shared_ptr<qor::cmd::TStringTripleListArgument> views;        ///< {library cell view} triples
    std::shared_ptr<qor::cmd::TStringListArgument> properties;         ///< property names
    std::shared_ptr<qor::cmd::TStringPairListArgument> categories;     ///< {library category} pairs
};

/// @brief Arguments of `window setflag`.
struct TFileFlags {
    std::shared_ptr<qor::cmd::TFlagArgument> showFiles;
    std::shared_ptr<qor::cmd::TFlagArgument> hideFiles;
};

// Each declares its arguments (all optional) into a command's argument set
// and installs one TMutuallyExclusive over the pane (or file) arguments.

/// @brief `window activate`: the six pane flags.
TPaneFlags gDeclareActivateArguments(qor::cmd::TArgumentsImpl& arguments);
/// @brief `window dump`: the six pane flags, then -attributes and -output
/// (outside the exclusive group).
TDumpArguments gDeclareDumpArguments(qor::cmd::TArgumentsImpl& arguments);
/// @brief `window select`: the six item lists.
TPaneItems gDeclareSelectArguments(qor::cmd::TArgumentsImpl& arguments);
/// @brief `window setflag`: -showfiles and -hidefiles.
TFileFlags gDeclareSetFlagArguments(qor::cmd::TArgumentsImpl& arguments);

} // namespace qor::gui
