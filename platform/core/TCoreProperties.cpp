// Changing properties of libraries, cells and views.

#include "platform/core/FolderLock.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/files/PropertiesFile.h"

#include <algorithm>
#include <functional>

namespace qor::core {

namespace {

// The folder whose properties file holds the object's properties.
std::string PropertiesFolder(const std::shared_ptr<TBaseObject>& object)
{
    // Only containers have properties; their properties file lives in the container's own folder.
    // A null object is named "(none)" in the message.
    if (!object || object->GetType() != eContainerObject)
        throw TModelError((object ? gSlashName(*object) : CStringU("(none)")) + " has no properties");
    return detail::Native(object->GetPath());
}

void CheckName(const CStringU& name)
{
    // Empty names, and names holding a space, tab, CR or LF, are refused. For example, "my prop"
    // fails.
    const std::string_view text = name.GetContent();
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos)
        throw TModelError(CStringU("invalid property name ") + Quote(name));
}

// Applies one change to the properties of several objects as one change of
// their files. Every file is read again under the locks of all their
// folders, so a property that another program wrote meanwhile is kept and
// the change is checked against it; the new files are then placed together
// by one journaled transaction, so a refusal, a failure or a program killed
// half-way leaves every object with its old properties or every one with
// its new ones.
void UpdateProperties(const std::vector<std::shared_ptr<TBaseObject>>& objects,
                      const std::function<void(const std::shared_ptr<TBaseObject>&, TProperties&)>& change)
{
    // paths[i] and folders[i] belong to objects[i]. The journal folder is appended last, so the
    // lock below covers every properties folder and the journal.
    std::vector<std::string> paths, folders;
    for (const auto& object : objects) {
        paths.push_back(files::WritePath(files::properties::PathIn(PropertiesFolder(object))));
        folders.push_back(detail::LockFolderOf(paths.back()));
    }
    const std::string journalFolder = actions::TDiskTransaction::JournalFolder();
    folders.push_back(journalFolder);
    // Once written, the new properties are what each object holds: read
    // again, a large file would cost a second read for nothing. After a
    // failure everything is read again.
    struct TForget {
        const std::vector<std::shared_ptr<TBaseObject>>& objects;
        std::vector<TProperties> written;
        bool committed = false;
        ~TForget()
        {
            for (std::size_t i = 0; i < objects.size(); ++i) {
                objects[i]->InvalidateCache();
                if (committed)
                    objects[i]->KeepProperties(std::move(written[i]));
            }
        }
    } forget{objects, {}};
    // All locks at once, in their fixed order, so the commit below waits for nothing.
    detail::TFolderLock lock(folders);
    // An empty journal folder skips recovery. Otherwise an earlier interrupted transaction is
    // recovered under the lock before any file is read.
    if (!journalFolder.empty())
        actions::TDiskTransaction::RecoverBeforeChange(journalFolder);
    actions::TDiskTransaction disk;
    std::size_t i = 0;
    try {
        for (; i < objects.size(); ++i) {
            // Each file is read under the lock, so the change sees the latest writes of other
            // programs. A TModelError from the change callback is not caught here and leaves the
            // function before Commit.
            const std::string current = files::ReadForChange(files::properties::kKind, paths[i]);
            TProperties properties = files::properties::Parse(current);
            change(objects[i], properties);
            // Format gets both the changed properties and the text they were parsed from; Bounded
            // applies the limits of the properties kind.
            disk.StageFile(paths[i], files::Bounded(files::properties::kKind, paths[i],
                                                    files::properties::Format(properties, current)));
            forget.written.push_back(std::move(properties));
        }
        disk.Commit();
        forget.committed = true;
    } catch (const std::filesystem::filesystem_error& e) {
        // While i is below the number of paths, the failure came from reading or staging and a
        // permission error is reported as a read-only file. At Commit, i equals the count and the
        // plain error text is used. For example, with three objects whose second file is
        // unwritable, i is 1.
        const std::string reason = e.code() == std::errc::permission_denied && i < paths.size()
                                       ? std::string("the file is read-only")
                                       : detail::ErrorText(e.code().value());
        throw TModelError(CStringU("cannot change the properties; nothing was changed: ") +
                          detail::FromNative(e.path1().string() + ": " + reason));
    }
}

// Linear search by name; the first match wins.
TProperties::iterator FindIn(TProperties& properties, const CStringU& name)
{
    return std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p->GetName() == name; });
}

} // namespace

void TCore::SetProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, TPropertyType type,
                        const CStringU& value, bool overwrite)
{
    SetProperty(TObjects{object}, name, type, value, overwrite);
}

