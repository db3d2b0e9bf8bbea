/*
 * Implements the six category commands as argument-parsing command objects over the model
 * singleton TCore. Each DoExecute turns the {library category} value and member names it was given
 * into model objects and runs its checks. Only then does it call the one TCore method that changes
 * categories: CreateCategory, AddCategoryMembers, RemoveCategoryMembers, DeleteCategories or
 * RenameCategory. The helpers in the anonymous namespace share name lookup and the writability
 * check. Add and remove share one body in TCategoryMembersCmdBase, which uses a bool to pick the
 * option name and the model call. gRegisterCategoryCommands gives the registry one prototype of
 * each command.
 */
#include "platform/cmd/CategoryCommands.h"

#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/DesignLookup.h"
#include "platform/cmd/OptionWords.h"
#include "platform/cmd/VcsCommands.h"

#include "platform/core/TCore.h"
#include "platform/core/Utils.h"
#include "platform/core/files/CategoryFile.h"

#include "foundation/Format.h"

#include <algorithm>

namespace qor::cmd {

using qor::core::TBaseObject;
using qor::core::TCategoryPtr;
using qor::core::TContainerPtr;
using qor::core::TCore;

namespace {

using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

/// The category that a {library category} value names.
TCategoryPtr gRequireCategoryOf(const TStringList& value, const TArgumentName& option)
{
    // The value must be exactly two words, library then category, so {L} or {L K X} is refused
    // with its word count, e.g. "got 3 words", before any lookup is made.
    if (value.size() != 2) {
        throw qor::core::TModelError(gFormat("invalid value for -%s: expected {library category}, got %d words",
                                             option.GetWord(), static_cast<int>(value.size())));
    }
    return gRequireCategory(value.front(), value.back());
}

/// Cells and categories of one library, named plainly.
TObjects gRequireMembers(const CStringU& library, const TStringList& cells, const TStringList& categories)
{
    // All cells are resolved before any category, so the result lists cells first whatever order
    // the user wrote. Every name is looked up in this one library only.
    TObjects members;
    for (const CStringU& cell : cells)
        members.push_back(gRequireCell(library, cell));
    for (const CStringU& category : categories)
        members.push_back(gRequireCategory(library, category));
    return members;
}

/// The library object of a category, checked to be writable.
TContainerPtr gRequireWritableLibraryOf(const qor::core::TCategory& category)
{
    // The library is found again by the category's library name and passed through the same
    // gRequireWritable check that new and copy use. Callers that only need the check may drop the
    // result.
    TContainerPtr library = gRequireLibrary(category.GetLibraryName());
    gRequireWritable(*library, "library");
    return library;
}

/// A category as the user names it: "library/category", without its file's suffix.
CStringU gQuotedCategory(const qor::core::TCategory& category)
{
    return gQuotedName(category.GetLibraryName(), category.GetName());
}

// A member matches only when both its kind and its name agree, so a cell and a category sharing
// the name "alu" stay distinct: asking for category "alu" does not find cell "alu".
bool gIsMember(const qor::core::TCategory& category, bool isCategory, const CStringU& name)
{
    const auto& names = category.GetMemberNames();
    return std::any_of(names.begin(), names.end(), [&](const qor::core::TCategoryMemberName& member) {
        return member.isCategory == isCategory && member.name == name;
    });
}

} // namespace

// category new -name N -inlibrary L ?-addcells {c ...}? ?-addcategories {k ...}? ?-manage?
class TCategoryCreateCmd final : public TCommandImpl<TCategoryCreateCmd> {
public:
    TCategoryCreateCmd() : TCommandImpl("category", "new", "__$$Translatable$$_Create a category in a library.")
    {
        // The options follow the usage line: -name and -inlibrary are required, while the member
        // lists and -manage are optional.
        m_name = AddValue<CStringU, arg::TName, TRequired>("name of the new category");
        m_library = AddValue<CStringU, arg::TInLibrary, TRequired>("library of the new category");
        m_cells = AddValue<TStringList, arg::TAddCells>();
        m_categories = AddValue<TStringList, arg::TAddCategories>();
        m_manage = AddFlag<arg::TManage>();
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidName(name, qor::core::utils::eOaCell, "category");
        TContainerPtr library = gRequireLibrary(m_library->GetValue());
        // Members are resolved before the existence and writability checks, so a missing member is
        // reported even when the category name is already taken.
        const TObjects members = gRequireMembers(m_library->GetValue(), m_cells->GetValue(), m_categories->GetValue());
        // A category of this name already in the library is refused outright, because new has no
        // -overwrite.
        if (TCore::GetInstance().FindCategory(m_library->GetValue(), name))
            return Fail(gFormat("category %s exists already", gQuotedName(m_library->GetValue(), name)));
        gRequireWritable(*library, "library");
        // The manage check takes the flag and the library path and is the last check before
        // CreateCategory.
        gRequireManageable(m_manage->GetValue(), library->GetPath());
        // The final false is the overwrite argument, which copy fills from its -overwrite flag. It
        // can be false here because an existing name was already refused above.
        const auto category = TCore::GetInstance().CreateCategory(library, name, members, false);
        CStringU error;
        // gManageCreated signals failure by returning false and filling error, which Fail then
        // reports. The category already exists at that point, and nothing here removes it.
        return gManageCreated(m_manage->GetValue(), {category}, error) || Fail(error);
    }

