/*
 * Carries out the four `window` commands on the parts found in the window registry, and turns an
 * object table into CSV text for `window dump`. Each DoExecute first runs the deferred work, so it
 * acts on the window as the last command left it. It then picks one pane from its flags in a fixed
 * order of priority and reaches it through RequireTable or RequirePane. These throw a TModelError
 * when there is no source, no registry or no registered part. A table dump runs through
 * gDumpTable, then Write, which sends the text to the command output or to a file.
 */
#include "command/WindowCommands.h"

#include "foundation/Format.h"
#include "platform/cmd/DeferredWork.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/RequestedFiles.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TModelError.h"

#include <string>
#include <utility>

namespace qor::gui {

using qor::core::TModelError;

namespace {

// Indexed by the 0, 1 or 2 that TWindowDumpCmd::DoExecute picks for the libraries, cells and views
// flags, so the order here must match that choice.
const TWindowPaneId kTables[] = {TWindowPaneId::Libraries, TWindowPaneId::Cells, TWindowPaneId::Views};

// An empty std::function counts as no window, the same as a source that returns null.
TWindowRegistry* Windows(const TWindowsSource& source) { return source ? source() : nullptr; }

// Tables are registered as TWindowTableTarget in the slot of their pane id. For example, Cells is
// looked up in slot 2 because AvailableLibraries is 0 and Libraries is 1.
TWindowTableTarget& RequireTable(const TWindowsSource& source, TWindowPaneId id)
{
    TWindowRegistry* windows = Windows(source);
    TWindowTableTarget* table = windows ? windows->Find<TWindowTableTarget>(gWindowSlot(id)) : nullptr;
    if (!table)
        throw TModelError(gFormat("the %s table is not available", gWindowPaneName(id)));
    return *table;
}

// This is the same lookup as RequireTable, but for the TWindowPaneTarget face, and its message
// adds "yet".
TWindowPaneTarget& RequirePane(const TWindowsSource& source, TWindowPaneId id)
{
    TWindowRegistry* windows = Windows(source);
    TWindowPaneTarget* pane = windows ? windows->Find<TWindowPaneTarget>(gWindowSlot(id)) : nullptr;
    if (!pane)
        throw TModelError(gFormat("the %s pane is not available yet", gWindowPaneName(id)));
    return *pane;
}

// The column caption itself serves as the attribute key, so a column's values are read under its
// shown name.
CStringU AttributeValue(const qor::core::TBaseObject& object, const CStringU& key)
{
    return object.GetAttributes().GetValue(key);
}

} // namespace

// Some traced cases: a"b becomes a""b, which is not enclosed because it has no comma or line feed.
// x,y becomes "x,y". Text with no comma, line feed or quote is returned as it is.
CStringU gCsvEscape(const CStringU& text)
{
    const std::string_view content = text.GetContent();
    const bool enclose = content.find_first_of(",\n") != std::string_view::npos;
    if (!enclose && content.find('"') == std::string_view::npos)
        return text;
    std::string out;
    // The reserve leaves room for the two enclosing quotes and two doubled quotes; more quotes
    // only make the string grow.
    out.reserve(content.size() + 4);
    if (enclose)
        out += '"';
    for (char c : content) {
        // Each quote is written twice: once here and once by the append below.
        if (c == '"')
            out += '"';
        out += c;
    }
    if (enclose)
        out += '"';
    return gFromStandardUtf8(out);
}

// Picks the columns first, writes the header from the captions, then writes one line per non-null
// visible object, reading each value by caption.
std::optional<CStringU> gDumpTable(TWindowTableTarget& table, const std::optional<std::vector<CStringU>>& names,
                                   CStringU* unknown)
{
    const std::vector<TWindowTableTarget::TColumn> columns = table.GetColumns();
    // An empty name list is not the same as no list. It yields nothing, instead of falling back to
    // the visible columns.
    if (columns.empty() || (names && names->empty()))
        return std::nullopt;
    std::vector<CStringU> chosen;
    if (names) {
        for (const CStringU& name : *names) {
            bool found = false;
            for (const auto& column : columns) {
                // Names are compared case-folded, but chosen keeps the caption's spelling: "name"
                // against caption "Name" adds "Name". A name given twice adds its column twice.
                if (gCompareNoCaseUtf8(column.caption.GetContent(), name.GetContent()) == 0) {
                    chosen.push_back(column.caption);
                    found = true;
                    break;
                }
            }
            // Each unknown name overwrites the message, so after "a" and "b" both miss, only the
            // message for "b" remains.
            if (!found && unknown)
                *unknown = gFormat("Attribute '%s' not found.", name);
        }
    } else {
        for (const auto& column : columns)
            if (column.visible)
                chosen.push_back(column.caption);
    }
    // When every name is unknown there is no dump at all, not even a header-only one.
    if (chosen.empty())
        return std::nullopt;
    // Built as plain UTF-8 bytes and made a CStringU once.
    std::string text;
    // field maps a chosen caption to the text of one cell. The header passes the caption itself,
    // and each row passes that object's attribute value.
    const auto appendLine = [&](const auto& field) {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (i)
                text += ',';
            text += gCsvEscape(field(chosen[i])).GetContent();
        }
        text += '\n';
    };
    appendLine([](const CStringU& name) { return name; });
    // The objects are fetched once and reused, so the disk read below and the row loop cover the
    // same rows.
    const auto objects = table.GetVisibleObjects();
    // Values read from the disk are read for all rows at once, in parallel.
    qor::core::TAttributes::ReadDiskValues(objects, chosen);
    for (const auto& object : objects) {
        // A null entry is skipped and produces no line, so the line count can be lower than the
        // object count.
        if (!object)
            continue;
        appendLine([&](const CStringU& name) { return AttributeValue(*object, name); });
    }
    return gFromStandardUtf8(text);
}

