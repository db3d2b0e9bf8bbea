/*
 * Names model objects for command texts and builds the quoted Tcl lists made of those names. A
 * TObjectNameGenerator holds a copy of a TObjectNameFormatter and dispatches a design object to
 * it. The formatter either names a category itself or hands on to the object's version-control
 * object, whose visit asks the shared version-control formatter for the words. The generator
 * copies the name after each visit, and the builders quote each name and then the whole list once
 * more.
 */
#include "command/ObjectNames.h"

#include "command/CommandTextQuoting.h"
#include "platform/core/TGetTitle.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

namespace qor::gui {

using cmdtext::gJoin;
using cmdtext::Q;

// ---- TCommandTextNameFormatter ----------------------------------------------------

CStringU TCommandTextNameFormatter::Format(const qvcs::TVcsCellView& view) const
{
    // With plain names, library L, cell C and view V give "L C V"; a name that needs quoting still
    // ends up as one of the three elements.
    return Q(view.GetLibName()) + " " + Q(view.GetCellName()) + " " + Q(view.GetViewName());
}

CStringU TCommandTextNameFormatter::Format(const qvcs::TVcsCell& cell) const
{
    return Q(cell.GetLibName()) + " " + Q(cell.GetName());
}

CStringU TCommandTextNameFormatter::Format(const qvcs::TVcsLib& library) const
{
    // A library alone is one element already; Q of the whole name comes later.
    return library.GetName();
}

CStringU TCommandTextNameFormatter::Format(const qvcs::TVcsFile& file) const
{
    const auto& parent = file.GetParent();
    // A file without a parent is named by its plain, unquoted file name.
    if (!parent)
        return file.GetFileName();
    // The parent's names as list elements: a library's name quoted too.
    CStringU parentWords = FormatObject(*parent);
    // A library's name is the one this formatter leaves unquoted, so it is quoted here to stand as
    // one element, as the names of cell and view parents already do.
    if (parent->GetType() == qvcs::eVcsLibrary)
        parentWords = Q(parentWords);
    return parentWords + " " + Q(file.GetFileName());
}

// ---- TObjectNameFormatter ------------------------------------------------------

TObjectNameFormatter::TObjectNameFormatter(bool alwaysVcName, std::shared_ptr<qvcs::TVcsObjectNameFormatter> formatter)
    : m_alwaysVcName(alwaysVcName), m_formatter(std::move(formatter))
{}

void TObjectNameFormatter::VisitLibDefs(const qor::core::TLibDefs&)
{
    // The library definitions object has no name in command texts.
}

void TObjectNameFormatter::VisitDmFile(const qor::core::TDmFile& file)
{
    // Only with the flag off does a category get its own name; with the flag on, a category falls
    // through to its version-control object like any other file.
    if (!m_alwaysVcName && file.GetFileType() == qor::core::eCategoryFile) {
        const auto& category = static_cast<const qor::core::TCategory&>(file);
        // Each name quoted before joining, so either may hold a blank and the
        // pair stays two elements.
        m_name = Q(category.GetLibraryName()) + " " + Q(category.GetName());
        return;
    }
    // Casting to the version-control visitor base makes the object's Accept call the Visit methods
    // below, which set m_name through the shared formatter.
    file.GetObjectPtr()->Accept(static_cast<qvcs::TVcsObjectVisitor&>(*this));
}

void TObjectNameFormatter::VisitContainer(const qor::core::TContainerDmObject& container)
{
    container.GetObjectPtr()->Accept(static_cast<qvcs::TVcsObjectVisitor&>(*this));
}

void TObjectNameFormatter::VisitCellView(const qvcs::TVcsCellView& view) { m_name = m_formatter->Format(view); }
void TObjectNameFormatter::VisitCell(const qvcs::TVcsCell& cell) { m_name = m_formatter->Format(cell); }
void TObjectNameFormatter::VisitLibrary(const qvcs::TVcsLib& library) { m_name = m_formatter->Format(library); }
void TObjectNameFormatter::VisitVcsFile(const qvcs::TVcsFile& file) { m_name = m_formatter->Format(file); }

// ---- TObjectNameGenerator ------------------------------------------------------

void TObjectNameGenerator::VisitLibDefs(const qor::core::TLibDefs& libDefs)
{
    m_formatter.VisitLibDefs(libDefs);
    m_name = m_formatter.GetName();
}

void TObjectNameGenerator::VisitDmFile(const qor::core::TDmFile& file)
{
    m_formatter.VisitDmFile(file);
    m_name = m_formatter.GetName();
}

void TObjectNameGenerator::VisitContainer(const qor::core::TContainerDmObject& container)
{
    m_formatter.VisitContainer(container);
    m_name = m_formatter.GetName();
}

const CStringU& TObjectNameGenerator::Name(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    // A name left by an earlier visit must not stick to an object without one.
    m_formatter.ResetName();
    m_name.Empty();
    // A null object is not visited, so the name stays empty; the list builders then quote it as
    // {}.
    if (object)
        object->Accept(*this);
    return m_name;
}

// ---- formatters ------------------------------------------------------------------

TObjectNameFormatter gMakeCommandNameFormatter(bool alwaysVcName)
{
    return TObjectNameFormatter(alwaysVcName, std::make_shared<TCommandTextNameFormatter>());
}

TObjectNameFormatter gMakeTitleNameFormatter()
{
    return TObjectNameFormatter(true, std::make_shared<qor::core::TGetTitle>());
}

// ---- names and lists ---------------------------------------------------------------

namespace {

/// Q of an object's name; an object without a name gives {}.
CStringU gQuotedName(const std::shared_ptr<qor::core::TBaseObject>& object, const TObjectNameFormatter& formatter)
{
    TObjectNameGenerator generator(formatter);
    return Q(generator.Name(object));
}

} // namespace

CStringU gQuoteNameList(const std::vector<CStringU>& names)
{
    if (names.empty())
        return CStringU();
    return cmdtext::gQuotedList(names);
}

CStringU gGetQuotedObjectName(const std::shared_ptr<qor::core::TBaseObject>& object,
                              const TObjectNameFormatter& formatter)
{
    TObjectNameGenerator generator(formatter);
    const CStringU& name = generator.Name(object);
    // Unlike the list builders, an object without a name gives empty text here, not a quoted empty
    // element.
    return name.IsEmpty() ? CStringU() : Q(name);
}

CStringU gGetQuotedObjectNameList(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                                  const TObjectNameFormatter& formatter)
{
    if (objects.empty())
        return CStringU();
    // One generator serves every object; Name clears it before each visit, so an object without a
    // name does not inherit the previous object's name.
    TObjectNameGenerator generator(formatter);
    std::vector<CStringU> quoted;
    quoted.reserve(objects.size());
    for (const auto& object : objects)
        quoted.push_back(Q(generator.Name(object)));
    // Each name is quoted, the names are joined by blanks, and the whole is quoted once more: two
    // cells give Q(Q(L C1) + blank + Q(L C2)).
    return Q(gJoin(quoted));
}

CStringU gBuildRenameMapList(const TRenameMap& map, const TObjectNameFormatter& formatter)
{
    if (map.empty())
        return CStringU();
    // The map's own order (by name) keeps the text the same from run to run.
    std::vector<CStringU> pairs;
    for (const auto& [object, newName] : map)
        pairs.push_back(Q(gQuotedName(object, formatter) + " " + Q(newName)));
    return Q(gJoin(pairs));
}

CStringU gBuildPairList(const TObjectPairs& pairs, const TObjectNameFormatter& formatter)
{
    if (pairs.empty())
        return CStringU();
    std::vector<CStringU> quoted;
    for (const auto& [from, to] : pairs)
        quoted.push_back(Q(gQuotedName(from, formatter) + " " + gQuotedName(to, formatter)));
    return Q(gJoin(quoted));
}

CStringU gBuildCellViewMapList(const TCellViewMap& map, const TObjectNameFormatter& formatter)
{
    if (map.empty())
        return CStringU();
    std::vector<CStringU> entries;
    for (const auto& [view, names] : map) {
        // The new cell and view names form a two-element list that becomes the entry's second
        // element: view V with names C2 and V2 gives Q(Q(V's name) + blank + Q(Q(C2) + blank +
        // Q(V2))).
        const CStringU newNames = Q(Q(names.first) + " " + Q(names.second));
        entries.push_back(Q(gQuotedName(view, formatter) + " " + newNames));
    }
    return Q(gJoin(entries));
}

} // namespace qor::gui
