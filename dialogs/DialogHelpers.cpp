/*
 * Implements helpers shared by the object dialogs: translated titles built from an object's kind
 * and slash-separated name, a by-name map of the model's libraries, the cell name of an object
 * found through a visitor, the library and cell of the current selection, the folder of the open
 * library definitions, and combo box filling, selection and signal wiring.
 */
#include "dialogs/DialogHelpers.h"

#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"
#include "panes/ObjectKind.h"
#include "platform/core/TCore.h"
#include "platform/core/TGetTitle.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObjectKinds.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <QComboBox>
#include <QLineEdit>

namespace qor::gui {

CStringU gGetObjectTypeWord(qvcs::TVcsObjectType kind, int count)
{
    // A count of 0 yields empty; any count other than 1 takes the plural word.
    if (count == 0)
        return CStringU();
    const bool one = count == 1;
    switch (kind) {
    case qvcs::eVcsLibrary:
        return one ? qlang::gTranslateU("__$$Translatable$$_Library")
                   : qlang::gTranslateU("__$$Translatable$$_Libraries");
    case qvcs::eVcsCell:
        return one ? qlang::gTranslateU("__$$Translatable$$_Cell") : qlang::gTranslateU("__$$Translatable$$_Cells");
    case qvcs::eVcsCellView:
        return one ? qlang::gTranslateU("__$$Translatable$$_View") : qlang::gTranslateU("__$$Translatable$$_Views");
    default:
        return CStringU();
    }
}

CStringU gMakeObjectTitle(const CStringU& verb, const std::shared_ptr<qvcs::TToolSpecificVcsObject>& object)
{
    // The kind comes from the wrapped object; the name is joined with "/", as in "Delete Cell
    // lib/top".
    const qvcs::TVcsObjectType kind = object->GetObjectPtr()->GetType();
    CStringU title = verb;
    title += " ";
    title += gGetObjectTypeWord(kind, 1);
    title += " ";
    title += object->GetName(qvcs::TVcsObjectNameFormatter("/"));
    return title;
}

CStringU gMakeObjectsTitle(const CStringU& verb,
                           const std::vector<std::shared_ptr<qvcs::TToolSpecificVcsObject>>& objects)
{
    if (objects.empty())
        return CStringU();
    // A single object gets the named title; several get the count and the plural word of the first
    // object's kind, e.g. "Delete 3 Cells".
    if (objects.size() == 1)
        return gMakeObjectTitle(verb, objects.front());
    const qvcs::TVcsObjectType kind = objects.front()->GetObjectPtr()->GetType();
    const int count = static_cast<int>(objects.size());
    return gFormat(CStringU("%s %d %s"), verb, count, gGetObjectTypeWord(kind, count));
}

CStringU gMakeObjectsTitle(const CStringU& verb, const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects)
{
    // Builds a vector of the other pointer type from the same objects and reuses the overload
    // above.
    return gMakeObjectsTitle(
        verb, std::vector<std::shared_ptr<qvcs::TToolSpecificVcsObject>>(objects.begin(), objects.end()));
}

TLibraryMap gGetLibraryMap(const qor::core::TCore& model)
{
    TLibraryMap map;
    // emplace does not replace an existing key, so of libraries sharing a name the first one
    // returned is kept.
    for (const auto& library : model.GetLibraries(true))
        map.emplace(library->GetName(), library);
    return map;
}

void TCellNameGetter::Visit(const qvcs::TVcsCellView& view) { m_result = view.GetCellName(); }

void TCellNameGetter::Visit(const qvcs::TVcsCell& cell) { m_result = cell.GetName(); }

// A library belongs to no cell, so the result stays empty.
void TCellNameGetter::Visit(const qvcs::TVcsLib&) {}

void TCellNameGetter::Visit(const qvcs::TVcsFile& file)
{
    // Recurses into the parent, so a file under a view gets that view's cell name; a file without
    // a parent yields empty.
    m_result = file.GetParent() ? gGetCellName(*file.GetParent()) : CStringU();
}

CStringU gGetCellName(const qvcs::TVcsObject& object)
{
    TCellNameGetter getter;
    object.Accept(getter);
    return getter.GetResult();
}

std::pair<CStringU, CStringU> gGetCurrentLibraryAndCellNames(const TGuiContext& context)
{
    const TTableSelection selection = context.Selection();
    // An empty selection or a null first entry yields two empty texts.
    if (selection.objects.empty() || !selection.objects.front())
        return {};
    const std::shared_ptr<qvcs::TVcsObject> object = selection.objects.front()->GetObjectPtr();
    return {object->GetLibName(), gGetCellName(*object)};
}

CStringU gGetCurrentLibraryName(const TGuiContext& context) { return gGetCurrentLibraryAndCellNames(context).first; }

QString gOpenFileFolder(const qor::core::TCore& model)
{
    const auto libDefs = model.GetLibDefs();
    // Without open library definitions the folder is empty.
    return libDefs ? gToQString(gGetDirectory(libDefs->GetPath())) : QString();
}

void gInitLibraryFolderField(TBrowseEdit& path, const qor::core::TCore& model)
{
    path.Initialize(TBrowseEdit::eFolder);
    // The lambda holds a reference to model, so model must outlive the field.
    path.SetBaseFolderSource([&model] { return gOpenFileFolder(model); });
    if (const auto libDefs = model.GetLibDefs())
        path.SetText(gGetDirectory(libDefs->GetPath()));
}

void gFillLibraryComboBox(QComboBox& combo, const TLibraryMap& libraries)
{
    combo.clear();
    const qor::core::TGetTitle title;
    for (const auto& [name, library] : libraries)
        combo.addItem(gToQString(library->GetName(title)));
    // Index -1 leaves nothing selected after filling; the display title, not the map key, is
    // shown.
    combo.setCurrentIndex(-1);
}

void gFillCellCombo(QComboBox& combo, const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects)
{
    combo.clear();
    const qor::core::TGetTitle title;
    for (const auto& object : objects)
        if (gObjectKind(object) == qvcs::eVcsCell)
            combo.addItem(gToQString(object->GetName(title)));
    combo.setCurrentIndex(-1);
}

bool gSelectComboEntry(QComboBox& combo, const CStringU& text)
{
    // MatchFixedString compares without regard to case; an index of -1 clears the selection and
    // makes the result false.
    const int index = combo.findText(gToQString(text), Qt::MatchFixedString);
    combo.setCurrentIndex(index);
    return index >= 0;
}

void gOnComboChange(QComboBox* combo, QObject* context, const std::function<void()>& handler)
{
    // One change can emit both signals, so the handler may run twice for it and must tolerate
    // that.
    QObject::connect(combo, &QComboBox::currentIndexChanged, context, handler);
    QObject::connect(combo, &QComboBox::editTextChanged, context, handler);
}

void gOnComboSettled(QComboBox* combo, QObject* context, const std::function<void()>& handler)
{
    QObject::connect(combo, &QComboBox::activated, context, handler);
    // Only an editable combo box has a line edit; otherwise only activated triggers the handler.
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::editingFinished, context, handler);
}

} // namespace qor::gui