    std::shared_ptr<TStringArgument> m_name, m_library;
    std::shared_ptr<TStringListArgument> m_cells, m_categories;
    std::shared_ptr<TFlagArgument> m_manage;
};

/// Shared body of category add and remove.
class TCategoryMembersCmdBase : public TCommandBase {
protected:
    TCategoryMembersCmdBase(const char* verb, const char* summary, bool add) : TCommandBase("category", verb, summary)
    {
        // The flag picks which required option names the category: -intocategory for add,
        // -fromcategory for remove. The cell and category lists are the same for both.
        if (add)
            m_category = AddValue<TStringList, arg::TIntoCategory, TRequired>();
        else
            m_category = AddValue<TStringList, arg::TFromCategory, TRequired>();
        m_cells = AddValue<TStringList, arg::TCellNames>();
        m_categories = AddValue<TStringList, arg::TCategoryNames>();
    }

    bool Run(bool add)
    {
        // The option name is kept so that a malformed category value is reported under the option
        // the user actually typed.
        const TArgumentName option = add ? arg::TIntoCategory::mfcName : arg::TFromCategory::mfcName;
        TCategoryPtr category = gRequireCategoryOf(m_category->GetValue(), option);
        // The command fails only when both lists are empty, naming both options. One list alone,
        // e.g. -cellnames {inv}, is enough.
        if (m_cells->GetValue().empty() && m_categories->GetValue().empty()) {
            return Fail(gFormat("no member given for category %s: use -%s or -%s", gQuotedCategory(*category),
                                arg::TCellNames::mfcName.GetWord(), arg::TCategoryNames::mfcName.GetWord()));
        }
        // All names are resolved in the category's own library before the remove check, so an
        // unknown name is reported as unknown rather than as a non-member.
        const TObjects members =
            gRequireMembers(category->GetLibraryName(), m_cells->GetValue(), m_categories->GetValue());
        // Remove first checks every name against the category's current members. A single name
        // that is not a member refuses the whole request before the model is called.
        if (!add) {
            for (const CStringU& cell : m_cells->GetValue()) {
                if (!gIsMember(*category, false, cell))
                    return Fail(gFormat("cell %s is not a member of category %s",
                                        gQuotedName(category->GetLibraryName(), cell), gQuotedCategory(*category)));
            }
            for (const CStringU& member : m_categories->GetValue()) {
                if (!gIsMember(*category, true, member))
                    return Fail(gFormat("category %s is not a member of category %s",
                                        gQuotedName(category->GetLibraryName(), member), gQuotedCategory(*category)));
            }
        }
        // The writability check follows all name checks and precedes the model call. Its returned
        // library is not needed.
        gRequireWritableLibraryOf(*category);
        if (add)
            TCore::GetInstance().AddCategoryMembers(category, members);
        else
            TCore::GetInstance().RemoveCategoryMembers(category, members);
        return true;
    }

private:
    // m_category holds the two {library category} words; m_cells and m_categories hold plain names
    // within that library.
    std::shared_ptr<TStringListArgument> m_category, m_cells, m_categories;
};

// category add -intocategory {L K} ?-cellnames {c ...}? ?-categorynames {k ...}?
class TCategoryAddCmd final : public TCategoryMembersCmdBase {
public:
    TCategoryAddCmd()
        : TCategoryMembersCmdBase("add", "__$$Translatable$$_Add cells and categories to a category.", true)
    {}

private:
    bool DoExecute() override { return Run(true); }
    // This base derives from TCommandBase rather than TCommandImpl, so each subclass builds its
    // own fresh instance bound to the interpreter here.
    std::shared_ptr<TCommandIfc> DoInstantiate(Tcl_Interp* interp) const override
    {
        auto command = std::make_shared<TCategoryAddCmd>();
        command->SetInterpreter(interp);
        return command;
    }
};

// category remove -fromcategory {L K} ?-cellnames {c ...}? ?-categorynames {k ...}?
class TCategoryRemoveCmd final : public TCategoryMembersCmdBase {
public:
    TCategoryRemoveCmd()
        : TCategoryMembersCmdBase("remove", "__$$Translatable$$_Remove cells and categories from a category.", false)
    {}

private:
    bool DoExecute() override { return Run(false); }
    std::shared_ptr<TCommandIfc> DoInstantiate(Tcl_Interp* interp) const override
    {
        auto command = std::make_shared<TCategoryRemoveCmd>();
        command->SetInterpreter(interp);
        return command;
    }
};

// category delete ?-categories {{L K} ...}? ?-libraries {L ...}?
class TCategoryDeleteCmd final : public TCommandImpl<TCategoryDeleteCmd> {
public:
    TCategoryDeleteCmd()
        : TCommandImpl("category", "delete", "__$$Translatable$$_Delete categories, or all categories of libraries.")
    {
        m_categories = AddValue<TStringPairList, arg::TCategories>();
        m_libraries = AddValue<TStringList, arg::TLibraries>("libraries whose categories are deleted");
    }

private:
    bool DoExecute() override
    {
        // The command fails only when both options are empty. An empty -categories list beside a
        // non-empty -libraries list is accepted.
        if (m_categories->GetValue().empty() && m_libraries->GetValue().empty()) {
            return Fail(gFormat("no category given: use -%s or -%s", arg::TCategories::mfcName.GetWord(),
                                arg::TLibraries::mfcName.GetWord()));
        }
        std::vector<TCategoryPtr> doomed;
        // Categories are collected once each, compared by pointer. A category named in -categories
        // and reached again through its library in -libraries is therefore deleted a single time.
        auto addOnce = [&doomed](const TCategoryPtr& category) {
            if (std::find(doomed.begin(), doomed.end(), category) == doomed.end())
                doomed.push_back(category);
        };
        for (const TStringPair& name : m_categories->GetValue())
            addOnce(gRequireCategory(name[0], name[1]));
        // Every library is looked up and all its categories are listed before any deletion takes
        // place.
        for (const CStringU& libraryName : m_libraries->GetValue()) {
            TContainerPtr library = gRequireLibrary(libraryName);
            for (const TCategoryPtr& category : TCore::GetInstance().GetLibraryCategories(library, true))
                addOnce(category);
        }
        // All writability checks run before the single DeleteCategories call, which receives the
        // whole collected list at once.
        for (const TCategoryPtr& category : doomed)
            gRequireWritableLibraryOf(*category);
        TCore::GetInstance().DeleteCategories(doomed);
        return true;
    }

