#pragma once
// Typed properties of libraries, cells and views.

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

namespace qor::core {

/// @brief Property type codes; the numbers are fixed.
enum TPropertyType : int {
    ePropInteger = 166,
    ePropIntegerRange = 167,
    ePropFloat = 168,
    ePropFloatRange = 169,
    ePropString = 170,
    ePropApp = 171,
    ePropDouble = 172,
    ePropDoubleRange = 173,
    ePropBoolean = 174,
    ePropHier = 175,
    ePropTime = 176,
    ePropTimeRange = 177,
    ePropEnum = 178,
};

/// @brief Whether values of the type can be edited (integer, float, string,
/// boolean); the others are shown read-only.
bool gIsSupported(TPropertyType type);
/// @brief The type's name as the properties file and commands write it
/// ("integer range"); empty for a code outside 166..178.
CStringU gGetPropertyTypeWord(TPropertyType type);
/// @brief The type of a name (exact comparison).
/// @return false when the name is unknown.
bool gGetPropertyTypeOfWord(const CStringU& word, TPropertyType& type);

/// @brief Whether a value suits a type: integer "[-+]?(0|[1-9][0-9]*)";
/// float and double a number with a decimal point and an optional exponent
/// ("1.", ".5", "2.5e10"; not "1", "00.5", "2.5e05"); boolean one of True,
/// true, False, false, 0, 1, Yes, yes, No, no; every other type any text.
/// @param reason receives why a value was refused (may be null).
bool gIsValidPropertyValue(TPropertyType type, const CStringU& value, CStringU* reason = nullptr);

/// @brief One property: a dotted name, a type and a value.
class TProperty {
public:
    TProperty(CStringU name, TPropertyType type, CStringU value)
        : m_name(std::move(name)), m_type(type), m_value(std::move(value))
    {}
    const CStringU& GetName() const { return m_name; }
    TPropertyType GetType() const { return m_type; }
    const CStringU& GetValue() const { return m_value; }

private:
    CStringU m_name;
    TPropertyType m_type;
    CStringU m_value;
};

/// @brief An object's properties in file order; names are unique.
using TProperties = std::vector<std::shared_ptr<TProperty>>;

} // namespace qor::core
