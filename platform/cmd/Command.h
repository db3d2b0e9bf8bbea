#pragma once
// Commands of the command set. A noun is one Tcl command; each of its verbs
// is one command class, registered once (TCommandRegistry). Every call makes
// a fresh object of that class (Instantiate), parses the words into its
// arguments and runs its DoExecute, so nested calls never share values.
//
// Declaring a verb:
//
//     class TCellNewCmd final : public TCommandImpl<TCellNewCmd> {
//     public:
//         TCellNewCmd() : TCommandImpl("cell", "new", "__$$Translatable$$_Create a cell.")
//         {
//             m_name = AddValue<CStringU, arg::TName, TRequired>("name of the new cell");
//             m_library = AddValue<CStringU, arg::TInLibrary, TRequired>();
//             m_manage = AddFlag<arg::TManage>();
//         }
//     private:
//         bool DoExecute() override;   // reads m_name->GetValue() ...
//         std::shared_ptr<TStringArgument> m_name, m_library;
//         std::shared_ptr<TFlagArgument> m_manage;
//     };
//
// DoExecute returns true on success (its result, if any, set with
// SetResult) and false on failure (Fail(message) sets the message). An
// exception thrown from it becomes a Tcl error with its text.

#include "platform/cmd/Arguments.h"
#include "platform/cmd/Parse.h"

#include "foundation/CStringU.h"

#include <tcl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::cmd {

/// @brief Argument policies: whether an argument must be given.
struct TOptional {
    static constexpr bool mfRequired = false;
};
struct TRequired {
    static constexpr bool mfRequired = true;
};

/// @brief The words that call a command: the noun, then the verb if any.
class TCommandName {
public:
    explicit TCommandName(const char* noun) : m_words{noun ? noun : ""} {}
    /// @brief This name extended by one more word.
    TCommandName SubCommandName(const char* verb) const;
    const std::vector<std::string>& GetWords() const { return m_words; }

private:
    std::vector<std::string> m_words;
};

/// @brief Identifies a command: its noun and its verb (empty for a command
/// that is a noun alone, as "help").
class TCommandDescriptor {
public:
    explicit TCommandDescriptor(const TCommandName& name);
    const std::string& GetNoun() const { return m_noun; }
    const std::string& GetVerb() const { return m_verb; }
    /// @brief "noun verb" or "noun".
    CStringU GetText() const;

private:
    std::string m_noun;
    std::string m_verb;
};

/// @brief The one-line summary shown by the help.
class TCommandSummary {
public:
    TCommandSummary() = default;
    explicit TCommandSummary(const CStringU& text) : m_text(text) {}
    const CStringU& GetText() const { return m_text; }

private:
    CStringU m_text;
};

/// @brief The help of one command: summary and its arguments in help order
/// (value arguments, then flags, then -help).
class TCommandDescription {
public:
    struct TEntry {
        TArgumentName name;
        TArgumentDescription description;
        bool required = false;
    };

    explicit TCommandDescription(const TCommandSummary& summary) : m_summary(summary) {}
    void AddArgumentDescription(const TArgumentName& name, const TArgumentDescription& description,
                                bool required = false);

    const TCommandSummary& GetSummary() const { return m_summary; }
    const std::vector<TEntry>& GetEntries() const { return m_entries; }
    /// @brief The help text: "cell new - Summary." and one line per argument.
    CStringU ToText(const TCommandDescriptor& descriptor) const;

private:
    TCommandSummary m_summary;
    std::vector<TEntry> m_entries;
};

/// @brief Interface of a command. Public operations forward to the Do hooks.
class TCommandIfc {
public:
    virtual ~TCommandIfc() = default;

    TArgumentsIfc* GetArgumentsIfc() { return DoGetArgumentsIfc(); }
    const TArgumentsIfc* GetArgumentsIfc() const { return DoGetArgumentsIfc(); }
    TParseIfc* GetParseIfc() { return DoGetParseIfc(); }
    const TParseIfc* GetParseIfc() const { return DoGetParseIfc(); }
    /// @brief Runs the parsed command. @return false on failure.
    bool Execute() { return DoExecute(); }
    TCommandDescriptor GetDescriptor() const { return DoGetDescriptor(); }
    TCommandDescription GetDescription() const { return DoGetDescription(); }
    /// @brief A fresh object of the same class bound to interp; the
    /// registered object itself is never parsed or executed.
    std::shared_ptr<TCommandIfc> Instantiate(Tcl_Interp* interp) const { return DoInstantiate(interp); }

private:
    virtual TArgumentsIfc* DoGetArgumentsIfc() = 0;
    virtual const TArgumentsIfc* DoGetArgumentsIfc() const = 0;
    virtual TParseIfc* DoGetParseIfc() = 0;
    virtual const TParseIfc* DoGetParseIfc() const = 0;
    virtual bool DoExecute() = 0;
    virtual TCommandDescriptor DoGetDescriptor() const = 0;
    virtual TCommandDescription DoGetDescription() const = 0;
    virtual std::shared_ptr<TCommandIfc> DoInstantiate(Tcl_Interp* interp) const = 0;
};

