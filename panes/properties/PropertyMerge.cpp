/*
 * Merges the properties of a selection into those every object shares, and turns their dotted
 * names into tree rows. gCollectCommonProperties takes the first object's names as candidates,
 * then counts how many objects carry each name and whether values match; gBuildPropertyRows splits
 * each common name at its dots and reuses one row per full prefix. The other functions drop file
 * objects, report the first unreadable property list, and format captions, type lists and help
 * text.
 */
#include "panes/properties/PropertyMerge.h"

#include "foundation/Format.h"
#include "panes/properties/PropertyTypeTable.h"
#include "platform/core/SlashName.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TProperty.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObject.h"

#include <algorithm>
#include <map>
#include <string>

namespace qor::gui {

namespace {

// Running merge state of one name: the value shared so far, emptied at the first difference, every
// type code seen, and how many objects have the name.
struct TMergeEntry {
    CStringU value;
    std::set<int> types;
    std::size_t count = 0;
};

} // namespace

std::vector<TCommonProperty> gCollectCommonProperties(const TObjectVector& objects)
{
    if (objects.empty() || !objects.front())
        return {};
    // Keyed by the exact bytes of the name.
    std::map<std::string, TMergeEntry> entries;
    std::vector<std::string> order;
    for (const auto& property : objects.front()->GetProperties()) {
        const std::string key = property->GetName().GetStored();
        // try_emplace keeps the first property of a repeated name, so its value and type are the
        // ones merged.
        auto [it, inserted] = entries.try_emplace(key);
        if (!inserted)
            continue; // a name listed twice counts once
        it->second.value = property->GetValue();
        it->second.types.insert(static_cast<int>(property->GetType()));
        it->second.count = 1;
        order.push_back(key);
    }
    // Nothing in common with the first: the others need not be read.
    if (entries.empty())
        return {};
    qor::core::TBaseObject::LoadPropertiesOf(objects);
    std::size_t counted = 1; // objects merged so far
    for (std::size_t i = 1; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        // Once no name is in every object merged, none can be common.
        bool anyCommon = false;
        // An entry is still a candidate only when its count equals counted, the number of objects
        // merged before objects[i].
        for (const auto& [key, entry] : entries)
            anyCommon = anyCommon || entry.count == counted;
        if (!anyCommon)
            return {};
        ++counted;
        std::set<std::string> seen;
        for (const auto& property : objects[i]->GetProperties()) {
            const std::string key = property->GetName().GetStored();
            auto it = entries.find(key);
            // seen skips a second property of the same name within objects[i], so no count rises
            // twice for one object.
            if (it == entries.end() || !seen.insert(key).second)
                continue;
            ++it->second.count;
            if (!(property->GetValue() == it->second.value))
                it->second.value.Empty();
            it->second.types.insert(static_cast<int>(property->GetType()));
        }
    }
    std::vector<TCommonProperty> result;
    for (const std::string& key : order) {
        const TMergeEntry& entry = entries[key];
        // Only names met in every object remain; with three objects, a name met in two has count 2
        // and is dropped.
        if (entry.count != objects.size())
            continue;
        TCommonProperty common;
        common.name = CStringU(key);
        // Mixed types show no value even when the texts agree.
        common.value = entry.types.size() == 1 ? entry.value : CStringU();
        common.types = entry.types;
        result.push_back(std::move(common));
    }
    // stable_sort keeps the first object's order among names equal without regard to case.
    std::stable_sort(result.begin(), result.end(), [](const TCommonProperty& a, const TCommonProperty& b) {
        return gCompareNoCaseUtf8(a.name.GetContent(), b.name.GetContent()) < 0;
    });
    return result;
}

namespace {

bool gIsKept(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    if (!object)
        return false;
    // Libraries, cells and views stay without asking their version-control
    // object, which is made anew at each ask.
    if (object->GetType() == qor::core::eContainerObject)
        return true;
    // Any other object needs a version-control object that is not a file; one without any is
    // dropped.
    const auto vcs = object->GetObjectPtr();
    return vcs && vcs->GetType() != qvcs::eVcsFile;
}

} // namespace

TSharedObjectList gFilterOutFiles(const TSharedObjectList& objects)
{
    // A large selection of views holds no file: it is handed on, not copied.
    if (std::all_of(objects.begin(), objects.end(), gIsKept))
        return objects;
    TObjectVector kept;
    kept.reserve(objects.size());
    std::copy_if(objects.begin(), objects.end(), std::back_inserter(kept), gIsKept);
    return kept;
}

std::vector<TPropertyRow> gBuildPropertyRows(const std::vector<TCommonProperty>& properties)
{
    std::vector<TPropertyRow> rows;
    std::map<std::string, int> rowOfPrefix; // full name -> row, for this fill
    for (std::size_t p = 0; p < properties.size(); ++p) {
        const std::string name = properties[p].name.GetContent().data() == nullptr
                                     ? std::string()
                                     : std::string(properties[p].name.GetContent());
        int parent = -1;
        std::string prefix;
        std::size_t start = 0;
        // Walks the levels between dots; the <= lets the level after the last dot be read: "a.b"
        // yields a, then b, then start passes the end.
        while (start <= name.size()) {
            std::size_t dot = name.find('.', start);
            if (dot == std::string::npos)
                dot = name.size();
            const std::string level = name.substr(start, dot - start);
            start = dot + 1;
            if (level.empty())
                continue; // "a..b" has the levels a and b
            // Only non-empty levels are joined, so "a..b" and "a.b" share the row a.b.
            prefix = prefix.empty() ? level : prefix + "." + level;
            auto it = rowOfPrefix.find(prefix);
            if (it == rowOfPrefix.end()) {
                TPropertyRow row;
                row.fullName = CStringU(prefix);
                row.caption = CStringU(level);
                row.parent = parent;
                rows.push_back(row);
                it = rowOfPrefix.emplace(prefix, static_cast<int>(rows.size()) - 1).first;
            }
            parent = it->second;
        }
        // The deepest row of the name holds the property and the first name to reach it keeps it;
        // a group row made earlier, such as a for "a.b", becomes a property row when "a" follows.
        // An empty name leaves parent at -1 and adds no row.
        if (parent >= 0 && rows[parent].property < 0)
            rows[parent].property = static_cast<int>(p);
    }
    return rows;
}

CStringU gPropertiesProblem(const TObjectVector& objects)
{
    // Only the first object with a problem is named, even when several have one.
    for (const auto& object : objects)
        if (object && !object->GetPropertiesProblem().empty())
            return qor::core::gSlashName(object) + ": " + gFromStandardUtf8(object->GetPropertiesProblem());
    return CStringU();
}

CStringU gPropertyRootCaption(std::size_t objectCount, const CStringU& oneObjectName, std::size_t propertyCount)
{
    const CStringU pattern = qlang::gTranslateU("__$$Translatable$$_Object%s: %s; properties: %d");
    const CStringU what = objectCount == 1 ? oneObjectName : gFormat(CStringU("%d"), objectCount);
    // The first %s adds "s" for many objects; the second is the name or the count: one object
    // "lib/inv" with 2 properties gives "Object: lib/inv; properties: 2" untranslated.
    return gFormat(pattern, objectCount == 1 ? "" : "s", what, propertyCount);
}

CStringU gPropertyTypesText(const std::set<int>& types)
{
    CStringU text;
    for (int code : types) {
        if (!text.IsEmpty())
            text += ", ";
        text += gPropertyTypeNameOrNumber(code);
    }
    return text;
}

CStringU gPropertyDescription(const CStringU& fullName, const CStringU& typesText, const CStringU& value)
{
    CStringU text = qlang::gTranslateU("__$$Translatable$$_Full Name: ");
    text += fullName;
    text += qlang::gTranslateU("__$$Translatable$$_\nTypes: ");
    text += typesText;
    text += qlang::gTranslateU("__$$Translatable$$_\nValue: ");
    text += value;
    return text;
}

bool gIsEditableProperty(const TCommonProperty& property)
{
    if (property.types.size() != 1)
        return false;
    const int code = *property.types.begin();
    // The code must be in the type table and pass the core's support check.
    return gGetPropertyTypeName(code).has_value() &&
           qor::core::gIsSupported(static_cast<qor::core::TPropertyType>(code));
}

} // namespace qor::gui
