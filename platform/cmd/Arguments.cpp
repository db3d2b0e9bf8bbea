/*
 * Implements the argument set of a command: declared arguments kept in order with their required
 * flags, a help flag appended at the end, resetting to default values by name, and the mutually
 * exclusive rule, which names every clashing option that was given.
 */
#include "platform/cmd/Arguments.h"

#include "platform/cmd/OptionWords.h"

#include <stdexcept>
#include <string>

namespace qor::cmd {

// Searches in order, and the first non-null argument with an equal name wins.
std::shared_ptr<TArgumentIfc> TArguments::Find(const TArgumentName& name) const
{
    for (const auto& item : m_items) {
        if (item && item->GetName() == name)
            return item;
    }
    return nullptr;
}

bool TMutuallyExclusive::DoCheck(const TArguments& given, CStringU& error) const
{
    std::vector<CStringU> found;
    // Collects the given options in declaration order with a leading dash; fewer than two means
    // the rule holds.
    for (const auto& argument : m_arguments) {
        if (given.Contains(argument->GetName()))
            found.push_back(CStringU("-") + argument->GetName().GetText());
    }
    if (found.size() < 2)
        return true;
    CStringU all;
    for (const auto& argument : m_arguments) {
        if (!all.IsEmpty())
            all += ", ";
        all += CStringU("-") + argument->GetName().GetText();
    }
    error = CStringU("options ");
    // For example, with -a, -b and -c given out of -a, -b, -c and -d, the message is "options -a,
    // -b and -c cannot be used together (give at most one of -a, -b, -c, -d)".
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            error += (i + 1 == found.size()) ? " and " : ", ";
        error += found[i];
    }
    error += " cannot be used together (give at most one of ";
    error += all;
    error += ")";
    return false;
}

TArgumentsImpl::TArgumentsImpl()
    : m_help(std::make_shared<TFlagArgument>(arg::THelp::mfcName, arg::THelp::mfcDescription))
{}

void TArgumentsImpl::Add(std::shared_ptr<TArgumentIfc> argument, bool required)
{
    const TArgumentName name = argument->GetName();
    // DoGetArguments always appends help itself, so declaring help explicitly would list it twice.
    if (name == m_help->GetName())
        throw std::logic_error("the option -help is implicit");
    for (const auto& element : m_elements) {
        // Empty names are exempt from the duplicate check, so several unnamed arguments can be
        // declared.
        if (element.argument->GetName() == name && !name.IsEmpty())
            throw std::logic_error(std::string("option -") + name.GetWord() + " declared twice");
    }
    m_elements.push_back({required, std::move(argument)});
}

void TArgumentsImpl::Replace(const std::shared_ptr<TArgumentIfc>& declared, std::shared_ptr<TArgumentIfc> replacement)
{
    for (auto& element : m_elements) {
        // The match is by object identity, not by name, so the replacement keeps the slot and
        // required flag of that exact object.
        if (element.argument == declared) {
            element.argument = std::move(replacement);
            return;
        }
    }
    throw std::logic_error("replacing an argument that is not declared");
}

TArguments TArgumentsImpl::DoGetArguments() const
{
    TArguments arguments;
    for (const auto& element : m_elements)
        arguments.Add(element.argument);
    arguments.Add(m_help);
    return arguments;
}

bool TArgumentsImpl::DoIsRequired(const std::shared_ptr<TArgumentIfc>& argument) const
{
    if (!argument)
        return false;
    for (const auto& element : m_elements) {
        // The lookup is by name, so another object with the same name gets the declared flag; help
        // and undeclared arguments report not required.
        if (element.argument->GetName() == argument->GetName())
            return element.required;
    }
    return false;
}

void TArgumentsImpl::DoInstallDefaultValue(const std::shared_ptr<TArgumentIfc>& argument)
{
    if (!argument)
        return;
    if (argument->GetName() == m_help->GetName()) {
        m_help->InstallDefaultValue();
        return;
    }
    // Resets the declared argument with that name, which need not be the object that was passed
    // in.
    for (const auto& element : m_elements) {
        if (element.argument->GetName() == argument->GetName())
            element.argument->InstallDefaultValue();
    }
}

} // namespace qor::cmd
