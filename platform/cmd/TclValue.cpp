/*
 * Converts text between Tcl objects and CStringU, and reads Tcl list arguments into lists of
 * strings or of fixed-size string tuples. Each list reader first splits with gSplit, then converts
 * each element through gTclObjToString. The pair and triple readers share gParseTupleList, which
 * splits each element again. The gExtractValue and gValueKindText overloads pick the reader and
 * the error wording from the value type alone.
 */
#include "platform/cmd/TclValue.h"

#include <string>
#include <string_view>

namespace qor::cmd {

namespace {

// Splits object into its elements. Tcl 8.6 may hand back no element array
// for an empty text; that is an empty list, not a failure.
bool gSplit(Tcl_Interp* interp, Tcl_Obj* object, int* count, Tcl_Obj*** elements)
{
    if (!object)
        return false;
    *count = 0;
    *elements = nullptr;
    // When interp is non-null, a malformed list leaves Tcl's parse message in its result.
    if (Tcl_ListObjGetElements(interp, object, count, elements) != TCL_OK)
        return false;
    // An empty list may come back with a null array and still succeeds, for example for the text
    // "", but a non-empty count with no array fails.
    return *count == 0 || *elements != nullptr;
}

template <std::size_t N>
bool gParseTupleList(Tcl_Interp* interp, Tcl_Obj* object, std::list<std::array<CStringU, N>>& out)
{
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (!gSplit(interp, object, &count, &elements))
        return false;
    // Cleared only after the outer split succeeds. A malformed outer list leaves out as it was,
    // while a bad element keeps what was read before it: "{a b} {c}" with N=2 leaves {a b} and
    // returns false.
    out.clear();
    for (int i = 0; i < count; ++i) {
        int inner = 0;
        Tcl_Obj** words = nullptr;
        // An element whose word count differs from N fails the whole list.
        if (!gSplit(interp, elements[i], &inner, &words) || inner != static_cast<int>(N))
            return false;
        std::array<CStringU, N> tuple;
        for (std::size_t k = 0; k < N; ++k) {
            if (!gTclObjToString(words[k], tuple[k]))
                return false;
        }
        out.push_back(std::move(tuple));
    }
    return true;
}

} // namespace

bool gTclObjToString(Tcl_Obj* object, CStringU& out)
{
    if (!object)
        return false;
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(object, &length);
    if (!bytes)
        return false;
    // The byte length from Tcl bounds the view, so the conversion does not depend on the
    // terminating zero.
    out = gFromStandardUtf8(std::string_view(bytes, static_cast<std::size_t>(length)));
    return true;
}

Tcl_Obj* gStringToTclObj(const CStringU& text)
{
    const std::string bytes = gToStandardUtf8(text);
    return Tcl_NewStringObj(bytes.data(), static_cast<int>(bytes.size()));
}

bool gParseStringList(Tcl_Interp* interp, Tcl_Obj* object, TStringList& out)
{
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (!gSplit(interp, object, &count, &elements))
        return false;
    out.clear();
    for (int i = 0; i < count; ++i) {
        CStringU word;
        if (!gTclObjToString(elements[i], word))
            return false;
        out.push_back(std::move(word));
    }
    return true;
}

bool gParseStringPairList(Tcl_Interp* interp, Tcl_Obj* object, TStringPairList& out)
{
    return gParseTupleList<2>(interp, object, out);
}

bool gParseStringTripleList(Tcl_Interp* interp, Tcl_Obj* object, TStringTripleList& out)
{
    return gParseTupleList<3>(interp, object, out);
}

bool gExtractValue(Tcl_Interp*, Tcl_Obj* object, CStringU& value) { return gTclObjToString(object, value); }

bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringList& value)
{
    return gParseStringList(interp, object, value);
}

bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringPairList& value)
{
    return gParseStringPairList(interp, object, value);
}

bool gExtractValue(Tcl_Interp* interp, Tcl_Obj* object, TStringTripleList& value)
{
    return gParseStringTripleList(interp, object, value);
}

// The pointer only selects the overload and is never read, so a typed null is enough.
const char* gValueKindText(const CStringU*) { return "a string"; }

const char* gValueKindText(const TStringList*) { return "a list"; }

const char* gValueKindText(const TStringPairList*) { return "a list of two-element lists"; }

const char* gValueKindText(const TStringTripleList*) { return "a list of three-element lists"; }

} // namespace qor::cmd
