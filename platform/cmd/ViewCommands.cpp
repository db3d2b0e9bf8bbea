/*
 * Implements the view new, delete, replaceinstances, copy and rename commands and registers them.
 * Each command declares its arguments in its constructor; DoExecute then checks names and looks up
 * the model objects through the gRequire helpers, which throw TModelError, and finally runs one
 * core action through gRunObjectAction. Copy and rename wrap that action in version-control steps:
 * gVersionedMoves chooses the svn moves or copies before anything changes on disk, and
 * gRecordVcsMoves records them afterwards. Copy then passes its results to gManageCreated. Delete
 * asks svn to forget scheduled additions once the files are gone.
 */
#include "platform/cmd/ViewCommands.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/InstancesActionCommand.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/cmd/VcsMoves.h"

#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/Format.h"

namespace qor::cmd {

using qor::core::TContainerPtr;
using qor::core::TCore;
using qor::core::TViewNameMap;
using qor::core::utils::eOaCell;
using qor::core::utils::eOaView;

namespace {

/// The view that a -view {L C V} value names.
TContainerPtr gRequireViewOf(const TStringList& value)
{
    // The value must hold exactly three words, library, cell and view in that order; for example
    // {lib top layout} names view layout of cell top in library lib.
    const auto words = gRequireWordCount(value, 3, arg::TView::mfcName);
    return gRequireView(words[0], words[1], words[2]);
}

/// Keys and new cell and view names of a -cellviewmaps value {{{L C V} {C2 V2}} ...}.
TViewNameMap gRequireCellViewMap(const TStringPairList& maps)
{
    // Keys are the resolved view objects and values are {new cell, new view}. Because emplace
    // rejects a key that is already present, two entries that name the same view fail, even when
    // their new names differ.
    TViewNameMap map;
    for (const TStringPair& entry : maps) {
        const auto names = gSplitElement(entry[0], 3, arg::TCellViewMaps::mfcName, "{library cell view}");
        const auto newNames = gSplitElement(entry[1], 2, arg::TCellViewMaps::mfcName, "{newcell newview}");
        gRequireValidName(newNames[0], eOaCell, "cell");
        gRequireValidName(newNames[1], eOaView, "view");
        // Each new name is validated before the view is looked up, so a bad name is refused before
        // a missing view is reported.
        if (!map.emplace(gRequireView(names[0], names[1], names[2]), std::pair{newNames[0], newNames[1]}).second)
            throw qor::core::TModelError(
                gFormat("view %s is renamed twice", gQuotedName(names[0], names[1] + "/" + names[2])));
    }
    return map;
}

/// Keys and new view names of a -viewmaps value {{{L C V} V2} ...}; the
/// views keep their cells.
TViewNameMap gRequireViewMap(const TStringPairList& maps)
{
    // Fills the same TViewNameMap shape as gRequireCellViewMap, with the view's own cell name as
    // the first element. That lets rename build every destination path the same way, whichever map
    // was given.
    TViewNameMap map;
    for (const TStringPair& entry : maps) {
        const auto names = gSplitElement(entry[0], 3, arg::TViewMaps::mfcName, "{library cell view}");
        gRequireValidName(entry[1], eOaView, "view");
        // Only the new view name is validated here; the cell name is copied from the key, which
        // already names an existing cell.
        if (!map.emplace(gRequireView(names[0], names[1], names[2]), std::pair{names[1], entry[1]}).second)
            throw qor::core::TModelError(
                gFormat("view %s is renamed twice", gQuotedName(names[0], names[1] + "/" + names[2])));
    }
    return map;
}

} // namespace

// view new -name V -incell {L C} -type T ?-manage?
class TViewCreateCmd final : public TCommandImpl<TViewCreateCmd> {
public:
    // -name, -incell and -type are required; -manage is an optional flag.
    TViewCreateCmd() : TCommandImpl("view", "new", "__$$Translatable$$_Create a view in a cell.")
    {
        m_name = AddValue<CStringU, arg::TName, TRequired>("name of the new view");
        m_cell = AddValue<TStringList, arg::TInCell, TRequired>("cell of the new view {library cell}");
        m_type = AddValue<CStringU, arg::TType, TRequired>("view type (layout, schematic, symbol, ...)");
        m_manage = AddFlag<arg::TManage>();
    }

private:
    // Every check runs before CreateView, so a refusal leaves the model and the disk unchanged. If
    // gManageCreated fails, the view already exists and stays, unmanaged.
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidName(name, eOaView, "view");
        gRequireValidName(m_type->GetValue(), eOaView, "view type");
        const auto words = gRequireWordCount(m_cell->GetValue(), 2, arg::TInCell::mfcName);
        TContainerPtr cell = gRequireCell(words[0], words[1]);
        // A container found under the new name means the cell already has that view, so the
        // command fails before anything is written.
        if (cell->FindContainer(name))
            return Fail(gFormat("view %s exists already", gQuotedName(words[0], words[1], name)));
        gRequireWritable(*cell, "cell");
        // Throws when -manage is given and the cell's folder is not in a working copy; the check
        // has to come before CreateView so that nothing is created.
        gRequireManageable(m_manage->GetValue(), cell->GetPath());
        const auto view = TCore::GetInstance().CreateView(cell, name, m_type->GetValue());
        CStringU error;
        if (!gManageCreated(m_manage->GetValue(), {view}, error))
            return Fail(error);
        SayShared(CStringU("view ") + gQuotedName(words[0], words[1], name), view->GetPath());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_type;
    std::shared_ptr<TStringListArgument> m_cell;
    std::shared_ptr<TFlagArgument> m_manage;
};

// view delete (-views {{L C V} ...} | -view {L C V}) <delete options>
class TViewDeleteCmd final : public TInstancesActionCmd<TViewDeleteCmd> {
public:
    TViewDeleteCmd() : TInstancesActionCmd("view", "delete", "__$$Translatable$$_Delete views.")
    {
        // -views and -view exclude each other, but neither is required, so giving neither is
        // caught in DoExecute.
        m_views = AddValue<TStringTripleList, arg::TViews>();
        m_view = AddValue<TStringList, arg::TView>();
        InstallMutuallyExclusive(TArguments{m_views, m_view});
        DeclareDeleteOptions();
    }

private:
    bool DoExecute() override
    {
        // With -view, its single view is added to the list. With neither argument the list stays
        // empty and the command fails just below.
        std::vector<TContainerPtr> views = gRequireViews(m_views->GetValue());
        if (IsArgumentGiven(m_view))
            views.push_back(gRequireViewOf(m_view->GetValue()));
        if (views.empty())
            return Fail(gFormat("no view given: use -%s or -%s", arg::TViews::mfcName.GetWord(),
                                arg::TView::mfcName.GetWord()));
        // Writability of every parent cell is checked before any view is deleted, so one read-only
        // cell stops the whole delete.
        for (const TContainerPtr& view : views)
            gRequireWritable(*view->GetParent(), "cell");
        // The paths are taken before the delete runs, because gForgetDeletedAdditions needs them
        // after the view objects are gone.
        std::vector<CStringU> paths;
        for (const TContainerPtr& view : views)
            paths.push_back(view->GetPath());
        gRunObjectAction(qor::core::actions::gMakeDelete(views, ReadDeleteOptions()), TConflictHandling::Fail);
        // A renamed or copied object not yet committed leaves svn's schedule with its files.
        gForgetDeletedAdditions(paths);
        return true;
    }