    std::shared_ptr<TStringPairListArgument> m_categories;
    std::shared_ptr<TStringListArgument> m_libraries;
};

// category copy -category {L K} -newname N -tolibrary L2 ?-overwrite? ?-manage?
class TCategoryCopyCmd final : public TCommandImpl<TCategoryCopyCmd> {
public:
    TCategoryCopyCmd() : TCommandImpl("category", "copy", "__$$Translatable$$_Copy a category into a library.")
    {
        m_category = AddValue<TStringList, arg::TCategoryArg, TRequired>();
        m_newName = AddValue<CStringU, arg::TNewName, TRequired>("name of the copy");
        m_library = AddValue<CStringU, arg::TToLibrary, TRequired>();
        m_overwrite = AddFlag<arg::TOverwrite>();
        m_manage = AddFlag<arg::TManage>();
    }

private:
    bool DoExecute() override
    {
        TCategoryPtr source = gRequireCategoryOf(m_category->GetValue(), arg::TCategoryArg::mfcName);
        const CStringU& newName = m_newName->GetValue();
        gRequireValidName(newName, qor::core::utils::eOaCell, "category");
        TContainerPtr library = gRequireLibrary(m_library->GetValue());
        const CStringU& libraryName = m_library->GetValue();
        // Only a category already bearing the new name in the destination library matters here.
        // Copying onto the source itself is refused even with -overwrite; any other collision
        // needs -overwrite.
        if (TCategoryPtr existing = TCore::GetInstance().FindCategory(libraryName, newName)) {
            if (existing == source)
                return Fail(gFormat("category %s cannot be copied onto itself", gQuotedCategory(*source)));
            if (!m_overwrite->GetValue())
                return Fail(gFormat("category %s exists already (use -%s to replace it)",
                                    gQuotedName(libraryName, newName), arg::TOverwrite::mfcName.GetWord()));
        }
        // Read from a file in conflict, the members would be both sides at once.
        qor::core::files::ReadForChange(qor::core::files::category::kKind, source->GetPath().GetNativePath());
        // The copy's members are the source's member names as they exist in
        // the destination library; names that library lacks are left out.
        TObjects members;
        // Example: the source has members cell "inv" and category "logic", and the destination has
        // a cell "inv" but no category "logic"; the copy then gets just "inv". A copy within the
        // source's own library resolves every member to the same object.
        for (const qor::core::TCategoryMemberName& member : source->GetMemberNames()) {
            std::shared_ptr<TBaseObject> object;
            if (member.isCategory)
                object = TCore::GetInstance().FindCategory(libraryName, member.name);
            else
                object = TCore::GetInstance().FindCell(libraryName, member.name);
            if (object)
                members.push_back(object);
        }
        // The writability and manage checks follow the member lookup and precede CreateCategory.
        gRequireWritable(*library, "library");
        gRequireManageable(m_manage->GetValue(), library->GetPath());
        // The -overwrite flag goes to CreateCategory, which is left to replace the existing
        // category of that name.
        const auto copy = TCore::GetInstance().CreateCategory(library, newName, members, m_overwrite->GetValue());
        CStringU error;
        return gManageCreated(m_manage->GetValue(), {copy}, error) || Fail(error);
    }

