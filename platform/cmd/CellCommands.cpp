/*
 * Implements the cell commands new, delete, replaceinstances, copy and rename. Each command
 * resolves {library cell} values to cell containers and checks names and library writability. It
 * then either calls TCore directly (new) or builds a model action that gRunObjectAction runs. Copy
 * and rename also keep version control in step: gVersionedMoves works out the moves before the
 * action, and gRecordVcsMoves records them after it. A recording failure is reported even though
 * the cells were already copied or renamed.
 */
#include "platform/cmd/CellCommands.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/InstancesActionCommand.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/cmd/VcsMoves.h"

#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/Format.h"

namespace qor::cmd {

using qor::core::TCellNameMap;
using qor::core::TContainerPtr;
using qor::core::TCore;
using qor::core::utils::eOaCell;

namespace {

/// The cell that a -cell {L C} value names.
TContainerPtr gRequireCellOf(const TStringList& value)
{
    // gRequireWordCount demands exactly two words, library and cell, and names -cell in its
    // message.
    const auto words = gRequireWordCount(value, 2, arg::TCell::mfcName);
    return gRequireCell(words[0], words[1]);
}

/// Keys and new names of a -cellmaps value {{{L C} N} ...}.
TCellNameMap gRequireCellMap(const TStringPairList& maps)
{
    TCellNameMap map;
    // Each entry's {library cell} element is split and checked as two words, and its new name is
    // validated before the cell is looked up. Example: {{{L inv} inv2} {{L inv} inv3}} reaches
    // L/inv twice, so the second emplace finds the key taken and the whole map is refused.
    for (const TStringPair& entry : maps) {
        const auto names = gSplitElement(entry[0], 2, arg::TCellMaps::mfcName, "{library cell}");
        gRequireValidName(entry[1], eOaCell, "cell");
        // A repeated cell would be renamed or copied twice: refused, as for libraries.
        if (!map.emplace(gRequireCell(names[0], names[1]), entry[1]).second)
            throw qor::core::TModelError(gFormat("cell %s is renamed twice", gQuotedName(names[0], names[1])));
    }
    return map;
}

} // namespace

// cell new -name C -inlibrary L ?-manage?
class TCellCreateCmd final : public TCommandImpl<TCellCreateCmd> {
public:
    TCellCreateCmd() : TCommandImpl("cell", "new", "__$$Translatable$$_Create a cell in a library.")
    {
        m_name = AddValue<CStringU, arg::TName, TRequired>("name of the new cell");
        m_library = AddValue<CStringU, arg::TInLibrary, TRequired>("library of the new cell");
        m_manage = AddFlag<arg::TManage>();
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidName(name, eOaCell, "cell");
        TContainerPtr library = gRequireLibrary(m_library->GetValue());
        // Existence is checked by name in the library container before the writability and manage
        // checks, so an existing cell is reported even in a read-only library.
        if (library->FindContainer(name))
            return Fail(gFormat("cell %s exists already", gQuotedName(m_library->GetValue(), name)));
        gRequireWritable(*library, "library");
        gRequireManageable(m_manage->GetValue(), library->GetPath());
        const auto cell = TCore::GetInstance().CreateCell(library, name);
        CStringU error;
        // A failed manage step leaves the new cell in place and fails the command with the message
        // gManageCreated filled in.
        if (!gManageCreated(m_manage->GetValue(), {cell}, error))
            return Fail(error);
        SayShared(CStringU("cell ") + gQuotedName(m_library->GetValue(), name), cell->GetPath());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_library;
    std::shared_ptr<TFlagArgument> m_manage;
};

// cell delete (-cells {{L C} ...} | -cell {L C}) <delete options>
class TCellDeleteCmd final : public TInstancesActionCmd<TCellDeleteCmd> {
public:
    TCellDeleteCmd() : TInstancesActionCmd("cell", "delete", "__$$Translatable$$_Delete cells.")
    {
        m_cells = AddValue<TStringPairList, arg::TCells>();
        m_cell = AddValue<TStringList, arg::TCell>();
        // -cells and -cell are exclusive, so at most one of them contributes cells below.
        InstallMutuallyExclusive(TArguments{m_cells, m_cell});
        DeclareDeleteOptions();
    }

private:
    bool DoExecute() override
    {
        // The list from -cells is extended by the single cell of -cell when that option is given.
        std::vector<TContainerPtr> cells = gRequireCells(m_cells->GetValue());
        if (IsArgumentGiven(m_cell))
            cells.push_back(gRequireCellOf(m_cell->GetValue()));
        if (cells.empty())
            return Fail(gFormat("no cell given: use -%s or -%s", arg::TCells::mfcName.GetWord(),
                                arg::TCell::mfcName.GetWord()));
        // Every library is checked writable before the delete action is built.
        for (const TContainerPtr& cell : cells)
            gRequireWritable(*gRequireLibrary(cell->GetLibraryName()), "library");
        // Paths are gathered before the action so they are still available to
        // gForgetDeletedAdditions after the cells are deleted.
        std::vector<CStringU> paths;
        for (const TContainerPtr& cell : cells)
            paths.push_back(cell->GetPath());
        gRunObjectAction(qor::core::actions::gMakeDelete(cells, ReadDeleteOptions()), TConflictHandling::Fail);
        // A renamed or copied object not yet committed leaves svn's schedule with its files.
        gForgetDeletedAdditions(paths);
        return true;
    }