    std::shared_ptr<TStringTripleListArgument> m_views;
    std::shared_ptr<TStringListArgument> m_view;
};

// view replaceinstances -inviews {{L C V} ...} ?-libpairs P? ?-cellpairs P? ?-viewpairs P?
class TViewReplaceInstancesCmd final : public TInstancesActionCmd<TViewReplaceInstancesCmd> {
public:
    TViewReplaceInstancesCmd()
        : TInstancesActionCmd("view", "replaceinstances", "__$$Translatable$$_Replace instances in views.")
    {
        // -inviews is required but may still be an empty list, which DoExecute refuses.
        m_views = AddValue<TStringTripleList, arg::TInViews, TRequired>("views that change");
        m_libPairs = AddValue<TStringPairList, arg::TLibPairs>();
        m_cellPairs = AddValue<TStringPairList, arg::TCellPairs>();
        m_viewPairs = AddValue<TStringPairList, arg::TViewPairs>();
    }

private:
    bool DoExecute() override
    {
        const std::vector<TContainerPtr> views = gRequireViews(m_views->GetValue());
        if (views.empty())
            return Fail(gFormat("no view given: -%s is an empty list", arg::TInViews::mfcName.GetWord()));
        // Merges the three optional pair lists into one set of replacements for the action.
        const auto pairs =
            gRequireReplacementPairs(m_libPairs->GetValue(), m_cellPairs->GetValue(), m_viewPairs->GetValue());
        gRunObjectAction(qor::core::actions::gMakeReplaceInstances(views, pairs), TConflictHandling::Fail);
        return true;
    }

