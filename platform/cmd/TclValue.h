#pragma once
// Conversions between Tcl objects and CStringU, and the value kinds that
// command arguments take. Text crosses the boundary as UTF-8: characters
// beyond U+FFFF are brought into CStringU's internal form on the way in and
// back to standard UTF-8 on the way out.

#include "foundation/CStringU.h"

#include <tcl.h>

#include <array>
#include <list>

namespace qor::cmd {

using TStringList = std::list<CStringU>;
using TStringPair = std::array<CStringU, 2>;
using TStringTriple = std::array<CStringU, 3>;
using TStringPairList = std::list<TStringPair>;
using TStringTripleList = std::list<TStringTriple>;

/// @brief The text of a Tcl object.
/// @return false (out untouched) for a null object.
bool gTclObjToString(Tcl_Obj* object, CStringU& out);
/// @brief A new Tcl object (reference count 0) holding the text.
Tcl_Obj* gStringToTclObj(const CStringU& text);

/// @brief Reads a Tcl list of words. An empty text is an empty list.
/// @param interp receives Tcl's message when the list cannot be parsed (may be null)
/// @return false for a null object or a malformed list; out is cleared first
///         only when the list parses.
bool gParseStringList(Tcl_Interp* interp, Tcl_Obj* object, TStringList& out);
/// @brief Reads a Tcl list whose every element is a list of exactly two words.
/// @return false for a null object, a malformed list or an element of another
///         length; out then holds the pairs read before the failing element.
bool gParseStringPairList(Tcl_Interp* interp, Tcl_Obj* object, TStringPairList& out);
/// @brief The same with exactly three words per element.
bool gParseStringTripleList(Tcl_Interp* interp, Tcl_Obj* object, TStringTripleList& out);

// Value extraction by type, as TArgument<T> uses it. Each returns false when
// the word does not convert; a list parse failure leaves Tcl's message in
// the interpreter result.
bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, CStringU& value);
bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringList& value);
bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringPairList& value);
bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringTripleList& value);

// What a value of each type must look like, for error messages.
const char* gValueKindText(const CStringU*);
const char* gValueKindText(const TStringList*);
const char* gValueKindText(const TStringPairList*);
const char* gValueKindText(const TStringTripleList*);

} // namespace qor::cmd
