/*
 * Models a library's categories: each TCategory reads its member lines from its category file on
 * first use, and TLibraryCategories holds all of a library's categories together with the order
 * file that ranks the top level. LoadedCategories prepares them once per library. It sorts them by
 * name, reads the order file, re-reads every category file, records read problems and marks each
 * member line that closes a cycle as ignored. Member, parent and top-level lookups then skip those
 * marked lines, relying on m_cycleMembers having one flag per member line.
 */
#include "platform/core/TCategory.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/TopCategoriesFile.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qor::core {

namespace {

// Byte order of names, the order categories are kept and listed in.
bool NameLess(const TCategoryPtr& a, const TCategoryPtr& b)
{
    return a->GetName().GetContent() < b->GetName().GetContent();
}

bool IsCellOf(const TBaseObject& object)
{
    return object.GetType() == eContainerObject &&
           static_cast<const TContainerDmObject&>(object).GetKind() == TContainerKind::Cell;
}

} // namespace

// ---- TCategory ------------------------------------------------------------------

TCategory::TCategory(const std::shared_ptr<TContainerDmObject>& library, CStringU categoryName)
    : TDmFile(library, categoryName + files::category::kSuffix), m_categoryName(std::move(categoryName))
{}

// Loads once. A missing file yields no members and no problem, while other read failures yield no
// members but keep the read problem. m_cycleMembers is reset to one false flag per member, so a
// reload clears cycle marks, which is why LoadedCategories reloads before marking.
const std::vector<TCategoryMemberName>& TCategory::GetMemberNames() const
{
    if (!m_loaded) {
        m_loaded = true;
        std::string text;
        bool missing = false;
        m_members.clear();
        m_readProblem.clear();
        if (files::ReadText(files::category::kKind, detail::Native(GetPath()), text, m_readProblem, &missing))
            m_members = files::category::Parse(text);
        else if (missing)
            m_readProblem.clear();
        m_cycleMembers.assign(m_members.size(), false);
    }
    return m_members;
}

// Names resolve inside the parent library: category lines among its categories, other lines among
// its containers; ignored cycle lines and names with no match are left out.
std::vector<std::shared_ptr<TBaseObject>> TCategory::GetMembers() const
{
    std::vector<std::shared_ptr<TBaseObject>> members;
    auto library = GetParent();
    if (!library)
        return members;
    auto categories = detail::LoadedCategories(*library);
    const auto& names = GetMemberNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < m_cycleMembers.size() && m_cycleMembers[i])
            continue;
        if (names[i].isCategory) {
            if (auto category = categories ? categories->FindCategory(names[i].name) : nullptr)
                members.push_back(category);
        } else if (auto cell = library->FindContainer(names[i].name)) {
            members.push_back(cell);
        }
    }
    return members;
}

bool gIsCategory(const TBaseObject& object)
{
    return object.GetType() == eDmFileObject && static_cast<const TDmFile&>(object).GetFileType() == eCategoryFile;
}

bool gIsCategory(const std::shared_ptr<TBaseObject>& object) { return object && gIsCategory(*object); }

// ---- TLibraryCategories -----------------------------------------------------------

TLibraryCategories::TLibraryCategories(const std::shared_ptr<TContainerDmObject>& library)
    : TDmFile(library, CStringU(files::top_categories::kName))
{}

TCategoryPtr TLibraryCategories::FindCategory(const CStringU& name) const
{
    for (const auto& category : m_categories)
        if (category->GetName() == name)
            return category;
    return nullptr;
}

// Only categories and cells of this library, matched by name, have parents. A line matches only
// when its kind agrees with the member's, so a cell and a category of one name stay apart, and
// each parent is listed once.
std::vector<TCategoryPtr> TLibraryCategories::GetParentCategories(const std::shared_ptr<TBaseObject>& member) const
{
    std::vector<TCategoryPtr> parents;
    if (!member)
        return parents;
    const bool isCategory = gIsCategory(*member);
    if (!isCategory && !IsCellOf(*member))
        return parents;
    const auto& object = static_cast<const TDmObject&>(*member);
    if (!(object.GetLibraryName() == GetLibraryName()))
        return parents;
    const CStringU name = member->GetName();
    for (const auto& category : m_categories) {
        const auto& names = category->GetMemberNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].isCategory == isCategory && names[i].name == name && !category->m_cycleMembers[i]) {
                parents.push_back(category);
                break;
            }
        }
    }
    return parents;
}

