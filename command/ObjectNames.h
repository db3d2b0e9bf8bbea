#pragma once
// Names of model objects as command texts take them, and the Tcl name lists
// built from them. Every text handed out here is already quoted as one Tcl
// list element (gTclSanitizeInputU), so builders insert it as it stands.

#include "foundation/CStringU.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TObjectVisitor.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"
#include "platform/vcsobj/TVcsObjectVisitor.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qor::gui {

/// @brief Formats version-control names for command texts: the names of
/// library, cell, view and file, each quoted as one Tcl list element, one
/// blank apart (a library alone is its plain name; callers quote the whole
/// name once more). For names that need no quoting this is the plain
/// blank-separated form; a name holding a blank or a brace stays one element.
class TCommandTextNameFormatter : public qvcs::TVcsObjectNameFormatter {
public:
    TCommandTextNameFormatter() : qvcs::TVcsObjectNameFormatter(" ") {}
    CStringU Format(const qvcs::TVcsCellView& view) const override;
    CStringU Format(const qvcs::TVcsCell& cell) const override;
    CStringU Format(const qvcs::TVcsLib& library) const override;
    CStringU Format(const qvcs::TVcsFile& file) const override;
};

/// @brief Visitor that names one model object. A design object is dispatched
/// on its model kind first; where that does not decide the name, its
/// version-control object is dispatched and the formatter words the name.
///
/// The library definitions object has no name (the name stays as it was). A
/// category, unless the always-VC-name flag is set, is named by its library
/// and category name, each quoted, one blank apart; every other object (and a
/// category with the flag set) by the version-control formatter.
/// Copies share the formatter.
class TObjectNameFormatter : public qor::core::TObjectVisitor, public qvcs::TVcsObjectVisitor {
public:
    /// @param alwaysVcName name categories like any other file
    /// @param formatter words the version-control names; must not be null
    TObjectNameFormatter(bool alwaysVcName, std::shared_ptr<qvcs::TVcsObjectNameFormatter> formatter);

    /// @brief The result of the last visit that produced a name.
    const CStringU& GetName() const { return m_name; }
    void ResetName() { m_name.Empty(); }

    void VisitLibDefs(const qor::core::TLibDefs& libDefs) override;
    void VisitDmFile(const qor::core::TDmFile& file) override;
    void VisitContainer(const qor::core::TContainerDmObject& container) override;

    void VisitCellView(const qvcs::TVcsCellView& view) override;
    void VisitCell(const qvcs::TVcsCell& cell) override;
    void VisitLibrary(const qvcs::TVcsLib& library) override;
    void VisitVcsFile(const qvcs::TVcsFile& file) override;

private:
    CStringU m_name;
    bool m_alwaysVcName = false;
    std::shared_ptr<qvcs::TVcsObjectNameFormatter> m_formatter;
};

/// @brief Names objects of a list one after another with a copy of a name
/// formatter; the caller reads GetName() after each visit.
class TObjectNameGenerator : public qor::core::TObjectVisitor {
public:
    explicit TObjectNameGenerator(const TObjectNameFormatter& formatter) : m_formatter(formatter) {}

    const CStringU& GetName() const { return m_name; }

    void VisitLibDefs(const qor::core::TLibDefs& libDefs) override;
    void VisitDmFile(const qor::core::TDmFile& file) override;
    void VisitContainer(const qor::core::TContainerDmObject& container) override;

    /// @brief Names one object: the name is empty for an object without one.
    const CStringU& Name(const std::shared_ptr<qor::core::TBaseObject>& object);

private:
    CStringU m_name;
    TObjectNameFormatter m_formatter;
};

/// @brief Objects as the builders take them, in the caller's order.
using TObjectList = std::vector<std::shared_ptr<qor::core::TBaseObject>>;
/// @brief Names (of libraries, views, view types, properties) in order.
using TNameList = std::vector<CStringU>;

/// @brief Formatter of command texts (TCommandTextNameFormatter).
/// @param alwaysVcName see TObjectNameFormatter
TObjectNameFormatter gMakeCommandNameFormatter(bool alwaysVcName);
/// @brief Formatter of display titles (TGetTitle), always-VC-name set.
TObjectNameFormatter gMakeTitleNameFormatter();

/// @brief Each name quoted, joined by blanks, the whole quoted once more;
/// empty list: empty text. One name n gives Q(Q(n)).
CStringU gQuoteNameList(const std::vector<CStringU>& names);

/// @brief The quoted name of an object; empty text when it has no name.
CStringU gGetQuotedObjectName(const std::shared_ptr<qor::core::TBaseObject>& object,
                              const TObjectNameFormatter& formatter);

/// @brief The quoted list of the objects' quoted names, in list order (an
/// object without name gives {}); empty list: empty text.
CStringU gGetQuotedObjectNameList(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                                  const TObjectNameFormatter& formatter);

/// @brief Map of objects to new names, in the comparator's order (by name):
/// the map the model's rename action takes.
using TRenameMap = qor::core::TCellNameMap;
/// @brief Map of views to their new cell and view names.
using TCellViewMap = qor::core::TViewNameMap;
/// @brief Source and replacement objects.
using TObjectPairs =
    std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>>;

/// @brief Q of the pairs {name newname}, in map order; empty map: empty text.
CStringU gBuildRenameMapList(const TRenameMap& map, const TObjectNameFormatter& formatter);
/// @brief Q of the pairs {from to}, in list order; empty list: empty text.
CStringU gBuildPairList(const TObjectPairs& pairs, const TObjectNameFormatter& formatter);
/// @brief Q of the pairs {view {cell view}}, in map order; empty map: empty text.
CStringU gBuildCellViewMapList(const TCellViewMap& map, const TObjectNameFormatter& formatter);

} // namespace qor::gui
