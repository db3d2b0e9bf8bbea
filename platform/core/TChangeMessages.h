#pragma once
// The model's change messages. All are broadcast synchronously by TCore
// while an operation runs, through TMessageBroadcaster<message type>.
//
// Order rules every operation keeps:
//  - a file is written to disk before its post-modify message goes out;
//  - one TPostCreateMessage<TDmObject> per new top-level object (library,
//    cell or view), with its children already attached;
//  - a renamed library, cell or view is a TPreDestroyMessage of the old
//    object (still readable under its old name), then a TPostCreateMessage
//    of the new one;
//  - a library that enters the design: TPostCreateMessage<TDmObject> first,
//    then TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>; one that leaves it:
//    TPreDestroyMessage<TDmObject>, TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>, the file
//    written, TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>;
//  - objects and category members stay readable during every pre-destroy
//    and pre-modify message.
//
// Modify kinds (the enums below name them) and what each message carries:
//  TLibDefs 0  library added            GetObject: file changed; GetLibrary: the library
//  TLibDefs 1  included file added      GetObject; GetLibDefs: the included file
//  TLibDefs 2  library removed (pre+post) GetObject; GetLibrary: the library
//  TLibDefs 3  included file removed (pre+post) GetObject; GetLibDefs: the included file
//  TLibDefs 4  whole member list changed (order)  GetObject
//  TDmObject 0 attributes changed (reservation, disk lock)  GetObject
//  TDmObject 1 contents changed (instances, files)           GetObject
//  TProperty 0 a property was set, added, renamed or deleted  GetOwner,
//              GetPropertyName (new name), GetOldName (rename), GetProperty (null when deleted)
//  TCategory 0 member added   GetObject: category; GetMember
//  TCategory 1 member removed GetObject: category; GetMember
//  TCategory 2 renamed: pre with the category under its old name, post under
//              the new one (the same object); GetOldName, GetNewName
//  TPreLoadObjectMessage / TPostLoadObjectMessage: around loading each library
//              and each cell; GetName: its "/"-formatted name ("lib", "lib/cell").

#include "foundation/CStringU.h"

#include <memory>

