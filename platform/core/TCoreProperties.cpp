// Changing properties of libraries, cells and views.

#include "platform/core/TCoreImpl.h"

#include <algorithm>
#include <functional>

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

// Applies one change to the properties as the file holds them now: the
// file is read again under its folder's lock, so a property that another
// program wrote meanwhile is kept, and the change is checked against it.
void UpdateProperties(const std::shared_ptr<TBaseObject>& object, const std::string& folder,
                      const std::function<void(TProperties&)>& change)
{
    const std::string path = detail::Join(folder, detail::kPropertiesFile);
    std::string error;
    const bool written = detail::UpdateSharedFile(
        path,
        [&](const std::string& current, bool) -> std::optional<std::string> {
            TProperties properties = detail::ParseProperties(current, nullptr);
            change(properties);
            return detail::FormatProperties(properties, current);
        },
        error);
    object->InvalidateCache();
    if (!written)
        throw TModelError(detail::FromNative(error));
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
    TImpl::RequireWritable(folder, CStringU("folder"));
    UpdateProperties(object, folder, [&](TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it != properties.end() && !overwrite)
            throw TModelError(CStringU("property ") + Quote(name) + " already exists on " + SlashName(*object));
        auto property = std::make_shared<TProperty>(name, type, value);
        if (it != properties.end())
            *it = property;
        else
            properties.push_back(property);
    });
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, object->FindProperty(name)));
}

void TCore::SetPropertyValue(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& value)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    TImpl::RequireWritable(folder, CStringU("folder"));
    UpdateProperties(object, folder, [&](TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it == properties.end())
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
        CStringU reason;
        if (!gIsValidPropertyValue((*it)->GetType(), value, &reason))
            throw TModelError(reason);
        *it = std::make_shared<TProperty>(name, (*it)->GetType(), value);
    });
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, object->FindProperty(name)));
}

void TCore::DeleteProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    TImpl::RequireWritable(folder, CStringU("folder"));
    UpdateProperties(object, folder, [&](TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it == properties.end())
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
        properties.erase(it);
    });
    Broadcast(TPostModifyMessage<TProperty, 0>(object, name, nullptr));
}

void TCore::RenameProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& newName,
                           bool overwrite)
{
    m_impl->RequireOpen();
    const std::string folder = PropertiesFolder(object);
    CheckName(newName);
    if (newName == name) {
        if (!object->FindProperty(name))
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
        return;
    }
    TImpl::RequireWritable(folder, CStringU("folder"));
    UpdateProperties(object, folder, [&](TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it == properties.end())
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + SlashName(*object));
        auto clash = FindIn(properties, newName);
        if (clash != properties.end() && !overwrite)
            throw TModelError(CStringU("property ") + Quote(newName) + " already exists on " + SlashName(*object));
        *it = std::make_shared<TProperty>(newName, (*it)->GetType(), (*it)->GetValue());
        if (clash != properties.end())
            properties.erase(clash);
    });
    Broadcast(TPostModifyMessage<TProperty, 0>(object, newName, object->FindProperty(newName), name));
}

} // namespace qor::core