    std::shared_ptr<TStringPairListArgument> m_cells;
    std::shared_ptr<TStringListArgument> m_cell;
};

// cell replaceinstances -incells {{L C} ...} ?-libpairs P? ?-cellpairs P? ?-viewpairs P?
class TCellReplaceInstancesCmd final : public TInstancesActionCmd<TCellReplaceInstancesCmd> {
public:
    TCellReplaceInstancesCmd()
        : TInstancesActionCmd("cell", "replaceinstances", "__$$Translatable$$_Replace instances in cells.")
    {
        m_cells = AddValue<TStringPairList, arg::TInCells, TRequired>("cells whose views change");
        m_libPairs = AddValue<TStringPairList, arg::TLibPairs>();
        m_cellPairs = AddValue<TStringPairList, arg::TCellPairs>();
        m_viewPairs = AddValue<TStringPairList, arg::TViewPairs>();
    }

private:
    bool DoExecute() override
    {
        const std::vector<TContainerPtr> cells = gRequireCells(m_cells->GetValue());
        // -incells is required but may be given as an empty list, which is refused here.
        if (cells.empty())
            return Fail(gFormat("no cell given: -%s is an empty list", arg::TInCells::mfcName.GetWord()));
        // The three pair lists are resolved together into one set of replacements, applied to the
        // views of every listed cell.
        const auto pairs =
            gRequireReplacementPairs(m_libPairs->GetValue(), m_cellPairs->GetValue(), m_viewPairs->GetValue());
        gRunObjectAction(qor::core::actions::gMakeReplaceInstances(cells, pairs), TConflictHandling::Fail);
        return true;
    }