void gWriteDumpFile(const CStringU& text, const CStringU& path)
{
    // The text is converted to UTF-8 bytes here; gWriteRequestedFile decides where the file may
    // go.
    qor::cmd::gWriteRequestedFile(path, gToStandardUtf8(text));
}

// ---- activate ----

TWindowActivateCmd::TWindowActivateCmd(TWindowsSource windows)
    : TWindowCommand("window", "activate", "__$$Translatable$$_Activate specified window.", std::move(windows))
{
    // The declared argument handles are kept and read later in DoExecute.
    m_panes = gDeclareActivateArguments(GetArgumentsImpl());
}

bool TWindowActivateCmd::DoExecute()
{
    // Reads and changes see the window after the last command.
    qor::cmd::gRunDeferredWork();
    // Only the first set flag counts, in this order. With no flag at all, the Categories pane is
    // activated.
    if (m_panes.availableLibraries->GetValue())
        RequirePane(m_windows, TWindowPaneId::AvailableLibraries).Activate();
    else if (m_panes.libraries->GetValue())
        RequireTable(m_windows, TWindowPaneId::Libraries).Activate();
    else if (m_panes.cells->GetValue())
        RequireTable(m_windows, TWindowPaneId::Cells).Activate();
    else if (m_panes.views->GetValue())
        RequireTable(m_windows, TWindowPaneId::Views).Activate();
    else if (m_panes.properties->GetValue())
        RequirePane(m_windows, TWindowPaneId::Properties).Activate();
    else
        RequirePane(m_windows, TWindowPaneId::Categories).Activate();
    return true;
}

// ---- dump ----

TWindowDumpCmd::TWindowDumpCmd(TWindowsSource windows)
    : TWindowCommand("window", "dump", "__$$Translatable$$_Dump contents of specified window.", std::move(windows))
{
    m_arguments = gDeclareDumpArguments(GetArgumentsImpl());
}

// Write always returns true, so DoExecute can return its result directly.
bool TWindowDumpCmd::Write(const std::optional<CStringU>& text)
{
    // Nothing to show writes nothing: no file is made or emptied.
    if (!text)
        return true;
    // An empty -output value means the command output; any other value is a file path.
    const CStringU& output = m_arguments.output->GetValue();
    if (output.IsEmpty())
        WriteOutput(*text);
    else
        gWriteDumpFile(*text, output);
    return true;
}

bool TWindowDumpCmd::DoExecute()
{
    // Reads and changes see the window after the last command.
    qor::cmd::gRunDeferredWork();
    const TPaneFlags& panes = m_arguments.panes;
    // -1 means no table flag was set; otherwise it is an index into kTables.
    int table = -1;
    if (panes.libraries->GetValue())
        table = 0;
    else if (panes.cells->GetValue())
        table = 1;
    else if (panes.views->GetValue())
        table = 2;
    if (table >= 0) {
        // names stays empty when -attributes is not given, so gDumpTable falls back to the visible
        // columns. An empty given list yields no text and no write.
        std::optional<std::vector<CStringU>> names;
        if (IsArgumentGiven(m_arguments.attributes)) {
            const auto& given = m_arguments.attributes->GetValue();
            names = std::vector<CStringU>(given.begin(), given.end());
        }
        // The unknown-attribute message becomes the command result only after the dump is written,
        // and the command still succeeds.
        CStringU unknown;
        const std::optional<CStringU> text = gDumpTable(RequireTable(m_windows, kTables[table]), names, &unknown);
        Write(text);
        if (!unknown.IsEmpty())
            SetResult(unknown);
        return true;
    }
    // The panes are tried in this order, with Properties as the fall-back.
    if (panes.availableLibraries->GetValue())
        return Write(RequirePane(m_windows, TWindowPaneId::AvailableLibraries).Dump());
    if (panes.categories->GetValue())
        return Write(RequirePane(m_windows, TWindowPaneId::Categories).Dump());
    return Write(RequirePane(m_windows, TWindowPaneId::Properties).Dump());
}

// ---- select ----