/// @brief Base of every command class: holds the argument set, the parser,
/// the interpreter, descriptor and summary, and helpers for DoExecute.
class TCommandBase : public TCommandIfc {
public:
    /// @param noun the Tcl command word
    /// @param verb the sub-command word; null or empty for a noun alone
    /// @param summary the help's one-line summary; a literal with the
    ///        translatable marker is translated
    TCommandBase(const char* noun, const char* verb, const char* summary);

    Tcl_Interp* GetInterpreter() const { return m_interp; }
    void SetInterpreter(Tcl_Interp* interp) { m_interp = interp; }

protected:
    /// @brief Declares a flag from a tag (mfcName, mfcDescription).
    /// @param description help text instead of the tag's (null: the tag's);
    ///        a string literal, kept by pointer like the tags' texts
    template <class Tag, class Policy = TOptional>
    std::shared_ptr<TFlagArgument> AddFlag(const char* description = nullptr)
    {
        auto argument = std::make_shared<TFlagArgument>(Tag::mfcName, Describe<Tag>(description));
        m_arguments.Add(argument, Policy::mfRequired);
        return argument;
    }
    /// @brief Declares a value argument of type T from a tag.
    template <class T, class Tag, class Policy = TOptional>
    std::shared_ptr<TArgument<T>> AddValue(const char* description = nullptr, T defaultValue = T())
    {
        auto argument =
            std::make_shared<TArgument<T>>(Tag::mfcName, Describe<Tag>(description), std::move(defaultValue));
        m_arguments.Add(argument, Policy::mfRequired);
        return argument;
    }
    /// @brief Declares a string argument that accepts only the given words.
    template <class Tag, class Policy = TOptional>
    std::shared_ptr<TChoiceArgument> AddChoice(std::vector<CStringU> words, const char* description = nullptr,
                                               CStringU defaultValue = CStringU())
    {
        auto argument = std::make_shared<TChoiceArgument>(Tag::mfcName, Describe<Tag>(description), std::move(words),
                                                          std::move(defaultValue));
        m_arguments.Add(argument, Policy::mfRequired);
        return argument;
    }
    /// @brief The argument that receives the words given without an option,
    /// as one Tcl list (a TStringListArgument, usually).
    void SetImplicitArgument(std::shared_ptr<TArgumentIfc> argument);
    /// @brief Installs TMutuallyExclusive over the arguments.
    void InstallMutuallyExclusive(TArguments arguments);
    TArgumentsImpl& GetArgumentsImpl() { return m_arguments; }

    /// @brief Whether the last parse saw an argument of that name.
    bool IsArgumentGiven(const std::shared_ptr<TArgumentIfc>& argument) const;

    /// @brief Sets the interpreter's result.
    void SetResult(const CStringU& text) const;
    /// @brief Answers that @p what, the folder @p path just made, is shared as
    /// the folder holding it shares what is made in it; says nothing where
    /// that folder shares nothing.
    void SayShared(const CStringU& what, const CStringU& path) const;
    /// @brief Sets message as the result and the error code
    /// {CELLARIUM COMMAND}. @return false, for "return Fail(...)".
    bool Fail(const CStringU& message) const;
    /// @brief Writes text to the interpreter's standard output, through the
    /// top of the channel as puts does (a pushed transformation sees it).
    /// @return false, with the reason set as by Fail, when standard output is
    /// closed or the write fails.
    bool WriteOutput(const CStringU& text) const;

private:
    template <class Tag>
    static TArgumentDescription Describe(const char* description)
    {
        return description ? TArgumentDescription(description, Tag::mfcDescription.GetHintLiteral())
                           : Tag::mfcDescription;
    }

    TArgumentsIfc* DoGetArgumentsIfc() override { return &m_arguments; }
    const TArgumentsIfc* DoGetArgumentsIfc() const override { return &m_arguments; }
    TParseIfc* DoGetParseIfc() override { return &m_parser; }
    const TParseIfc* DoGetParseIfc() const override { return &m_parser; }
    TCommandDescriptor DoGetDescriptor() const override { return m_descriptor; }
    TCommandDescription DoGetDescription() const override;

    TArgumentsImpl m_arguments;
    TParseImpl m_parser;
    Tcl_Interp* m_interp = nullptr;
    TCommandDescriptor m_descriptor;
    TCommandSummary m_summary;
};

/// @brief Supplies Instantiate for a command class Cmd, which must be
/// default-constructible.
template <class Cmd>
class TCommandImpl : public TCommandBase {
public:
    using TCommandBase::TCommandBase;

private:
    std::shared_ptr<TCommandIfc> DoInstantiate(Tcl_Interp* interp) const override
    {
        auto command = std::make_shared<Cmd>();
        command->SetInterpreter(interp);
        return command;
    }
};

/// @brief Runs one call of a command: a fresh instance, parse, then help or
/// DoExecute. Exceptions stop here and become TCL_ERROR with their text.
/// @param words the words after the noun (and verb)
/// @return the Tcl completion code; the interp result holds the command's
///         result, its help, or the error message.
int gRunCommand(const TCommandIfc& prototype, Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words);

} // namespace qor::cmd