std::vector<TCategoryPtr> TLibraryCategories::GetCategories(bool allLevels) const
{
    // Top level: held by no other category (through a line that is not
    // ignored); listed in the order file's order, then the rest by name.
    std::set<std::string> held;
    // Only lines that name an existing category and are not ignored count as holding it.
    for (const auto& category : m_categories) {
        const auto& names = category->GetMemberNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].isCategory && !category->m_cycleMembers[i] && FindCategory(names[i].name))
                held.insert(std::string(names[i].name.GetContent()));
    }
    std::vector<TCategoryPtr> top;
    std::set<const TCategory*> placed;
    // Order-file names come first, skipping unknown, held and repeated ones; the rest follow in
    // name order, as m_categories is sorted.
    for (const auto& name : m_order) {
        auto category = FindCategory(name);
        if (category && !held.count(std::string(name.GetContent())) && placed.insert(category.get()).second)
            top.push_back(category);
    }
    for (const auto& category : m_categories)
        if (!held.count(std::string(category->GetName().GetContent())) && placed.insert(category.get()).second)
            top.push_back(category);
    if (!allLevels)
        return top;

    // Depth-first preorder from each top-level category; seen keeps each category once and stops
    // the walk at repeats, and walking m_categories afterwards adds any category no top-level walk
    // reached.
    std::vector<TCategoryPtr> all;
    std::set<const TCategory*> seen;
    std::function<void(const TCategoryPtr&)> walk = [&](const TCategoryPtr& category) {
        if (!seen.insert(category.get()).second)
            return;
        all.push_back(category);
        for (const auto& member : category->GetMembers())
            if (gIsCategory(member))
                walk(std::static_pointer_cast<TCategory>(member));
    };
    for (const auto& category : top)
        walk(category);
    for (const auto& category : m_categories)
        walk(category);
    return all;
}

// ---- TCategories ----------------------------------------------------------------------

std::vector<TCategoryPtr> TCategories::GetParentCategories(const std::shared_ptr<TBaseObject>& member) const
{
    if (!member || member->GetType() == eLibDefsObject)
        return {};
    // Library definitions files are excluded above since they are not TDmObject.
    auto library = static_cast<const TDmObject&>(*member).GetLibrary();
    if (!library)
        return {};
    auto categories = detail::LoadedCategories(*library);
    return categories ? categories->GetParentCategories(member) : std::vector<TCategoryPtr>();
}

std::shared_ptr<TLibraryCategories>
TCategories::FindLibraryCategories(const std::shared_ptr<TBaseObject>& library) const
{
    if (!library || library->GetType() != eContainerObject)
        return nullptr;
    const auto& container = static_cast<const TContainerDmObject&>(*library);
    if (container.GetKind() != TContainerKind::Library)
        return nullptr;
    return detail::LoadedCategories(container);
}

// ---- loading -----------------------------------------------------------------------------

std::shared_ptr<TLibraryCategories> detail::LoadedCategories(const TContainerDmObject& library)
{
    // Null for any container that is not a library or has no library data.
    if (library.GetKind() != TContainerKind::Library || !library.m_library)
        return nullptr;
    auto categories = library.m_library->categories;
    if (!categories || categories->m_orderLoaded)
        return categories;
    // Set before the work, so later calls return the cached categories even when the order file
    // could not be read.
    categories->m_orderLoaded = true;
    std::sort(categories->m_categories.begin(), categories->m_categories.end(), NameLess);
    std::string text, error;
    categories->m_order.clear();
    // A failed read of the order file is not reported; the order stays empty and the top level is
    // listed by name alone.
    if (files::ReadText(files::top_categories::kKind, Native(categories->GetPath()), text, error))
        categories->m_order = files::top_categories::Parse(text);

    // Break cycles: a depth-first walk in name order ignores each member line
    // that leads back to a category still on the walk's path.
    for (const auto& category : categories->m_categories) {
        // Forces each category file to be read again, with fresh member flags.
        category->m_loaded = false;
        category->GetMemberNames();
    }
    enum { kNew, kActive, kDone };
    std::vector<int> state(categories->m_categories.size(), kNew);
    auto indexOf = [&](const CStringU& name) -> int {
        for (std::size_t i = 0; i < categories->m_categories.size(); ++i)
            if (categories->m_categories[i]->GetName() == name)
                return static_cast<int>(i);
        return -1;
    };
    categories->m_cycleProblems.clear();
    // Read problems are listed before cycle problems.
    for (const auto& category : categories->m_categories)
        if (!category->m_readProblem.empty())
            categories->m_cycleProblems.emplace_back(
                category->GetPath(), CStringU("category file ") +
                                         gQuoteForMessage(category->GetPath(), cMessageQuoteLimit, "'") + " " +
                                         FromNative(category->m_readProblem) + "; it is not read");
    std::function<void(int)> visit = [&](int index) {
        state[index] = kActive;
        const auto& category = categories->m_categories[index];
        for (std::size_t i = 0; i < category->m_members.size(); ++i) {
            if (!category->m_members[i].isCategory)
                continue;
            const int child = indexOf(category->m_members[i].name);
            if (child < 0)
                continue;
            // Example: A holds B and B holds A. Name order visits A first and marks it active; its
            // line to B visits B, whose line to A finds A active, so B's line is ignored and
            // reported. A line to a finished category is no cycle and is kept.
            if (state[child] == kActive) {
                category->m_cycleMembers[i] = true;
                categories->m_cycleProblems.emplace_back(
                    category->GetPath(), CStringU("category ") + category->GetName() + " holds category " +
                                             category->m_members[i].name +
                                             ", which already holds it (a cycle); this member line is ignored");
            } else if (state[child] == kNew)
                visit(child);
        }
        state[index] = kDone;
    };
    for (std::size_t i = 0; i < categories->m_categories.size(); ++i)
        if (state[i] == kNew)
            visit(static_cast<int>(i));
    return categories;
}

} // namespace qor::core