TWindowSelectCmd::TWindowSelectCmd(TWindowsSource windows)
    : TWindowCommand("window", "select", "__$$Translatable$$_Selects items in specified window.", std::move(windows))
{
    m_items = gDeclareSelectArguments(GetArgumentsImpl());
}

bool TWindowSelectCmd::DoExecute()
{
    // Reads and changes see the window after the last command.
    qor::cmd::gRunDeferredWork();
    auto& core = qor::core::TCore::GetInstance();
    // Clears the selection before looking anything up, so a list in which every entry is missing
    // leaves nothing selected. Each missing entry calls SetResult with its own message, and the
    // lambda always returns true.
    const auto selectInTable = [&](TWindowPaneId id, auto&& entries, auto&& find) {
        TWindowTableTarget& table = RequireTable(m_windows, id);
        table.ClearSelection();
        TWindowTableTarget::TObjects found;
        for (const auto& entry : entries) {
            CStringU notFound;
            // find returns null and fills notFound when the entry does not exist.
            if (auto object = find(entry, notFound))
                found.push_back(object);
            else
                SetResult(notFound);
        }
        if (!found.empty())
            table.AddToSelectionByName(found);
        return true;
    };
    const auto quoted = [](const CStringU& a) { return qor::cmd::gQuoted(a); };
    // Libraries, cells and views take priority over the panes, and only the first given option is
    // used.
    if (IsArgumentGiven(m_items.libraries))
        return selectInTable(TWindowPaneId::Libraries, m_items.libraries->GetValue(),
                             [&](const CStringU& library, CStringU& notFound) {
                                 // Until the library definitions are loaded, every name counts as
                                 // missing.
                                 auto object = core.IsLibDefsLoaded() ? core.FindLibrary(library) : nullptr;
                                 if (!object)
                                     notFound = gFormat("library %s does not exist", quoted(library));
                                 return object;
                             });
    if (IsArgumentGiven(m_items.cells))
        return selectInTable(TWindowPaneId::Cells, m_items.cells->GetValue(),
                             [&](const auto& pair, CStringU& notFound) {
                                 // Each cell entry is a library and cell pair; the message shows
                                 // it as library/cell.
                                 const auto& [library, cell] = pair;
                                 auto object = core.IsLibDefsLoaded() ? core.FindCell(library, cell) : nullptr;
                                 if (!object)
                                     notFound = gFormat("cell %s does not exist", quoted(library + "/" + cell));
                                 return object;
                             });
    if (IsArgumentGiven(m_items.views))
        return selectInTable(
            TWindowPaneId::Views, m_items.views->GetValue(), [&](const auto& triple, CStringU& notFound) {
                const auto& [library, cell, view] = triple;
                auto object = core.IsLibDefsLoaded() ? core.FindView(library, cell, view) : nullptr;
                if (!object)
                    notFound = gFormat("view %s does not exist", quoted(library + "/" + cell + "/" + view));
                return object;
            });
    // Each item is a list of texts: one text for Available Libraries and Properties, a library and
    // category pair for Categories, as TWindowPaneTarget::Select expects.
    std::vector<std::vector<CStringU>> items;
    if (IsArgumentGiven(m_items.availableLibraries)) {
        for (const CStringU& name : m_items.availableLibraries->GetValue())
            items.push_back({name});
        RequirePane(m_windows, TWindowPaneId::AvailableLibraries).Select(items);
        return true;
    }
    if (IsArgumentGiven(m_items.categories)) {
        for (const auto& [library, category] : m_items.categories->GetValue())
            items.push_back({library, category});
        RequirePane(m_windows, TWindowPaneId::Categories).Select(items);
        return true;
    }
    // The property grid is the fall-back, also with no option at all.
    for (const CStringU& name : m_items.properties->GetValue())
        items.push_back({name});
    RequirePane(m_windows, TWindowPaneId::Properties).Select(items);
    return true;
}

// ---- setflag ----

TWindowSetFlagCmd::TWindowSetFlagCmd(TWindowsSource windows)
    : TWindowCommand("window", "setflag", "__$$Translatable$$_Allows to manipulate flags in GUI.", std::move(windows))
{
    m_flags = gDeclareSetFlagArguments(GetArgumentsImpl());
}

bool TWindowSetFlagCmd::DoExecute()
{
    // Reads and changes see the window after the last command.
    qor::cmd::gRunDeferredWork();
    // If both -showfiles and -hidefiles are given, showing wins.
    const bool show = m_flags.showFiles->GetValue();
    // With neither flag the command does nothing, and no lookup is made, so a missing window
    // raises no error.
    if (!show && !m_flags.hideFiles->GetValue())
        return true;
    TWindowRegistry* windows = Windows(m_windows);
    // The Show Files face is found in the default slot 0.
    TShowFilesTarget* target = windows ? windows->Find<TShowFilesTarget>() : nullptr;
    if (!target)
        throw TModelError(CStringU("the tables are not available"));
    target->SetShowFiles(show);
    return true;
}

} // namespace qor::gui