    std::shared_ptr<TStringTripleListArgument> m_views;
    std::shared_ptr<TStringPairListArgument> m_libPairs, m_cellPairs, m_viewPairs;
};

// view copy (-views ... ?-suffix S? | -view {L C V} ?-newname N? | -cellviewmaps ...) -tocell {L2 C2} <copy options>
class TViewCopyCmd final : public TInstancesActionCmd<TViewCopyCmd> {
public:
    TViewCopyCmd() : TInstancesActionCmd("view", "copy", "__$$Translatable$$_Copy views into a cell.")
    {
        // Exactly one of -views, -view and -cellviewmaps chooses the views, and -suffix and
        // -newname exclude each other. Which naming flag goes with which source is checked in
        // DoExecute.
        m_views = AddValue<TStringTripleList, arg::TViews>();
        m_view = AddValue<TStringList, arg::TView>();
        m_maps = AddValue<TStringPairList, arg::TCellViewMaps>();
        InstallMutuallyExclusive(TArguments{m_views, m_view, m_maps});
        m_suffix = AddValue<CStringU, arg::TSuffix>();
        m_newName = AddValue<CStringU, arg::TNewName>("name of the copy of one view");
        InstallMutuallyExclusive(TArguments{m_suffix, m_newName});
        m_cell = AddValue<TStringList, arg::TToCell, TRequired>();
        DeclareCopyOptions();
        m_inCopiedViews = AddFlag<arg::TInCopiedViews>();
    }

private:
    bool DoExecute() override
    {
        // Only the cell name of -tocell is validated here; that cell need not exist, but its
        // library must.
        const auto destination = gRequireWordCount(m_cell->GetValue(), 2, arg::TToCell::mfcName);
        gRequireValidName(destination[1], eOaCell, "cell");
        TContainerPtr library = gRequireLibrary(destination[0]);

        // With -cellviewmaps the map's own cell names replace the -tocell cell. With -view the
        // copy goes into the -tocell cell, under -newname or the view's own name. With -views each
        // copy takes the view's name plus the suffix; for example, layout with -suffix _v2 becomes
        // layout_v2 in cell C2.
        TViewNameMap map;
        if (IsArgumentGiven(m_maps)) {
            map = gRequireCellViewMap(m_maps->GetValue());
        } else if (IsArgumentGiven(m_view)) {
            TContainerPtr view = gRequireViewOf(m_view->GetValue());
            const CStringU name = IsArgumentGiven(m_newName) ? m_newName->GetValue() : view->GetName();
            map[view] = {destination[1], name};
        } else {
            for (const TContainerPtr& view : gRequireViews(m_views->GetValue()))
                map[view] = {destination[1], view->GetName() + m_suffix->GetValue()};
        }
        if (map.empty())
            return Fail(gFormat("no view given: use -%s, -%s or -%s", arg::TViews::mfcName.GetWord(),
                                arg::TView::mfcName.GetWord(), arg::TCellViewMaps::mfcName.GetWord()));
        // These pairing checks run after the map is built, so for example -newname given with
        // -cellviewmaps fails here.
        if (IsArgumentGiven(m_newName) && !IsArgumentGiven(m_view))
            return Fail(gFormat("-%s needs -%s", arg::TNewName::mfcName.GetWord(), arg::TView::mfcName.GetWord()));
        if (IsArgumentGiven(m_suffix) && !IsArgumentGiven(m_views))
            return Fail(gFormat("-%s needs -%s", arg::TSuffix::mfcName.GetWord(), arg::TViews::mfcName.GetWord()));
        // Every target view name is validated, including those built from a suffix, which were not
        // validated while the map was filled.
        for (const auto& [view, names] : map)
            gRequireValidName(names.second, eOaView, "view");
        gRequireWritable(*library, "library");

        qor::core::TCopyOptions options = ReadCopyOptions();
        // Restricting instance updates to the copies only has an effect when instance replacement
        // is on.
        options.update.inCopiedOnly = m_inCopiedViews->GetValue() && options.update.update;
        gRequireManageable(options.manage, library->GetPath());
        // A managed copy of a managed view is svn's copy, with its history.
        std::vector<TVcsMove> candidates;
        // A view has no object folders below it, so objectLevels is 0. For example, a library at
        // /w/lib and a map entry {C2 V2} give the destination /w/lib/C2/V2.
        if (options.manage)
            for (const auto& [view, names] : map)
                candidates.push_back({view->GetPath(), library->GetPath() + "/" + names.first + "/" + names.second, 0});
        // This must run before the copy: gVersionedMoves drops any destination that already
        // exists, so afterwards every copy would be dropped. With copy true, the repository is not
        // asked.
        const std::vector<TVcsMove> moves = gVersionedMoves(candidates, true);
        // Name conflicts are stored in the conflict scope instead of failing at once, so some
        // views may not have been copied.
        gRunObjectAction(qor::core::actions::gMakeViewCopy(map, destination[0], destination[1], options),
                         TConflictHandling::StoreInScope);
        std::vector<std::shared_ptr<qor::core::TBaseObject>> copies;
        // Each copy is looked up again, so a view that was not copied simply produces no entry.
        for (const auto& [view, names] : map)
            if (auto copy = TCore::GetInstance().FindView(destination[0], names.first, names.second))
                copies.push_back(std::move(copy));
        std::vector<CStringU> leftOut;
        // svn records only the copies that took place. Objects with a conflict at the source are
        // left out of the svn copy, and their paths go into leftOut.
        const CStringU failed = gRecordVcsMoves(moves, true, &leftOut);
        std::set<CStringU> copied;
        for (const TVcsMove& move : moves)
            copied.insert(move.to);
        CStringU error;
        // The copy paths are passed on only when every copy was recorded. If any recording failed,
        // gManageCreated treats all the copies as plain new objects.
        if (!gManageCreated(options.manage, copies, error, failed.IsEmpty() ? copied : std::set<CStringU>(), leftOut))
            return Fail(error);
        if (options.manage) {
            SetResult(gTakeVcsNotes());
        } else if (!copies.empty()) {
            CStringU names;
            for (const auto& [view, cellAndView] : map)
                names = names + (names.IsEmpty() ? "" : ", ") +
                        gQuotedName(destination[0], cellAndView.first, cellAndView.second);
            SayShared(CStringU(map.size() == 1 ? "view " : "views ") + names, copies.front()->GetPath());
        }
        // The copies stay in place either way; a recording failure only changes the result to a
        // failure that names the problem.
        return failed.IsEmpty() ||
               Fail(gFormat("copied, but version control does not know them as copies: %s", failed));
    }

