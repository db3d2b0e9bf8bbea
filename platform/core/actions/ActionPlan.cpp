/*
 * Turns container names into text and back into model objects, and maps old master names to new
 * ones for instance edits. gFindByName looks names up through TCore, so gIsInModel holds only
 * while the model still returns that very object. TMasterMapping is filled entry by entry with
 * Add; Matches then tests an instance's master, and Apply gives its edit.
 */
#include "platform/core/actions/ActionPlan.h"

namespace qor::core::actions {

// Example: library "lib", cell "c", view "v" gives "lib/c/v" for a view, "lib/c" for a cell and
// "lib" for a library.
CStringU TObjectName::Format() const
{
    CStringU text = library;
    if (kind != TContainerKind::Library)
        text += CStringU("/") + cell;
    if (kind == TContainerKind::View)
        text += CStringU("/") + view;
    return text;
}

TObjectName gNameOf(const TContainerDmObject& object)
{
    return {object.GetKind(), object.GetLibraryName(), object.GetCellName(), object.GetViewName()};
}

TContainerPtr gFindByName(const TObjectName& name)
{
    TCore& core = TCore::GetInstance();
    switch (name.kind) {
    case TContainerKind::Library:
        return core.FindLibrary(name.library);
    case TContainerKind::Cell:
        return core.FindCell(name.library, name.cell);
    case TContainerKind::View:
        return core.FindView(name.library, name.cell, name.view);
    }
    // Reached only for a kind value outside the three cases.
    return nullptr;
}

bool gIsInModel(const TContainerPtr& object) { return object && gFindByName(gNameOf(*object)) == object; }

void TMasterMapping::Add(const TObjectName& from, const TObjectName& to)
{
    switch (from.kind) {
    case TContainerKind::Library:
        libraries[from.library] = to.library;
        break;
    case TContainerKind::Cell:
        cells[{from.library, from.cell}] = {to.library, to.cell};
        break;
    case TContainerKind::View:
        views[{from.library, from.cell, from.view}] = {to.library, to.cell, to.view};
        break;
    }
}

bool TMasterMapping::Matches(const TInstanceRef& m) const
{
    return views.count({m.library, m.cell, m.view}) || cells.count({m.library, m.cell}) || libraries.count(m.library);
}

files::instances::TEdit TMasterMapping::Apply(const TInstanceRef& m) const
{
    files::instances::TEdit edit;
    // The most specific entry wins: a view, then its cell, then its library.
    if (auto v = views.find({m.library, m.cell, m.view}); v != views.end()) {
        edit.remove = remove;
        edit.replacement = TInstanceRef{std::get<0>(v->second), std::get<1>(v->second), std::get<2>(v->second)};
    } else if (auto c = cells.find({m.library, m.cell}); c != cells.end()) {
        edit.remove = remove;
        edit.replacement = TInstanceRef{std::get<0>(c->second), std::get<1>(c->second), m.view};
    } else if (auto l = libraries.find(m.library); l != libraries.end()) {
        edit.remove = remove;
        edit.replacement = TInstanceRef{l->second, m.cell, m.view};
    }
    // With remove set, any matching entry gives a removal and the replacement is dropped. A master
    // that matches nothing gives a default edit.
    if (edit.remove)
        edit.replacement.reset();
    return edit;
}

} // namespace qor::core::actions
