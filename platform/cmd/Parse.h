#pragma once
// Parsing of a command's words against its argument set.
//
// Syntax: "-word" names an argument; a value argument takes the next word
// as its value; a flag takes none. Words that do not start with "-" go, as
// one Tcl list, to the implicit argument when the command has one. "-help"
// in an option's place puts the parse in help mode: nothing after it is
// checked and the command is not executed.

#include "platform/cmd/Arguments.h"

#include "foundation/CStringU.h"

#include <tcl.h>

#include <vector>

namespace qor::cmd {

/// @brief Interface of a parser. Public operations forward to the Do hooks.
class TParseIfc {
public:
    virtual ~TParseIfc() = default;

    /// @brief Parses the words that follow the command's name.
    /// @param commandText the command's words ("cell new"), for messages
    /// @return false with the reasons in GetParseErrors on bad input: an
    ///         unknown option, a missing value, a value of the wrong kind, an
    ///         option given twice, a stray word, a missing required option or
    ///         a broken dependency. The values read before the failure stay.
    /// Side effects: arguments not given keep their defaults; a value that
    /// does not convert may leave Tcl's list message in the interp result.
    bool Parse(Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words, TArgumentsIfc& arguments,
               const CStringU& commandText)
    {
        return DoParse(interp, words, arguments, commandText);
    }
    /// @brief The arguments given in the last parse, in the order given.
    TArguments GetParsedArguments() const { return DoGetParsedArguments(); }
    std::vector<CStringU> GetParseErrors() const { return DoGetParseErrors(); }
    bool IsHelpMode() const { return DoIsHelpMode(); }

private:
    virtual bool DoParse(Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words, TArgumentsIfc& arguments,
                         const CStringU& commandText) = 0;
    virtual TArguments DoGetParsedArguments() const = 0;
    virtual std::vector<CStringU> DoGetParseErrors() const = 0;
    virtual bool DoIsHelpMode() const = 0;
};

/// @brief The parser of every command.
class TParseImpl final : public TParseIfc {
private:
    bool DoParse(Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words, TArgumentsIfc& arguments,
                 const CStringU& commandText) override;
    TArguments DoGetParsedArguments() const override { return m_parsed; }
    std::vector<CStringU> DoGetParseErrors() const override { return m_errors; }
    bool DoIsHelpMode() const override { return m_helpMode; }

    bool Fail(const CStringU& message);

    TArguments m_parsed;
    std::vector<CStringU> m_errors;
    bool m_helpMode = false;
};

} // namespace qor::cmd
