/*
 * Implements the design-object tree: libraries, cells and views are containers whose children live
 * in a set ordered by names from the library down. The comparator compares siblings directly by
 * kind and name. For anything else it builds each object's chain of ancestors through the weak
 * parent links, keeping those parents alive until the comparison ends. Name and path queries
 * recurse up through GetParent until they reach a container of the wanted kind or the root. A view
 * lists its files from disk on the first GetObjects call, while LoadFilesBelow lists many views at
 * once on worker threads.
 */
#include "platform/core/TDmObject.h"

#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/files/MasterTagFile.h"
#include "platform/core/files/PropertiesFile.h"

#include <algorithm>

namespace qor::core {

namespace {

bool IsFileObject(const TDmObject& o) { return o.GetType() == eDmFileObject; }

// Orders two siblings: a container (file flag false) sorts before any file, and then names compare
// byte by byte, with the result clamped to -1, 0 or 1. For example, container "z" against file "a"
// gives -1, and files "a" and "b" give -1.
int CompareLocal(bool fileA, std::string_view nameA, bool fileB, std::string_view nameB)
{
    if (fileA != fileB)
        return fileA ? 1 : -1;
    const int c = nameA.compare(nameB);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct TLink {
    const TDmObject* object;
    bool isFile;
    std::string_view name;
};

// The chain from the library down to the object (or key).
void BuildChain(const TDmObject* object, std::vector<TLink>& chain,
                std::vector<std::shared_ptr<TContainerDmObject>>& keep)
{
    // Each parent's shared_ptr goes into keep, so the raw object pointers and string_views stored
    // in the chain stay valid for the whole comparison even if other owners drop the parents
    // meanwhile.
    std::vector<TLink> reversed;
    const TDmObject* current = object;
    while (current) {
        reversed.push_back({current, IsFileObject(*current), current->GetEntryName().GetContent()});
        auto parent = current->GetParent();
        current = parent.get();
        if (parent)
            keep.push_back(std::move(parent));
    }
    // The chain is reversed so that index 0 is the topmost ancestor (normally the library) and
    // CompareChains can compare level by level from the top.
    chain.assign(reversed.rbegin(), reversed.rend());
}

int CompareChains(const std::vector<TLink>& a, const std::vector<TLink>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The same object at a level means the same names, so that level needs no string compare.
        // A key's final link has a null object and never matches here, so it always falls through
        // to the name comparison.
        if (a[i].object && a[i].object == b[i].object)
            continue;
        if (int c = CompareLocal(a[i].isFile, a[i].name, b[i].isFile, b[i].name))
            return c;
    }
    // All shared levels are equal, so one chain is a prefix of the other and the ancestor sorts
    // first. For example, library "L" (length 1) comes before its cell "L/c" (length 2).
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int CompareObjectKey(const TDmObject& a, const TDmChildKey& key)
{
    auto parentA = a.GetParent();
    // Fast path for a direct child of the key's parent: only the last level can differ, so no
    // chains are built.
    if (parentA.get() == key.parent)
        return CompareLocal(IsFileObject(a), a.GetEntryName().GetContent(), key.isFile, key.name);
    std::vector<std::shared_ptr<TContainerDmObject>> keep;
    std::vector<TLink> chainA, chainB;
    BuildChain(&a, chainA, keep);
    if (key.parent)
        BuildChain(key.parent, chainB, keep);
    // The key's own level has no object, so it is compared only by kind and name against a's link
    // at the same depth.
    chainB.push_back({nullptr, key.isFile, key.name});
    return CompareChains(chainA, chainB);
}

int CompareObjects(const TDmObject& a, const TDmObject& b)
{
    if (&a == &b)
        return 0;
    auto parentA = a.GetParent();
    auto parentB = b.GetParent();
    // Siblings, including two parentless objects such as two libraries, differ only at their own
    // level. GetParent returns null for both parentless objects, so they reach this branch and
    // compare by name alone.
    if (parentA == parentB)
        return CompareLocal(IsFileObject(a), a.GetEntryName().GetContent(), IsFileObject(b),
                            b.GetEntryName().GetContent());
    std::vector<std::shared_ptr<TContainerDmObject>> keep;
    std::vector<TLink> chainA, chainB;
    BuildChain(&a, chainA, keep);
    BuildChain(&b, chainB, keep);
    return CompareChains(chainA, chainB);
}

} // namespace

bool TDmObjectComparator::operator()(const std::shared_ptr<TDmObject>& a, const std::shared_ptr<TDmObject>& b) const
{
    // Null pointers sort before non-null ones, and two nulls compare equal.
    if (!a || !b)
        return !a && b;
    return CompareObjects(*a, *b) < 0;
}

bool TDmObject::IsChildOf(const TDmChildKey& key) const
{
    // Same owner: the parent held by the object is the key's own parent.
    static const std::weak_ptr<const TBaseObject> nobody;
    // An unset parentOwner is owner-equivalent to the empty weak_ptr, so known is true only when
    // the key was given an owner.
    const bool known = key.parentOwner.owner_before(nobody) || nobody.owner_before(key.parentOwner);
    // Neither pointer orders before the other exactly when both share one control block. This
    // tests parenthood by ownership without locking either weak_ptr.
    return known && !m_parent.owner_before(key.parentOwner) && !key.parentOwner.owner_before(m_parent);
}

bool TDmObjectComparator::operator()(const std::shared_ptr<TDmObject>& a, const TDmChildKey& b) const
{
    // Set look-ups call this once per visited node. The ownership test avoids locking the parent
    // and building chains for the common case of searching among one container's children.
    if (a && a->IsChildOf(b))
        return CompareLocal(IsFileObject(*a), a->GetEntryName().GetContent(), b.isFile, b.name) < 0;
    return a && CompareObjectKey(*a, b) < 0;
}

bool TDmObjectComparator::operator()(const TDmChildKey& a, const std::shared_ptr<TDmObject>& b) const
{
    // Mirrors the overload above with the arguments swapped: the key is less than b when b's local
    // order is greater than the key's.
    if (b && b->IsChildOf(a))
        return CompareLocal(IsFileObject(*b), b->GetEntryName().GetContent(), a.isFile, a.name) > 0;
    return !b ? false : CompareObjectKey(*b, a) > 0;
}

bool TDmObjectComparator::operator()(const std::shared_ptr<TContainerDmObject>& a,
                                     const std::shared_ptr<TContainerDmObject>& b) const
{
    if (!a || !b)
        return !a && b;
    return CompareObjects(*a, *b) < 0;
}

bool TDmObjectComparator::operator()(const TDmObject& a, const TDmObject& b) const { return CompareObjects(a, b) < 0; }

// ---- TDmObject ----------------------------------------------------------------

TDmObject::TDmObject(const std::shared_ptr<TContainerDmObject>& parent, CStringU name)
    : m_parent(parent), m_name(std::move(name))
{}

std::shared_ptr<TContainerDmObject> TDmObject::GetLibrary() const
{
    // A library answers with itself. Because shared_from_this is const here, const_pointer_cast is
    // needed to return a mutable pointer. The result is null when the walk up ends without meeting
    // a library.
    if (GetType() == eContainerObject &&
        static_cast<const TContainerDmObject*>(this)->GetKind() == TContainerKind::Library)
        return std::static_pointer_cast<TContainerDmObject>(std::const_pointer_cast<TBaseObject>(shared_from_this()));
    auto parent = GetParent();
    return parent ? parent->GetLibrary() : nullptr;
}

CStringU TDmObject::GetLibraryName() const
{
    if (GetType() == eContainerObject &&
        static_cast<const TContainerDmObject*>(this)->GetKind() == TContainerKind::Library)
        return m_name;
    auto parent = GetParent();
    return parent ? parent->GetLibraryName() : CStringU();
}

CStringU TDmObject::GetCellName() const
{
    // A library above ends the search with an empty name, and a view defers to its cell. For
    // example, a file in view "v" of cell "c" walks file → view → cell and returns "c".
    if (GetType() == eContainerObject) {
        switch (static_cast<const TContainerDmObject*>(this)->GetKind()) {
        case TContainerKind::Library:
            return CStringU();
        case TContainerKind::Cell:
            return m_name;
        case TContainerKind::View:
            break;
        }
    }
    auto parent = GetParent();
    return parent ? parent->GetCellName() : CStringU();
}

CStringU TDmObject::GetViewName() const
{
    // Only a view, or an object below one, has a view name. Reaching a cell or a library first
    // yields an empty name.
    if (GetType() == eContainerObject) {
        switch (static_cast<const TContainerDmObject*>(this)->GetKind()) {
        case TContainerKind::Library:
        case TContainerKind::Cell:
            return CStringU();
        case TContainerKind::View:
            return m_name;
        }
    }
    auto parent = GetParent();
    return parent ? parent->GetViewName() : CStringU();
}

TProperties TDmObject::LoadProperties(std::string& problem) const
{
    // The properties file is found from the object's own path. Any read problem is handed back
    // through the out parameter along with whatever properties were read.
    auto read = files::properties::Read(detail::Native(GetPath()));
    problem = std::move(read.problem);
    return std::move(read.properties);
}

// ---- TContainerDmObject --------------------------------------------------------

TContainerDmObject::TContainerDmObject(TContainerKind kind, const std::shared_ptr<TContainerDmObject>& parent,
                                       CStringU name)
    : TDmObject(parent, std::move(name)), m_kind(kind)
{
    // Only libraries carry TLibraryData, which GetPath and IsMissing consult; cells and views
    // leave m_library null.
    if (kind == TContainerKind::Library)
        m_library = std::make_unique<TLibraryData>();
    // Only views read their files lazily; the loader fills libraries and cells.
    m_filesLoaded = kind != TContainerKind::View;
}

TContainerDmObject::~TContainerDmObject() = default;

bool TContainerDmObject::IsMissing() const { return m_library && m_library->missing; }

CStringU TContainerDmObject::GetPath() const
{
    // A library's path comes from its data rather than from a parent. Other containers join their
    // parent's path with their own name, so a library at "/p/lib" gives its cell "c" the path
    // "/p/lib/c".
    if (m_library)
        return m_library->path;
    auto parent = GetParent();
    // With no parent and no library data, the bare name stands as the path.
    if (!parent)
        return m_name;
    return detail::FromNative(detail::Join(detail::Native(parent->GetPath()), detail::Native(m_name)));
}

std::shared_ptr<qvcs::TVcsObject> TContainerDmObject::GetObjectPtr() const
{
    switch (m_kind) {
    case TContainerKind::Library:
        return std::make_shared<qvcs::TVcsLib>(m_name);
    case TContainerKind::Cell:
        return std::make_shared<qvcs::TVcsCell>(GetLibraryName(), m_name);
    case TContainerKind::View:
        break;
    }
    // A view finds its library and cell names by walking up through its parents.
    return std::make_shared<qvcs::TVcsCellView>(GetLibraryName(), GetCellName(), m_name);
}

const TDmObjectSet& TContainerDmObject::GetObjects() const
{
    // Only the first call on an unloaded view lists the disk; later calls return the cached set.
    if (!m_filesLoaded)
        AddFiles(ListFiles(GetPath()));
    return m_objects;
}

std::vector<std::string> TContainerDmObject::ListFiles(const CStringU& path)
{
    std::vector<detail::TDirEntry> entries;
    detail::ListDir(detail::Native(path), entries);
    std::vector<std::string> files;
    for (auto& e : entries)
        if (!e.isDir && e.name[0] != '.')
            files.push_back(std::move(e.name));
    // Files sort after every container and among themselves in this same byte order, so sorted
    // input makes each end() hint in AddFiles correct.
    std::sort(files.begin(), files.end());
    return files;
}

void TContainerDmObject::AddFiles(const std::vector<std::string>& files) const
{
    // Set before inserting, so the set is treated as read even when the folder held no visible
    // files.
    m_filesLoaded = true;
    // Each file receives a shared pointer to this container as its parent, from which it keeps a
    // weak link.
    auto self = std::static_pointer_cast<TContainerDmObject>(std::const_pointer_cast<TBaseObject>(shared_from_this()));
    for (const auto& f : files)
        m_objects.insert(m_objects.end(), std::make_shared<TDmFile>(self, detail::FromNative(f)));
}

void TContainerDmObject::LoadFilesBelow(const std::vector<std::shared_ptr<TContainerDmObject>>& containers)
{
    // Only views read their files on first use; libraries and cells hold
    // theirs from the start.
    std::vector<const TContainerDmObject*> unread;
    // Depth-first walk with an explicit stack of raw pointers, kept valid by the caller's
    // containers and the sets that own every child.
    std::vector<const TContainerDmObject*> pending;
    for (const auto& container : containers)
        if (container)
            pending.push_back(container.get());
    while (!pending.empty()) {
        const TContainerDmObject* container = pending.back();
        pending.pop_back();
        // An unread container's children are not visited. Containers start unread only as views,
        // which hold only files, so nothing below them is missed.
        if (!container->m_filesLoaded) {
            unread.push_back(container);
            continue;
        }
        for (const auto& child : container->m_objects)
            if (child->GetType() == eContainerObject)
                pending.push_back(static_cast<const TContainerDmObject*>(child.get()));
    }
    // Each worker lists a folder and gives it its files: no two touch the
    // same folder, and the model's own thread waits here meanwhile.
    detail::gParallelFor(unread.size(), [&](std::size_t i) { unread[i]->AddFiles(ListFiles(unread[i]->GetPath())); });
}

std::shared_ptr<TContainerDmObject> TContainerDmObject::FindContainer(const CStringU& name) const
{
    // A view holds only files, so it has no child container to find.
    if (m_kind == TContainerKind::View)
        return nullptr;
    // The key asks for a non-file child. Passing weak_from_this lets the comparator take its
    // ownership fast path.
    const auto it = m_objects.find(TDmChildKey{this, false, name.GetContent(), weak_from_this()});
    return it == m_objects.end() ? nullptr : std::static_pointer_cast<TContainerDmObject>(*it);
}

bool TContainerDmObject::ListedAtAnotherName(const CStringU& name, unsigned long long inode) const
{
    const auto child = FindContainer(name);
    // Returns false when the child is absent, when its inode was never recorded (0), or when it
    // was listed at this same inode.
    if (!child || child->m_listedInode == 0 || child->m_listedInode == inode)
        return false;
    for (const auto& object : m_objects)
        if (object->GetType() == eContainerObject) {
            const auto& child = static_cast<const TContainerDmObject&>(*object);
            // Another child container recorded this inode under a different name, so the folder
            // was read there.
            if (child.m_listedInode == inode && child.GetName() != name)
                return true;
        }
    return false;
}

std::shared_ptr<TDmFile> TContainerDmObject::FindFile(const CStringU& fileName) const
{
    // Going through GetObjects makes a view read its files before the search.
    const auto& objects = GetObjects();
    const auto it = objects.find(TDmChildKey{this, true, fileName.GetContent(), weak_from_this()});
    return it == objects.end() ? nullptr : std::static_pointer_cast<TDmFile>(*it);
}

const CStringU& TContainerDmObject::GetViewType() const
{
    // The value is read at most once. Non-views mark it read and keep an empty type.
    if (!m_viewTypeRead) {
        m_viewTypeRead = true;
        if (m_kind == TContainerKind::View)
            m_viewType = files::master_tag::ReadViewType(detail::Native(GetPath()));
    }
    return m_viewType;
}

// ---- TDmFile --------------------------------------------------------------------

TDmFile::TDmFile(const std::shared_ptr<TContainerDmObject>& parent, CStringU fileName)
    : TDmObject(parent, std::move(fileName))
{}

CStringU TDmFile::GetPath() const
{
    auto parent = GetParent();
    if (!parent)
        return m_name;
    return detail::FromNative(detail::Join(detail::Native(parent->GetPath()), detail::Native(m_name)));
}

std::shared_ptr<qvcs::TVcsObject> TDmFile::GetObjectPtr() const
{
    auto parent = GetParent();
    // The file's VCS object nests its parent's object; a detached file gets a null parent.
    return std::make_shared<qvcs::TVcsFile>(parent ? parent->GetObjectPtr() : nullptr, m_name);
}

const char* gKindWord(TContainerKind kind)
{
    switch (kind) {
    case TContainerKind::Library:
        return "library";
    case TContainerKind::Cell:
        return "cell";
    case TContainerKind::View:
        return "view";
    }
    // Reached only for a value outside the three named kinds.
    return "object";
}

} // namespace qor::core