    std::shared_ptr<TStringTripleListArgument> m_views;
    std::shared_ptr<TStringPairListArgument> m_maps;
    std::shared_ptr<TStringListArgument> m_view, m_cell;
    std::shared_ptr<TStringArgument> m_suffix, m_newName;
    std::shared_ptr<TFlagArgument> m_inCopiedViews;
};

// view rename (-viewmaps ... | -cellviewmaps ... | -view {L C V} -newname V2) <update options> ?-overwrite?
class TViewRenameCmd final : public TInstancesActionCmd<TViewRenameCmd> {
public:
    TViewRenameCmd() : TInstancesActionCmd("view", "rename", "__$$Translatable$$_Rename views.")
    {
        m_viewMaps = AddValue<TStringPairList, arg::TViewMaps>();
        m_cellViewMaps = AddValue<TStringPairList, arg::TCellViewMaps>();
        m_view = AddValue<TStringList, arg::TView>();
        InstallMutuallyExclusive(TArguments{m_viewMaps, m_cellViewMaps, m_view});
        m_newName = AddValue<CStringU, arg::TNewName>("new name of the view");
        DeclareUpdateOptions();
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        TViewNameMap map;
        if (IsArgumentGiven(m_view)) {
            // -view requires -newname, and the view keeps its cell, so the rename stays within
            // that cell.
            if (!IsArgumentGiven(m_newName))
                return Fail(gFormat("-%s needs -%s", arg::TView::mfcName.GetWord(), arg::TNewName::mfcName.GetWord()));
            gRequireValidName(m_newName->GetValue(), eOaView, "view");
            TContainerPtr view = gRequireViewOf(m_view->GetValue());
            map[view] = {view->GetCellName(), m_newName->GetValue()};
        } else {
            if (IsArgumentGiven(m_newName))
                return Fail(gFormat("-%s needs -%s", arg::TNewName::mfcName.GetWord(), arg::TView::mfcName.GetWord()));
            // When -viewmaps is also absent, its empty value gives an empty map, which is refused
            // just below.
            map = IsArgumentGiven(m_cellViewMaps) ? gRequireCellViewMap(m_cellViewMaps->GetValue())
                                                  : gRequireViewMap(m_viewMaps->GetValue());
        }
        if (map.empty())
            return Fail(gFormat("no view given: use -%s, -%s or -%s", arg::TViewMaps::mfcName.GetWord(),
                                arg::TCellViewMaps::mfcName.GetWord(), arg::TView::mfcName.GetWord()));
        std::vector<TVcsMove> candidates;
        // The view's parent is its cell and the cell's parent is its library. For example,
        // /w/lib/C/V renamed to {C2 V2} gives the destination /w/lib/C2/V2.
        for (const auto& [view, names] : map) {
            gRequireWritable(*view->GetParent(), "cell");
            candidates.push_back(
                {view->GetPath(), view->GetParent()->GetParent()->GetPath() + "/" + names.first + "/" + names.second});
        }
        // With copy false, the repository is asked as well. If others changed a source, this
        // throws before anything is renamed, so an update is needed first.
        const std::vector<TVcsMove> moves = gVersionedMoves(candidates, false);
        gRunObjectAction(qor::core::actions::gMakeViewRename(map, ReadUpdateOptions(), Overwrite()),
                         TConflictHandling::StoreInScope);
        // When recording fails, the views are already renamed on disk; svn just does not know them
        // as moves.
        if (const CStringU failed = gRecordVcsMoves(moves, false); !failed.IsEmpty())
            return Fail(gFormat("renamed, but version control does not know them as moved: %s", failed));
        return true;
    }

    std::shared_ptr<TStringPairListArgument> m_viewMaps, m_cellViewMaps;
    std::shared_ptr<TStringListArgument> m_view;
    std::shared_ptr<TStringArgument> m_newName;
};

// Registers the commands in the order that the header promises.
void gRegisterViewCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TViewCreateCmd>());
    registry.RegisterCommand(std::make_shared<TViewDeleteCmd>());
    registry.RegisterCommand(std::make_shared<TViewReplaceInstancesCmd>());
    registry.RegisterCommand(std::make_shared<TViewCopyCmd>());
    registry.RegisterCommand(std::make_shared<TViewRenameCmd>());
}

} // namespace qor::cmd
