#pragma once
// The argument set of one command object: its declared arguments with their
// required flags, the implicit help flag, an optional implicit (positional)
// argument, and the installed dependencies between arguments.

#include "platform/cmd/Argument.h"

#include "foundation/CStringU.h"

#include <list>
#include <memory>
#include <vector>

namespace qor::cmd {

/// @brief An ordered collection of argument handles.
class TArguments {
public:
    using TItems = std::vector<std::shared_ptr<TArgumentIfc>>;

    TArguments() = default;
    TArguments(std::initializer_list<std::shared_ptr<TArgumentIfc>> items) : m_items(items) {}

    void Add(std::shared_ptr<TArgumentIfc> argument) { m_items.push_back(std::move(argument)); }
    /// @brief The argument with that name, or null.
    std::shared_ptr<TArgumentIfc> Find(const TArgumentName& name) const;
    bool Contains(const TArgumentName& name) const { return Find(name) != nullptr; }

    TItems::const_iterator begin() const { return m_items.begin(); }
    TItems::const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    TItems m_items;
};

/// @brief A rule over the arguments that were given.
class TArgumentDependencyIfc {
public:
    virtual ~TArgumentDependencyIfc() = default;
    /// @brief Checks the given arguments.
    /// @return false with a message in error when the rule is broken.
    bool Check(const TArguments& given, CStringU& error) const { return DoCheck(given, error); }

private:
    virtual bool DoCheck(const TArguments& given, CStringU& error) const = 0;
};

/// @brief At most one of the arguments may be given.
class TMutuallyExclusive final : public TArgumentDependencyIfc {
public:
    explicit TMutuallyExclusive(TArguments arguments) : m_arguments(std::move(arguments)) {}

private:
    bool DoCheck(const TArguments& given, CStringU& error) const override;

    TArguments m_arguments;
};

/// @brief Interface of an argument set. Public operations forward to the
/// private Do hooks.
class TArgumentsIfc {
public:
    virtual ~TArgumentsIfc() = default;

    /// @brief Every argument, declared ones in declaration order, then help.
    TArguments GetArguments() const { return DoGetArguments(); }
    std::list<std::shared_ptr<TArgumentDependencyIfc>> GetArgumentDependencies() const
    {
        return DoGetArgumentDependencies();
    }
    /// @brief The argument that takes the words not preceded by an option
    /// (as one Tcl list), or null when the command takes none.
    std::shared_ptr<TArgumentIfc> GetImplicitArgument() const { return DoGetImplicitArgument(); }
    /// @brief Whether the argument of that name must be given.
    bool IsRequired(const std::shared_ptr<TArgumentIfc>& argument) const { return DoIsRequired(argument); }
    std::shared_ptr<TArgumentIfc> GetHelpArgument() const { return DoGetHelpArgument(); }
    /// @brief Puts the default value of the argument of that name back.
    void InstallDefaultValue(const std::shared_ptr<TArgumentIfc>& argument) { DoInstallDefaultValue(argument); }
    /// @brief Adds a rule, checked after every parse in installation order.
    void InstallDependency(std::shared_ptr<TArgumentDependencyIfc> dependency)
    {
        DoInstallDependency(std::move(dependency));
    }

private:
    virtual TArguments DoGetArguments() const = 0;
    virtual std::list<std::shared_ptr<TArgumentDependencyIfc>> DoGetArgumentDependencies() const = 0;
    virtual std::shared_ptr<TArgumentIfc> DoGetImplicitArgument() const = 0;
    virtual bool DoIsRequired(const std::shared_ptr<TArgumentIfc>& argument) const = 0;
    virtual std::shared_ptr<TArgumentIfc> DoGetHelpArgument() const = 0;
    virtual void DoInstallDefaultValue(const std::shared_ptr<TArgumentIfc>& argument) = 0;
    virtual void DoInstallDependency(std::shared_ptr<TArgumentDependencyIfc> dependency) = 0;
};

/// @brief The argument set every command object holds.
class TArgumentsImpl final : public TArgumentsIfc {
public:
    TArgumentsImpl();

    /// @brief Declares an argument. Names must be unique within a command.
    /// @throws std::logic_error for a name already declared.
    void Add(std::shared_ptr<TArgumentIfc> argument, bool required);
    /// @brief Puts replacement in the place (and required flag) of the
    /// declared argument object.
    /// @throws std::logic_error when declared is not one of this set.
    void Replace(const std::shared_ptr<TArgumentIfc>& declared, std::shared_ptr<TArgumentIfc> replacement);
    /// @brief Sets the argument that takes positional words (null: none).
    void SetImplicitArgument(std::shared_ptr<TArgumentIfc> argument) { m_implicit = std::move(argument); }

private:
    struct TElement {
        bool required = false;
        std::shared_ptr<TArgumentIfc> argument;
    };

    TArguments DoGetArguments() const override;
    std::list<std::shared_ptr<TArgumentDependencyIfc>> DoGetArgumentDependencies() const override
    {
        return m_dependencies;
    }
    std::shared_ptr<TArgumentIfc> DoGetImplicitArgument() const override { return m_implicit; }
    bool DoIsRequired(const std::shared_ptr<TArgumentIfc>& argument) const override;
    std::shared_ptr<TArgumentIfc> DoGetHelpArgument() const override { return m_help; }
    void DoInstallDefaultValue(const std::shared_ptr<TArgumentIfc>& argument) override;
    void DoInstallDependency(std::shared_ptr<TArgumentDependencyIfc> dependency) override
    {
        m_dependencies.push_back(std::move(dependency));
    }

    std::vector<TElement> m_elements;
    std::shared_ptr<TFlagArgument> m_help;
    std::shared_ptr<TArgumentIfc> m_implicit;
    std::list<std::shared_ptr<TArgumentDependencyIfc>> m_dependencies;
};

} // namespace qor::cmd