    std::shared_ptr<TStringPairListArgument> m_cells, m_libPairs, m_cellPairs, m_viewPairs;
};

// cell copy (-cells ... ?-suffix S? | -cell {L C} ?-newname N? | -cellmaps ...) -tolibrary L2 <copy options>
class TCellCopyCmd final : public TInstancesActionCmd<TCellCopyCmd> {
public:
    TCellCopyCmd() : TInstancesActionCmd("cell", "copy", "__$$Translatable$$_Copy cells into a library.")
    {
        m_cells = AddValue<TStringPairList, arg::TCells>();
        m_cell = AddValue<TStringList, arg::TCell>();
        m_maps = AddValue<TStringPairList, arg::TCellMaps>();
        // Only one way of naming the source cells is allowed, and -suffix excludes -newname. Which
        // name option goes with which source is checked in DoExecute.
        InstallMutuallyExclusive(TArguments{m_cells, m_cell, m_maps});
        m_suffix = AddValue<CStringU, arg::TSuffix>();
        m_newName = AddValue<CStringU, arg::TNewName>("name of the copy of one cell");
        InstallMutuallyExclusive(TArguments{m_suffix, m_newName});
        m_library = AddValue<CStringU, arg::TToLibrary, TRequired>();
        DeclareCopyOptions();
        m_inCopiedCells = AddFlag<arg::TInCopiedCells>();
        m_viewsToCopy = AddValue<TStringList, arg::TViewsToCopy>();
        m_viewTypesToCopy = AddValue<TStringList, arg::TViewTypesToCopy>();
    }

private:
    bool DoExecute() override
    {
        TCellNameMap map;
        // New names come from the maps, from -newname or the cell's own name, or from each cell's
        // name plus -suffix. Example: -cells {{L inv} {L nand}} -suffix _c gives inv_c and nand_c
        // in the target library.
        if (IsArgumentGiven(m_maps)) {
            map = gRequireCellMap(m_maps->GetValue());
        } else if (IsArgumentGiven(m_cell)) {
            TContainerPtr cell = gRequireCellOf(m_cell->GetValue());
            const CStringU name = IsArgumentGiven(m_newName) ? m_newName->GetValue() : cell->GetName();
            map[cell] = name;
        } else {
            for (const TContainerPtr& cell : gRequireCells(m_cells->GetValue()))
                map[cell] = cell->GetName() + m_suffix->GetValue();
        }
        if (map.empty())
            return Fail(gFormat("no cell given: use -%s, -%s or -%s", arg::TCells::mfcName.GetWord(),
                                arg::TCell::mfcName.GetWord(), arg::TCellMaps::mfcName.GetWord()));
        // These pairing checks run after the map is built. They refuse -newname with -cells or
        // -cellmaps, and -suffix with -cell or -cellmaps.
        if (IsArgumentGiven(m_newName) && !IsArgumentGiven(m_cell))
            return Fail(gFormat("-%s needs -%s", arg::TNewName::mfcName.GetWord(), arg::TCell::mfcName.GetWord()));
        if (IsArgumentGiven(m_suffix) && !IsArgumentGiven(m_cells))
            return Fail(gFormat("-%s needs -%s", arg::TSuffix::mfcName.GetWord(), arg::TCells::mfcName.GetWord()));
        // Names built from a suffix are validated too, so a suffix that makes an invalid name
        // fails before anything is copied.
        for (const auto& [cell, name] : map)
            gRequireValidName(name, eOaCell, "cell");
        TContainerPtr library = gRequireLibrary(m_library->GetValue());
        gRequireWritable(*library, "library");

        qor::core::TCopyOptions options = ReadCopyOptions();
        // -incopiedcells takes effect only when the copy options also ask for an update.
        options.update.inCopiedOnly = m_inCopiedCells->GetValue() && options.update.update;
        for (const CStringU& view : m_viewsToCopy->GetValue()) {
            gRequireValidName(view, qor::core::utils::eOaView, "view");
            options.viewsToCopy.insert(view);
        }
        for (const CStringU& type : m_viewTypesToCopy->GetValue()) {
            gRequireValidName(type, qor::core::utils::eOaView, "view type");
            options.viewTypesToCopy.insert(type);
        }
        gRequireManageable(options.manage, library->GetPath());
        // A managed copy of a managed cell is svn's copy, with its history.
        std::vector<TVcsMove> candidates;
        // Moves are proposed only for a managed copy: one per cell, from its path to its new name
        // under the destination library's path. gVersionedMoves, given true for a copy, works them
        // out before the copy creates the destinations.
        if (options.manage)
            for (const auto& [cell, name] : map)
                candidates.push_back({cell->GetPath(), library->GetPath() + "/" + name, 1});
        const std::vector<TVcsMove> moves = gVersionedMoves(candidates, true);
        gRunObjectAction(qor::core::actions::gMakeCellCopy(map, m_library->GetValue(), options),
                         TConflictHandling::StoreInScope);
        std::vector<std::shared_ptr<qor::core::TBaseObject>> copies;
        // Copies are found again by their new names in the destination library. A name the action
        // did not create is skipped.
        for (const auto& [cell, name] : map)
            if (auto copy = TCore::GetInstance().FindCell(m_library->GetValue(), name))
                copies.push_back(std::move(copy));
        std::vector<CStringU> leftOut;
        // gRecordVcsMoves returns the names it could not record and fills leftOut; both feed the
        // manage step.
        const CStringU failed = gRecordVcsMoves(moves, true, &leftOut);
        std::set<CStringU> copied;
        for (const TVcsMove& move : moves)
            copied.insert(move.to);
        CStringU error;
        // The destination paths of the recorded moves reach gManageCreated only when every move
        // was recorded; otherwise it gets an empty set.
        if (!gManageCreated(options.manage, copies, error, failed.IsEmpty() ? copied : std::set<CStringU>(), leftOut))
            return Fail(error);
        // A managed copy returns the version-control notes as its result. An unmanaged one tells
        // the user of all copies in one message, with names joined by ", ".
        if (options.manage) {
            SetResult(gTakeVcsNotes());
        } else if (!copies.empty()) {
            CStringU names;
            for (const auto& [cell, name] : map)
                names = names + (names.IsEmpty() ? "" : ", ") + gQuotedName(m_library->GetValue(), name);
            SayShared(CStringU(map.size() == 1 ? "cell " : "cells ") + names, copies.front()->GetPath());
        }
        // Failing to record the moves fails the command after the copy is done, and the copies
        // stay.
        return failed.IsEmpty() ||
               Fail(gFormat("copied, but version control does not know them as copies: %s", failed));
    }

