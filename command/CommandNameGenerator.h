#pragma once
// Sorting selected objects by kind into command templates: one command for
// one object, or one command per kind for many.

#include "command/ObjectNames.h"

#include "foundation/CStringU.h"

#include <map>
#include <memory>
#include <vector>

namespace qor::gui {

/// @brief Visitor that files objects under the command templates of their
/// kind. A template is the kind word, "%s" for the verb, and the object
/// option with the option prefix in place ("cell %s -cells", with the
/// prefix "in" "cell %s -incells"). Both maps are ordered by CStringU, which
/// gives the fixed kind order: libdefs, cell, view, dmfile with library,
/// cell and view files, library.
///
/// Objects that are not filed: a file without parent or whose parent is no
/// library, cell or view.
class TCommandNameGenerator : public qor::core::TObjectVisitor, public qvcs::TVcsObjectVisitor {
public:
    /// @param prefix word between the dash and the kind word of the object
    ///        option: empty or "in"
    explicit TCommandNameGenerator(const CStringU& prefix);

    /// @brief Files one object under its kind's templates.
    void File(const std::shared_ptr<qor::core::TBaseObject>& object);

    /// @brief Template for one object -> the first object filed under it.
    const std::map<CStringU, std::shared_ptr<qor::core::TBaseObject>>& GetSingular() const { return m_singular; }
    /// @brief Template for many objects -> every object filed, in visit order.
    const std::map<CStringU, std::vector<std::shared_ptr<qor::core::TBaseObject>>>& GetPlural() const
    {
        return m_plural;
    }

    void VisitLibDefs(const qor::core::TLibDefs& libDefs) override;
    void VisitDmFile(const qor::core::TDmFile& file) override;
    void VisitContainer(const qor::core::TContainerDmObject& container) override;

    void VisitCellView(const qvcs::TVcsCellView& view) override;
    void VisitCell(const qvcs::TVcsCell& cell) override;
    void VisitLibrary(const qvcs::TVcsLib& library) override;
    void VisitVcsFile(const qvcs::TVcsFile& file) override;

private:
    /// Files the current object under kind + singular / plural option.
    void FileUnder(const char* kindTemplate, const char* singularOption, const char* pluralOption);

    std::shared_ptr<qor::core::TBaseObject> m_current;
    std::map<CStringU, std::shared_ptr<qor::core::TBaseObject>> m_singular;
    std::map<CStringU, std::vector<std::shared_ptr<qor::core::TBaseObject>>> m_plural;
    CStringU m_prefix;
};

/// @brief The command for one object: kind word, verb, the kind's singular
/// option and the quoted name ("cell history -cell {lib cell}"); no option
/// value when the object has no name ("libdefs commit"); empty text when the
/// object has no kind that takes commands.
CStringU gBuildCommandForObject(const CStringU& verb, const std::shared_ptr<qor::core::TBaseObject>& object,
                                const TObjectNameFormatter& formatter, const CStringU& prefix);

/// @brief One command per kind present: kind word, verb, the kind's plural
/// option, a blank and the quoted name list of that kind's objects in list
/// order. Kinds in the fixed order above; an empty list gives no command.
std::vector<CStringU> gBuildCommandsForObjects(const CStringU& verb,
                                               const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                                               const TObjectNameFormatter& formatter, const CStringU& prefix);

} // namespace qor::gui