    std::shared_ptr<TStringListArgument> m_category;
    std::shared_ptr<TStringArgument> m_newName, m_library;
    std::shared_ptr<TFlagArgument> m_overwrite, m_manage;
};

// category rename -category {L K} -newname N ?-overwrite?
class TCategoryRenameCmd final : public TCommandImpl<TCategoryRenameCmd> {
public:
    TCategoryRenameCmd() : TCommandImpl("category", "rename", "__$$Translatable$$_Rename a category.")
    {
        m_category = AddValue<TStringList, arg::TCategoryArg, TRequired>();
        m_newName = AddValue<CStringU, arg::TNewName, TRequired>("new name of the category");
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        TCategoryPtr category = gRequireCategoryOf(m_category->GetValue(), arg::TCategoryArg::mfcName);
        const CStringU& newName = m_newName->GetValue();
        gRequireValidName(newName, qor::core::utils::eOaCell, "category");
        // Renaming to the current name succeeds at once with nothing changed. This happens before
        // the collision check, so it needs no -overwrite.
        if (newName == category->GetName())
            return true;
        // The collision is looked for only in the category's own library, because rename keeps the
        // category in its library.
        TCategoryPtr existing = TCore::GetInstance().FindCategory(category->GetLibraryName(), newName);
        if (existing && !m_overwrite->GetValue()) {
            return Fail(gFormat("category %s exists already (use -%s to replace it)",
                                gQuotedName(category->GetLibraryName(), newName), arg::TOverwrite::mfcName.GetWord()));
        }
        gRequireWritableLibraryOf(*category);
        // With -overwrite, the existing category of the new name is not deleted here; its
        // replacement is left to RenameCategory through the flag.
        TCore::GetInstance().RenameCategory(category, newName, m_overwrite->GetValue());
        return true;
    }

    std::shared_ptr<TStringListArgument> m_category;
    std::shared_ptr<TStringArgument> m_newName;
    std::shared_ptr<TFlagArgument> m_overwrite;
};

void gRegisterCategoryCommands(TCommandRegistry& registry)
{
    // Registration follows the order in which the header lists the commands.
    registry.RegisterCommand(std::make_shared<TCategoryCreateCmd>());
    registry.RegisterCommand(std::make_shared<TCategoryAddCmd>());
    registry.RegisterCommand(std::make_shared<TCategoryRemoveCmd>());
    registry.RegisterCommand(std::make_shared<TCategoryDeleteCmd>());
    registry.RegisterCommand(std::make_shared<TCategoryCopyCmd>());
    registry.RegisterCommand(std::make_shared<TCategoryRenameCmd>());
}

} // namespace qor::cmd
