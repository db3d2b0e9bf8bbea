#pragma once
// Option words of command texts, taken from the command library's argument
// tags (platform/cmd/OptionWords.h), so a text always uses the word that the
// command parses.

#include "platform/cmd/ArgumentName.h"

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief The pattern formatted with the argument's word as its one string
/// argument (gFormat: a "%" inside the word is never read as a pattern).
CStringU gFormatArgument(const CStringU& pattern, const qor::cmd::TArgumentName& name);

/// @brief The option of an argument tag T: a blank, a hyphen and the word.
template <class T>
CStringU gOption()
{
    return gFormatArgument(" -%s", T::mfcName);
}

/// @brief The option of T followed by a blank and the value, inserted as it
/// is (callers pass values they have quoted).
CStringU gOptionValueText(const CStringU& option, const CStringU& value);

template <class T>
CStringU gOptionValue(const CStringU& value)
{
    return gOptionValueText(gOption<T>(), value);
}

} // namespace qor::gui
