/*
 * Builds each property command text by chaining pieces: a fixed verb text, option-value pairs
 * whose values go through Q or gQuoteNameList, one blank, then the target options from
 * gBuildObjectSetOptions. Each gOption and gOptionValue piece brings its own leading blank, so
 * only the object options need a blank put before them. Where an overwrite flag is offered, it is
 * appended last.
 */
#include "command/PropertyCommandTexts.h"

#include "command/CommandTextQuoting.h"
#include "command/ObjectOptions.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

CStringU gBuildPropertyNewCommand(const CStringU& name, const CStringU& typeWord, const CStringU& value,
                                  const TObjectList& targets, bool overwrite)
{
    // With name N, type T and value V this gives "property new -name N -type T -value V " followed
    // by the targets, each value in the form Q gives it.
    CStringU text = CStringU("property new") + gOptionValue<arg::TName>(Q(name)) +
                    gOptionValue<arg::TType>(Q(typeWord)) + gOptionValue<arg::TValue>(Q(value)) + " " +
                    gBuildObjectSetOptions(targets, "in");
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    return text;
}

CStringU gBuildPropertyDeleteCommand(const TNameList& names, const TObjectList& targets)
{
    // An empty list still needs its word: without it -properties would take
    // the next option as its value.
    const CStringU list = names.empty() ? Q(CStringU()) : gQuoteNameList(names);
    return CStringU("property delete") + gOptionValue<arg::TProperties>(list) + " " +
           gBuildObjectSetOptions(targets, "in");
}

CStringU gBuildPropertyRenameCommand(const CStringU& name, const CStringU& newName, const TObjectList& targets,
                                     bool overwrite)
{
    CStringU text = CStringU("property rename") + gOptionValue<arg::TProperty>(Q(name)) +
                    gOptionValue<arg::TNewName>(Q(newName)) + " " + gBuildObjectSetOptions(targets, "in");
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    return text;
}

CStringU gBuildPropertyCopyCommand(const CStringU& name, const CStringU& newName,
                                   const std::shared_ptr<qor::core::TBaseObject>& source, const TObjectList& targets,
                                   bool overwrite)
{
    // The source gets its own from-option ahead of the targets' to-options; nothing here removes
    // the source from the targets.
    CStringU text = CStringU("property copy") + gOptionValue<arg::TProperty>(Q(name)) +
                    gOptionValue<arg::TNewName>(Q(newName)) + " " + gBuildObjectOption(source, "from") + " " +
                    gBuildObjectSetOptions(targets, "to");
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    return text;
}

CStringU gBuildPropertySetCommand(const CStringU& name, const CStringU& value, const TObjectList& targets)
{
    // The set verb takes no overwrite flag.
    return CStringU("property set") + gOptionValue<arg::TProperty>(Q(name)) + gOptionValue<arg::TValue>(Q(value)) +
           " " + gBuildObjectSetOptions(targets, "in");
}

} // namespace qor::gui
