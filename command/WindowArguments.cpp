/*
 * Declares the option sets of the window sub-commands into a command's TArgumentsImpl. Small
 * templates create a flag or a typed value argument from a tag's name and help, add it with false,
 * and return the shared pointer, so the command keeps it and can read it after parsing. Each set
 * then installs one TMutuallyExclusive over its pane or file arguments, so at most one of them may
 * be given.
 */
#include "command/WindowArguments.h"

namespace qor::gui {

using namespace qor::cmd;

namespace {

template <class Tag>
std::shared_ptr<TFlagArgument> gFlag(TArgumentsImpl& arguments)
{
    auto flag = std::make_shared<TFlagArgument>(Tag::mfcName, Tag::mfcDescription);
    arguments.Add(flag, false);
    return flag;
}

// Takes the help text separately, for tags such as the -attributes and -output words that carry
// only a name.
template <class T, class Tag>
std::shared_ptr<TArgument<T>> gValue(TArgumentsImpl& arguments, const TArgumentDescription& description)
{
    auto value = std::make_shared<TArgument<T>>(Tag::mfcName, description);
    arguments.Add(value, false);
    return value;
}

template <class T, class Tag>
std::shared_ptr<TArgument<T>> gValue(TArgumentsImpl& arguments)
{
    return gValue<T, Tag>(arguments, Tag::mfcDescription);
}

// Shared by activate and dump, so both give the same six words in the same order under one
// exclusive group.
TPaneFlags gDeclarePaneFlags(TArgumentsImpl& arguments)
{
    TPaneFlags flags;
    flags.availableLibraries = gFlag<TAvailableLibrariesPane>(arguments);
    flags.libraries = gFlag<TLibrariesPane>(arguments);
    flags.cells = gFlag<TCellsPane>(arguments);
    flags.views = gFlag<TViewsPane>(arguments);
    flags.properties = gFlag<TPropertiesPane>(arguments);
    flags.categories = gFlag<TCategoriesPane>(arguments);
    arguments.InstallDependency(std::make_shared<TMutuallyExclusive>(TArguments{
        flags.availableLibraries, flags.libraries, flags.cells, flags.views, flags.properties, flags.categories}));
    return flags;
}

// Name-only tags, since their help is written at the call site.
struct TAttributesWord {
    static constexpr TArgumentName mfcName{"attributes"};
};
struct TOutputWord {
    static constexpr TArgumentName mfcName{"output"};
};

} // namespace

TPaneFlags gDeclareActivateArguments(TArgumentsImpl& arguments) { return gDeclarePaneFlags(arguments); }

TDumpArguments gDeclareDumpArguments(TArgumentsImpl& arguments)
{
    TDumpArguments dump;
    dump.panes = gDeclarePaneFlags(arguments);
    // Declared after the exclusive group, outside it, so these two may be combined with any pane
    // flag.
    dump.attributes =
        gValue<TStringList, TAttributesWord>(arguments, TArgumentDescription("attribute names", "<string list>"));
    dump.output = gValue<CStringU, TOutputWord>(arguments, TArgumentDescription("output file name", "<string>"));
    return dump;
}

TPaneItems gDeclareSelectArguments(TArgumentsImpl& arguments)
{
    TPaneItems items;
    items.availableLibraries = gValue<TStringList, TAvailableLibrariesPaneItems>(arguments);
    items.libraries = gValue<TStringList, TLibrariesPaneItems>(arguments);
    // Cells take pairs and views take triples, matching the {library cell} and {library cell view}
    // forms given in the tags' help.
    items.cells = gValue<TStringPairList, TCellsPaneItems>(arguments);
    items.views = gValue<TStringTripleList, TViewsPaneItems>(arguments);
    items.properties = gValue<TStringList, TPropertiesPaneItems>(arguments);
    items.categories = gValue<TStringPairList, TCategoriesPaneItems>(arguments);
    arguments.InstallDependency(std::make_shared<TMutuallyExclusive>(TArguments{
        items.availableLibraries, items.libraries, items.cells, items.views, items.properties, items.categories}));
    return items;
}

TFileFlags gDeclareSetFlagArguments(TArgumentsImpl& arguments)
{
    TFileFlags flags;
    flags.showFiles = gFlag<TShowFiles>(arguments);
    flags.hideFiles = gFlag<THideFiles>(arguments);
    arguments.InstallDependency(std::make_shared<TMutuallyExclusive>(TArguments{flags.showFiles, flags.hideFiles}));
    return flags;
}

} // namespace qor::gui
