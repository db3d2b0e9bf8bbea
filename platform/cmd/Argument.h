#pragma once
// Command arguments: one object per declared option of one command object.
// A flag takes no value word; a value argument takes exactly one Tcl word and
// converts it to its value type.

#include "platform/cmd/ArgumentName.h"
#include "platform/cmd/TclValue.h"

#include "foundation/CStringU.h"

#include <tcl.h>

#include <memory>
#include <utility>
#include <vector>

namespace qor::cmd {

/// @brief One argument: its option word, help, and how it reads its value.
/// Public operations forward to the private Do hooks.
class TArgumentIfc {
public:
    virtual ~TArgumentIfc() = default;

    TArgumentName GetName() const { return DoGetName(); }
    TArgumentDescription GetDescription() const { return DoGetDescription(); }
    /// @brief True when the option is followed by one value word.
    bool RequiresValue() const { return DoRequiresValue(); }
    /// @brief Reads the value word (a flag is given null and becomes true).
    /// @return false when the word does not convert; a list parse failure
    ///         leaves Tcl's message in the interpreter result.
    bool ExtractValue(Tcl_Interp* interp, Tcl_Obj* object) { return DoExtractValue(interp, object); }
    /// @brief What a valid value looks like, for messages ("a list", "one of
    /// a, b or c"); empty for a flag.
    CStringU GetValueKindText() const { return DoGetValueKindText(); }
    /// @brief Puts the default value back.
    void InstallDefaultValue() { DoInstallDefaultValue(); }

private:
    virtual TArgumentName DoGetName() const = 0;
    virtual TArgumentDescription DoGetDescription() const = 0;
    virtual bool DoRequiresValue() const = 0;
    virtual bool DoExtractValue(Tcl_Interp* interp, Tcl_Obj* object) = 0;
    virtual CStringU DoGetValueKindText() const = 0;
    virtual void DoInstallDefaultValue() = 0;
};

/// @brief Shared part of every argument: name and description.
class TNamedArgument : public TArgumentIfc {
public:
    TNamedArgument(const TArgumentName& name, const TArgumentDescription& description)
        : m_name(name), m_description(description)
    {}

private:
    TArgumentName DoGetName() const override { return m_name; }
    TArgumentDescription DoGetDescription() const override { return m_description; }

    TArgumentName m_name;
    TArgumentDescription m_description;
};

/// @brief A flag: false unless its option is given.
class TFlagArgument final : public TNamedArgument {
public:
    using TNamedArgument::TNamedArgument;

    bool& GetValue() { return m_value; }
    bool GetValue() const { return m_value; }

private:
    bool DoRequiresValue() const override { return false; }
    bool DoExtractValue(Tcl_Interp*, Tcl_Obj*) override
    {
        m_value = true;
        return true;
    }
    CStringU DoGetValueKindText() const override { return CStringU(); }
    void DoInstallDefaultValue() override { m_value = false; }

    bool m_value = false;
};

/// @brief A value argument of type T (CStringU, TStringList, TStringPairList,
/// TStringTripleList, or any type with gExtractValue/gValueKindText
/// overloads). Its value starts as the default given at construction.
template <class T>
class TArgument : public TNamedArgument {
public:
    TArgument(const TArgumentName& name, const TArgumentDescription& description, T defaultValue = T())
        : TNamedArgument(name, description), m_value(defaultValue), m_default(std::move(defaultValue))
    {}

    T& GetValue() { return m_value; }
    const T& GetValue() const { return m_value; }

private:
    bool DoRequiresValue() const override { return true; }
    bool DoExtractValue(Tcl_Interp* interp, Tcl_Obj* object) override
    {
        return object && gExtractValue(interp, object, m_value);
    }
    CStringU DoGetValueKindText() const override { return CStringU(gValueKindText(static_cast<const T*>(nullptr))); }
    void DoInstallDefaultValue() override { m_value = m_default; }

    T m_value;
    T m_default;
};

using TStringArgument = TArgument<CStringU>;
using TStringListArgument = TArgument<TStringList>;
using TStringPairListArgument = TArgument<TStringPairList>;
using TStringTripleListArgument = TArgument<TStringTripleList>;

/// @brief A string argument that accepts only the given words (exact match).
class TChoiceArgument final : public TNamedArgument {
public:
    TChoiceArgument(const TArgumentName& name, const TArgumentDescription& description, std::vector<CStringU> words,
                    CStringU defaultValue = CStringU());

    CStringU& GetValue() { return m_value; }
    const CStringU& GetValue() const { return m_value; }
    const std::vector<CStringU>& GetWords() const { return m_words; }

private:
    bool DoRequiresValue() const override { return true; }
    bool DoExtractValue(Tcl_Interp* interp, Tcl_Obj* object) override;
    CStringU DoGetValueKindText() const override;
    void DoInstallDefaultValue() override { m_value = m_default; }

    std::vector<CStringU> m_words;
    CStringU m_value;
    CStringU m_default;
};

/// @brief "a, b or c" (words joined for messages).
CStringU gJoinAlternatives(const std::vector<CStringU>& words);

} // namespace qor::cmd