    std::shared_ptr<TStringPairListArgument> m_cells, m_maps;
    std::shared_ptr<TStringListArgument> m_cell, m_viewsToCopy, m_viewTypesToCopy;
    std::shared_ptr<TStringArgument> m_suffix, m_newName, m_library;
    std::shared_ptr<TFlagArgument> m_inCopiedCells;
};

// cell rename (-cellmaps {{{L C} N} ...} | -cell {L C} -newname N) <update options> ?-overwrite?
class TCellRenameCmd final : public TInstancesActionCmd<TCellRenameCmd> {
public:
    TCellRenameCmd() : TInstancesActionCmd("cell", "rename", "__$$Translatable$$_Rename cells.")
    {
        m_maps = AddValue<TStringPairList, arg::TCellMaps>();
        m_cell = AddValue<TStringList, arg::TCell>();
        InstallMutuallyExclusive(TArguments{m_maps, m_cell});
        m_newName = AddValue<CStringU, arg::TNewName>("new name of the cell");
        DeclareUpdateOptions();
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        TCellNameMap map;
        if (IsArgumentGiven(m_cell)) {
            // -cell requires -newname and -newname requires -cell. -cellmaps and -cell are made
            // exclusive in the constructor.
            if (!IsArgumentGiven(m_newName))
                return Fail(gFormat("-%s needs -%s", arg::TCell::mfcName.GetWord(), arg::TNewName::mfcName.GetWord()));
            gRequireValidName(m_newName->GetValue(), eOaCell, "cell");
            map[gRequireCellOf(m_cell->GetValue())] = m_newName->GetValue();
        } else {
            if (IsArgumentGiven(m_newName))
                return Fail(gFormat("-%s needs -%s", arg::TNewName::mfcName.GetWord(), arg::TCell::mfcName.GetWord()));
            map = gRequireCellMap(m_maps->GetValue());
        }
        if (map.empty())
            return Fail(gFormat("no cell given: use -%s or -%s", arg::TCellMaps::mfcName.GetWord(),
                                arg::TCell::mfcName.GetWord()));
        // Each target path is the new name under the cell's own parent, so a rename stays in its
        // library. Every library is checked writable before the action.
        std::vector<TVcsMove> candidates;
        for (const auto& [cell, name] : map) {
            gRequireWritable(*gRequireLibrary(cell->GetLibraryName()), "library");
            candidates.push_back({cell->GetPath(), cell->GetParent()->GetPath() + "/" + name});
        }
        // false marks these as moves rather than copies. They are worked out before the rename
        // changes the paths.
        const std::vector<TVcsMove> moves = gVersionedMoves(candidates, false);
        gRunObjectAction(qor::core::actions::gMakeCellRename(map, ReadUpdateOptions(), Overwrite()),
                         TConflictHandling::StoreInScope);
        // A rename that version control could not record fails the command, but the cells keep
        // their new names.
        if (const CStringU failed = gRecordVcsMoves(moves, false); !failed.IsEmpty())
            return Fail(gFormat("renamed, but version control does not know them as moved: %s", failed));
        return true;
    }

    std::shared_ptr<TStringPairListArgument> m_maps;
    std::shared_ptr<TStringListArgument> m_cell;
    std::shared_ptr<TStringArgument> m_newName;
};

void gRegisterCellCommands(TCommandRegistry& registry)
{
    // Registration follows the order of the classes in this file.
    registry.RegisterCommand(std::make_shared<TCellCreateCmd>());
    registry.RegisterCommand(std::make_shared<TCellDeleteCmd>());
    registry.RegisterCommand(std::make_shared<TCellReplaceInstancesCmd>());
    registry.RegisterCommand(std::make_shared<TCellCopyCmd>());
    registry.RegisterCommand(std::make_shared<TCellRenameCmd>());
}

} // namespace qor::cmd
