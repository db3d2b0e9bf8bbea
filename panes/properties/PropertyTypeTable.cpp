/*
 * Maps property type codes to their command-set names and keeps, for the four types a new property
 * can take, a default value and a validating regular expression. Defaults and patterns pass
 * through translation; a translated pattern is used only when it compiles, and values must match
 * as a whole.
 */
#include "panes/properties/PropertyTypeTable.h"

#include "foundation/Format.h"
#include "platform/ctrl/Translate.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace qor::gui {

namespace {

struct TTypeRow {
    int code;
    const char* name;
};

// Names are the words of the command set; never translated.
constexpr std::array<TTypeRow, 13> cTypeRows{{
    {166, "integer"},
    {167, "integer range"},
    {168, "float"},
    {169, "float range"},
    {170, "string"},
    {171, "app"},
    {172, "double"},
    {173, "double range"},
    {174, "boolean"},
    {175, "hier"},
    {176, "time"},
    {177, "time range"},
    {178, "enum"},
}};

// A type a new property can take; an empty defaultValue or pattern means none.
struct TNewTypeRow {
    int code;
    const char* defaultValue;
    const char* pattern;
};

constexpr std::array<TNewTypeRow, 4> cNewTypeRows{{
    {174, "__$$Translatable$$_True", "__$$Translatable$$_[Tt]rue|[Ff]alse|0|1|[Yy]es|[Nn]o"},
    {168, "__$$Translatable$$_0.0",
     "__$$Translatable$$_[-+]?(((0|[1-9][0-9]*)\\.([0-9]*([eE][-+]?[1-9][0-9]*)?)?)|((0|[1-9][0-9]*)?\\.([0-9]+([eE]["
     "-+]?[1-9][0-9]*)?)))"},
    {166, "__$$Translatable$$_0", "__$$Translatable$$_[-+]?(0|([1-9][0-9]*))"},
    {170, "", ""},
}};

// Linear search; nullptr for any code not among the four new-property types.
const TNewTypeRow* FindNewTypeRow(int code)
{
    for (const TNewTypeRow& row : cNewTypeRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

QString WithoutMarker(const char* literal)
{
    QString text = QString::fromUtf8(literal);
    const QString marker = QString::fromLatin1(qlang::csTranslatableMarker);
    // The marker is stripped only when the literal starts with it, giving the untranslated text to
    // fall back on.
    return text.startsWith(marker) ? text.mid(marker.size()) : text;
}

} // namespace

std::optional<CStringU> gGetPropertyTypeName(int code)
{
    for (const TTypeRow& row : cTypeRows)
        if (row.code == code)
            return CStringU(row.name);
    return std::nullopt;
}

std::optional<int> gGetPropertyTypeByName(const CStringU& name)
{
    for (const TTypeRow& row : cTypeRows)
        if (name == CStringU(row.name))
            return row.code;
    return std::nullopt;
}

CStringU gPropertyTypeNameOrNumber(int code)
{
    if (auto name = gGetPropertyTypeName(code))
        return *name;
    // A code outside the table, such as 200, is shown as "200".
    return gFormat(CStringU("%d"), code);
}

std::vector<int> gPropertyTypeCodes()
{
    std::vector<int> codes;
    for (const TTypeRow& row : cTypeRows)
        codes.push_back(row.code);
    return codes;
}

std::vector<int> gNewPropertyTypeCodes()
{
    std::vector<int> codes;
    for (const TNewTypeRow& row : cNewTypeRows)
        codes.push_back(row.code);
    return codes;
}

CStringU gPropertyDefaultValue(int code)
{
    const TNewTypeRow* row = FindNewTypeRow(code);
    // The string type has an empty default, so it gets empty text without a translation lookup.
    if (row == nullptr || *row->defaultValue == '\0')
        return CStringU();
    return qlang::gTranslateU(row->defaultValue);
}

QString gUsablePattern(const QString& original, const QString& translated)
{
    // An unchanged translation is returned without compiling it.
    if (translated == original)
        return original;
    return QRegularExpression(translated).isValid() ? translated : original;
}

QString gPropertyValuePattern(int code)
{
    const TNewTypeRow* row = FindNewTypeRow(code);
    if (row == nullptr || *row->pattern == '\0')
        return QString();
    // The string type's empty pattern yields an empty QString, which gMatchesWholeText treats as
    // accepting any text.
    return gUsablePattern(WithoutMarker(row->pattern), qlang::gTranslate(row->pattern));
}

QString gPropertyNamePattern()
{
    const char* literal = "__$$Translatable$$_[^ ]+";
    return gUsablePattern(WithoutMarker(literal), qlang::gTranslate(literal));
}

bool gMatchesWholeText(const QString& pattern, const QString& text)
{
    if (pattern.isEmpty())
        return true;
    // anchoredPattern makes the match cover the whole text: the integer pattern passes "-12" but
    // not "012" or "1.0"; the float pattern takes "1." and ".5" but not "1".
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.isValid() && expression.match(text).hasMatch();
}

} // namespace qor::gui
