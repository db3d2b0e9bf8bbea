// Changing properties of libraries, cells and views.

#include "platform/core/TCoreImpl.h"

#include <algorithm>

namespace qor::core {

namespace {

// The folder whose properties file holds the object's properties.
std::string PropertiesFolder(const std::shared_ptr<TBaseObject>& object)
{
    if (!object || object->GetType() != eContainerObject)
        throw TModelError((object ? SlashName(*object) : CStringU("(none)")) + " has no properties");
    return detail::Native(object->GetPath());
}

void CheckName(const CStringU& name)
{
    const std::string_view text = name.GetContent();
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos)
        throw TModelError(CStringU("invalid property name ") + Quote(name));
}

void WriteProperties(const std::shared_ptr<TBaseObject>& object, const std::string& folder,
                     const TProperties& properties)
{
    const std::string path = detail::Join(folder, detail::kPropertiesFile);
    std::string old, error;
    detail::ReadFile(path, old);
    if (!detail::WriteFileAtomic(path, detail::FormatProperties(properties, old), error))
        throw TModelError(detail::FromNative(error));
    object->InvalidateCache();
}

TProperties::iterator FindIn(TProperties& properties, const CStringU& name)
{
    return std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p->GetName() == name; });
}

} // namespace

void TCore::SetProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, TPropertyType type,
                        const CStringU& value, bool overwrite)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    CheckName(name);
    CStringU reason;
    if (!gIsValidPropertyValue(type, value, &reason))
        throw TModelError(reason);
    TProperties properties = object->GetProperties();
    auto it = FindIn(properties, name);
    if (it != properties.end() && !overwrite)
        throw TModelError(CStringU("property ") + Quote(name) + " already exists on " + SlashName(*object));
    TImpl::RequireWritable(folder, CStringU("folder"));
    auto property = std::make_shared<TProperty>(name, type, value);
    if (it != properties.end())
        *it = property;
    else
        properties.push_back(property);
    WriteProperties(object, folder, properties);
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, object->FindProperty(name)));
}

void TCore::SetPropertyValue(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& value)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    TProperties properties = object->GetProperties();
    auto it = FindIn(properties, name);
    if (it == properties.end())
        throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
    CStringU reason;
    if (!gIsValidPropertyValue((*it)->GetType(), value, &reason))
        throw TModelError(reason);
    TImpl::RequireWritable(folder, CStringU("folder"));
    *it = std::make_shared<TProperty>(name, (*it)->GetType(), value);
    WriteProperties(object, folder, properties);
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, object->FindProperty(name)));
}

void TCore::DeleteProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    TProperties properties = object->GetProperties();
    auto it = FindIn(properties, name);
    if (it == properties.end())
        throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
    TImpl::RequireWritable(folder, CStringU("folder"));
    properties.erase(it);
    WriteProperties(object, folder, properties);
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, nullptr));
}

void TCore::RenameProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& newName,
                           bool overwrite)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    CheckName(newName);
    TProperties properties = object->GetProperties();
    auto it = FindIn(properties, name);
    if (it == properties.end())
        throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
    if (newName == name)
        return;
    auto clash = FindIn(properties, newName);
    if (clash != properties.end() && !overwrite)
        throw TModelError(CStringU("property ") + Quote(newName) + " already exists on " + SlashName(*object));
    TImpl::RequireWritable(folder, CStringU("folder"));
    *it = std::make_shared<TProperty>(newName, (*it)->GetType(), (*it)->GetValue());
    if (clash != properties.end())
        properties.erase(clash);
    WriteProperties(object, folder, properties);
    Broadcast(TPostModifyMessage<TProperty, 0>(object, newName, object->FindProperty(newName), name));
}

} // namespace qor::core