namespace qor::core {

class TBaseObject;
class TDmObject;
class TContainerDmObject;
class TLibDefs;
class TCategory;
class TLibraryCategories;
class TProperty;

/// @brief An object entered the design (children attached).
template <class T>
class TPostCreateMessage {
public:
    explicit TPostCreateMessage(std::shared_ptr<T> object) : m_object(std::move(object)) {}
    const std::shared_ptr<T>& GetObject() const { return m_object; }

private:
    std::shared_ptr<T> m_object;
};

/// @brief An object is about to leave the design (still fully readable).
template <class T>
class TPreDestroyMessage {
public:
    explicit TPreDestroyMessage(std::shared_ptr<T> object) : m_object(std::move(object)) {}
    const std::shared_ptr<T>& GetObject() const { return m_object; }

private:
    std::shared_ptr<T> m_object;
};

/// @brief What a modify message of T carries (see the table above).
template <class T>
class TModifyPayload {
public:
    explicit TModifyPayload(std::shared_ptr<T> object) : m_object(std::move(object)) {}
    const std::shared_ptr<T>& GetObject() const { return m_object; }

private:
    std::shared_ptr<T> m_object;
};

template <>
class TModifyPayload<TLibDefs> {
public:
    TModifyPayload(std::shared_ptr<TLibDefs> object, std::shared_ptr<TContainerDmObject> library,
                   std::shared_ptr<TLibDefs> libDefs)
        : m_object(std::move(object)), m_library(std::move(library)), m_libDefs(std::move(libDefs))
    {}
    /// @brief The file whose lines changed.
    const std::shared_ptr<TLibDefs>& GetObject() const { return m_object; }
    /// @brief Kinds 0 and 2: the library added or removed; else null.
    const std::shared_ptr<TContainerDmObject>& GetLibrary() const { return m_library; }
    /// @brief Kinds 1 and 3: the included file added or removed; else null.
    const std::shared_ptr<TLibDefs>& GetLibDefs() const { return m_libDefs; }

private:
    std::shared_ptr<TLibDefs> m_object;
    std::shared_ptr<TContainerDmObject> m_library;
    std::shared_ptr<TLibDefs> m_libDefs;
};

template <>
class TModifyPayload<TCategory> {
public:
    TModifyPayload(std::shared_ptr<TCategory> category, std::shared_ptr<TBaseObject> member, CStringU oldName = {},
                   CStringU newName = {})
        : m_object(std::move(category)), m_member(std::move(member)), m_oldName(std::move(oldName)),
          m_newName(std::move(newName))
    {}
    const std::shared_ptr<TCategory>& GetObject() const { return m_object; }
    /// @brief Kinds 0 and 1: the member added or removed (a cell or category).
    const std::shared_ptr<TBaseObject>& GetMember() const { return m_member; }
    /// @brief Kind 2: the names before and after the rename.
    const CStringU& GetOldName() const { return m_oldName; }
    const CStringU& GetNewName() const { return m_newName; }

private:
    std::shared_ptr<TCategory> m_object;
    std::shared_ptr<TBaseObject> m_member;
    CStringU m_oldName;
    CStringU m_newName;
};

template <>
class TModifyPayload<TProperty> {
public:
    TModifyPayload(std::shared_ptr<TBaseObject> owner, CStringU name, std::shared_ptr<TProperty> property,
                   CStringU oldName = {})
        : m_owner(std::move(owner)), m_name(std::move(name)), m_property(std::move(property)),
          m_oldName(std::move(oldName))
    {}
    /// @brief The object whose properties changed.
    const std::shared_ptr<TBaseObject>& GetOwner() const { return m_owner; }
    /// @brief The property's (new) name.
    const CStringU& GetPropertyName() const { return m_name; }
    /// @brief The property now; null when it was deleted.
    const std::shared_ptr<TProperty>& GetProperty() const { return m_property; }
    /// @brief The name before a rename; else empty.
    const CStringU& GetOldName() const { return m_oldName; }

private:
    std::shared_ptr<TBaseObject> m_owner;
    CStringU m_name;
    std::shared_ptr<TProperty> m_property;
    CStringU m_oldName;
};

/// @brief How library definitions change: the Kind of their modify messages.
enum TLibDefsChange : int {
    eLibDefsLibraryAdded = 0,
    eLibDefsIncludeAdded = 1,
    eLibDefsLibraryRemoved = 2,
    eLibDefsIncludeRemoved = 3,
    eLibDefsListChanged = 4, ///< the whole member list (its order)
};

/// @brief How a library, cell or view changes.
enum TDmObjectChange : int {
    eObjectAttributesChanged = 0, ///< reservation, disk lock
    eObjectContentsChanged = 1,   ///< instances, files
};

/// @brief How an object's properties change (set, added, renamed or deleted).
enum TPropertyChange : int {
    ePropertiesChanged = 0,
};

/// @brief How a category changes.
enum TCategoryChange : int {
    eCategoryMemberAdded = 0,
    eCategoryMemberRemoved = 1,
    eCategoryRenamed = 2,
};

/// @brief An object of T is about to change in the way Kind says.
template <class T, int Kind>
class TPreModifyMessage : public TModifyPayload<T> {
public:
    static constexpr int kKind = Kind;
    using TModifyPayload<T>::TModifyPayload;
};

/// @brief An object of T changed in the way Kind says (files already written).
template <class T, int Kind>
class TPostModifyMessage : public TModifyPayload<T> {
public:
    static constexpr int kKind = Kind;
    using TModifyPayload<T>::TModifyPayload;
};

/// @brief Loading of a library or cell begins; GetName: "lib" or "lib/cell".
class TPreLoadObjectMessage {
public:
    explicit TPreLoadObjectMessage(CStringU name) : m_name(std::move(name)) {}
    const CStringU& GetName() const { return m_name; }

private:
    CStringU m_name;
};

/// @brief Loading of a library or cell ended.
class TPostLoadObjectMessage {
public:
    explicit TPostLoadObjectMessage(CStringU name) : m_name(std::move(name)) {}
    const CStringU& GetName() const { return m_name; }

private:
    CStringU m_name;
};

} // namespace qor::core
