#pragma once
/// @file DialogHelpers.h
/// @brief Helpers the object dialogs share: titles such as "Delete Cell
/// lib/top" or "Delete 3 Cells", kind words, the map of loaded libraries, the
/// library and cell of the current selection, filling combo boxes.

#include "foundation/CStringU.h"
#include "panes/GuiContext.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TDmObject.h"
#include "platform/vcsobj/TVcsObjectVisitor.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QObject;
class QString;

namespace qor::gui {

class TBrowseEdit;

/// @brief Loaded libraries by name, in CStringU order.
using TLibraryMap = std::map<CStringU, std::shared_ptr<qor::core::TContainerDmObject>>;

/// @brief Translated kind word: "Library"/"Libraries", "Cell"/"Cells",
/// "View"/"Views", singular for a count of 1; empty for a count of 0 or a file.
CStringU gGetObjectTypeWord(qvcs::TVcsObjectType kind, int count);

/// @brief "verb Kind lib/cell/view".
CStringU gMakeObjectTitle(const CStringU& verb, const std::shared_ptr<qvcs::TToolSpecificVcsObject>& object);
/// @brief Empty for no object, gMakeObjectTitle for one, "verb N Kinds" for
/// several (the kind of the first object).
CStringU gMakeObjectsTitle(const CStringU& verb,
                           const std::vector<std::shared_ptr<qvcs::TToolSpecificVcsObject>>& objects);
/// @brief The same for model objects.
CStringU gMakeObjectsTitle(const CStringU& verb, const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects);

/// @brief Every library of the model by name; a repeated name keeps the first.
TLibraryMap gGetLibraryMap(const qor::core::TCore& model);

/// @brief Yields the name of the cell an object belongs to: a cell its name,
/// a view its cell's, a file its parent's, a library nothing.
class TCellNameGetter : public qvcs::TConstVcsObjectVisitor {
public:
    const CStringU& GetResult() const { return m_result; }
    void Visit(const qvcs::TVcsCellView& view) override;
    void Visit(const qvcs::TVcsCell& cell) override;
    void Visit(const qvcs::TVcsLib& library) override;
    void Visit(const qvcs::TVcsFile& file) override;

private:
    CStringU m_result;
};

CStringU gGetCellName(const qvcs::TVcsObject& object);

/// @brief Library name of the first selected object of the context's current
/// table; empty without a selection.
CStringU gGetCurrentLibraryName(const TGuiContext& context);
/// @brief Library and cell names of that object; two empty texts without one.
std::pair<CStringU, CStringU> gGetCurrentLibraryAndCellNames(const TGuiContext& context);

/// @brief The folder of the model's open library definitions file (where
/// relative paths lead); empty when none is open.
QString gOpenFileFolder(const qor::core::TCore& model);
/// @brief Readies the folder field of a new library: it browses folders, a
/// relative path leads from that folder, and the field proposes it.
void gInitLibraryFolderField(TBrowseEdit& path, const qor::core::TCore& model);

/// @brief Fills a combo box with display titles, selecting nothing.
void gFillLibraryComboBox(QComboBox& combo, const TLibraryMap& libraries);
/// @brief Fills a combo box with the names of the cells among the objects
/// (others skipped), selecting nothing.
void gFillCellCombo(QComboBox& combo, const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects);
/// @brief Selects the entry equal to text without regard to case; false when
/// there is none (nothing selected then).
bool gSelectComboEntry(QComboBox& combo, const CStringU& text);

/// @brief Calls handler whenever the text of an editable combo box changes:
/// each keystroke, the inline completion Qt shows while typing, a chosen
/// entry. For rules that only read the text (OK rules).
void gOnComboChange(QComboBox* combo, QObject* context, const std::function<void()>& handler);
/// @brief Calls handler when the user has settled on a text: an entry chosen
/// from the list (mouse, arrow keys, Enter), or the field left or confirmed
/// with Enter. A completion shown while typing is not a choice, so rules that
/// fill other fields from this one run here.
void gOnComboSettled(QComboBox* combo, QObject* context, const std::function<void()>& handler);

} // namespace qor::gui