// Before any lock is taken, every object must have properties, the name and the value must be
// valid for the type, and every folder must be writable. Inside the update, an existing property
// without overwrite refuses the change for all objects. Otherwise it is replaced in its place or
// appended.
void TCore::SetProperty(const TObjects& objects, const CStringU& name, TPropertyType type, const CStringU& value,
                        bool overwrite)
{
    m_impl->RequireOpen();
    for (const auto& object : objects)
        PropertiesFolder(object);
    CheckName(name);
    CStringU reason;
    if (!gIsValidPropertyValue(type, value, &reason))
        throw TModelError(reason);
    for (const auto& object : objects)
        TImpl::RequireWritable(PropertiesFolder(object), CStringU("folder"));
    UpdateProperties(objects, [&](const std::shared_ptr<TBaseObject>& object, TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it != properties.end() && !overwrite)
            throw TModelError(CStringU("property ") + Quote(name) + " already exists on " + gSlashName(*object));
        auto property = std::make_shared<TProperty>(name, type, value);
        if (it != properties.end())
            *it = property;
        else
            properties.push_back(property);
    });
    // After UpdateProperties the objects hold their written properties, so FindProperty returns
    // the new value.
    for (const auto& object : objects)
        Broadcast(TPostModifyMessage<TProperty, ePropertiesChanged>(object, name, object->FindProperty(name)));
}

void TCore::SetPropertyValue(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& value)
{
    SetPropertyValue(TObjects{object}, name, value);
}

// The type is taken from each object's existing property, and the value is checked against it. The
// same name may therefore pass on one object and refuse the whole change on another.
void TCore::SetPropertyValue(const TObjects& objects, const CStringU& name, const CStringU& value)
{
    m_impl->RequireOpen();
    for (const auto& object : objects)
        TImpl::RequireWritable(PropertiesFolder(object), CStringU("folder"));
    UpdateProperties(objects, [&](const std::shared_ptr<TBaseObject>& object, TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it == properties.end())
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + gSlashName(*object));
        CStringU reason;
        if (!gIsValidPropertyValue((*it)->GetType(), value, &reason))
            throw TModelError(reason);
        *it = std::make_shared<TProperty>(name, (*it)->GetType(), value);
    });
    for (const auto& object : objects)
        Broadcast(TPostModifyMessage<TProperty, ePropertiesChanged>(object, name, object->FindProperty(name)));
}

void TCore::DeleteProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name)
{
    DeleteProperties(TObjects{object}, {name});
}

void TCore::DeleteProperties(const TObjects& objects, const std::vector<CStringU>& given)
{
    m_impl->RequireOpen();
    std::vector<CStringU> names; // a name given twice is deleted once
    for (const CStringU& name : given)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    for (const auto& object : objects)
        TImpl::RequireWritable(PropertiesFolder(object), CStringU("folder"));
    UpdateProperties(objects, [&](const std::shared_ptr<TBaseObject>& object, TProperties& properties) {
        // A name missing on any object refuses the change for every object.
        for (const CStringU& name : names) {
            auto it = FindIn(properties, name);
            if (it == properties.end())
                throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + gSlashName(*object));
            properties.erase(it);
        }
    });
    for (const auto& object : objects)
        for (const CStringU& name : names)
            Broadcast(TPostModifyMessage<TProperty, ePropertiesChanged>(object, name, nullptr));
}

void TCore::RenameProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& newName,
                           bool overwrite)
{
    RenameProperty(TObjects{object}, name, newName, overwrite);
}

// Renaming a property to its own name touches no disk and only checks that each object's held
// properties contain it. Otherwise the type and value are kept and the property keeps its
// position.
void TCore::RenameProperty(const TObjects& objects, const CStringU& name, const CStringU& newName, bool overwrite)
{
    m_impl->RequireOpen();
    for (const auto& object : objects)
        PropertiesFolder(object);
    CheckName(newName);
    if (newName == name) {
        for (const auto& object : objects)
            if (!object->FindProperty(name))
                throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + gSlashName(*object));
        return;
    }
    for (const auto& object : objects)
        TImpl::RequireWritable(PropertiesFolder(object), CStringU("folder"));
    UpdateProperties(objects, [&](const std::shared_ptr<TBaseObject>& object, TProperties& properties) {
        auto it = FindIn(properties, name);
        if (it == properties.end())
            throw TModelError(CStringU("property ") + Quote(name) + " does not exist on " + gSlashName(*object));
        auto clash = FindIn(properties, newName);
        if (clash != properties.end() && !overwrite)
            throw TModelError(CStringU("property ") + Quote(newName) + " already exists on " + gSlashName(*object));
        *it = std::make_shared<TProperty>(newName, (*it)->GetType(), (*it)->GetValue());
        // With overwrite, the clashing entry is erased after the rename. For example, [a, b]
        // renamed a to b becomes [b], carrying a's value.
        if (clash != properties.end())
            properties.erase(clash);
    });
    // The broadcast carries both the new name and the old name.
    for (const auto& object : objects)
        Broadcast(
            TPostModifyMessage<TProperty, ePropertiesChanged>(object, newName, object->FindProperty(newName), name));
}

} // namespace qor::core
