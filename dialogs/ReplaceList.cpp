/*
 * Keeps replace pairs of three kinds (library, cell, view) in maps keyed by source name, each
 * mirrored by a display row whose slash-joined "from" text tells RemoveRow which map to erase
 * from. Pairs arrive through the Add* calls or from list-file lines, which are split at blanks and
 * checked against the model before being stored. Serialize turns each row back into a
 * blank-separated line by swapping slashes for blanks, and Save writes that text after resolving
 * the path. Result looks every stored name up again, so the caller receives the objects as they
 * exist at that moment.
 */
#include "dialogs/ReplaceList.h"

#include "foundation/CStringUQt.h"
#include "foundation/FileSystem.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"
#include "foundation/TextFile.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/RequestedFiles.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/ctrl/Translate.h"

#include <QStringList>

namespace qor::gui {

namespace {

// True only for a name that is neither empty nor the given special entry; for example, "(All
// Views)" checked against csAllViews gives false.
bool gIsReal(const CStringU& text, const char* special) { return !text.IsEmpty() && !(text == CStringU(special)); }

// The separator is added only once text is non-empty, so {"lib", "cell"} gives "lib/cell", and a
// leading empty part leaves no slash: {"", "x"} gives "x".
CStringU gJoin(std::initializer_list<CStringU> parts)
{
    CStringU text;
    for (const CStringU& part : parts) {
        if (!text.IsEmpty())
            text += "/";
        text += part;
    }
    return text;
}

// Splits at every slash and keeps empty pieces, so "lib" gives one part and "lib/cell/view" gives
// three; RemoveRow relies on this count.
std::vector<CStringU> gSplitSlash(const CStringU& text)
{
    std::vector<CStringU> parts;
    for (const QString& part : gToQString(text).split(QLatin1Char('/')))
        parts.push_back(gFromQString(part));
    return parts;
}

// Only U+0020 counts, the same character gSplitReplaceLine splits at, so any name passing this
// test reads back as one name.
bool gHasBlank(const CStringU& text) { return gToQString(text).contains(QLatin1Char(' ')); }

} // namespace

bool gReplaceAddEnabled(const CStringU& fromLibrary, const CStringU& fromCell, const CStringU& fromView,
                        const CStringU& toLibrary, const CStringU& toCell, const CStringU& toView)
{
    const CStringU allCells(csAllCells), allViews(csAllViews);
    // The most specific filled level decides. For example, from "(All Views)" and to "v1" gives
    // false: the first test fails because the source is special, the second because the target is
    // not.
    if (!fromView.IsEmpty())
        return (gIsReal(fromView, csAllViews) && gIsReal(toView, csAllViews)) ||
               (fromView == allViews && toView == allViews);
    // A target view without a source view cannot form a pair, so Add stays off.
    if (!toView.IsEmpty())
        return false;
    if (!fromCell.IsEmpty())
        return (gIsReal(fromCell, csAllCells) && gIsReal(toCell, csAllCells)) ||
               (fromCell == allCells && toCell == allCells);
    if (!toCell.IsEmpty())
        return false;
    // Library level: cells and views are empty on both sides here, so both libraries just need to
    // be set.
    return !fromLibrary.IsEmpty() && !toLibrary.IsEmpty();
}

std::vector<CStringU> gSplitReplaceLine(const CStringU& line)
{
    std::vector<CStringU> names;
    // SkipEmptyParts drops the pieces between repeated blanks: "a  b" gives {"a", "b"}, and a
    // blank line gives no names, which AddPairFromLine rejects.
    for (const QString& name : gToQString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        names.push_back(gFromQString(name));
    return names;
}

bool TReplacePairs::AddLibraryPair(const CStringU& from, const CStringU& to)
{
    // emplace leaves the map as it is when the source key already exists, so a second pair for the
    // same source returns false and adds no row; rows grow only when the map does.
    if (!m_libraries.emplace(from, to).second)
        return false;
    m_rows.push_back({from, to});
    return true;
}

bool TReplacePairs::AddCellPair(const TCellKey& from, const TCellKey& to)
{
    if (!m_cells.emplace(from, to).second)
        return false;
    // The row text "lib/cell" carries one slash, which is how RemoveRow later tells it apart from
    // library and view rows.
    m_rows.push_back({gJoin({from.first, from.second}), gJoin({to.first, to.second})});
    return true;
}

bool TReplacePairs::AddViewPair(const TViewKey& from, const TViewKey& to)
{
    if (!m_views.emplace(from, to).second)
        return false;
    m_rows.push_back({gJoin({std::get<0>(from), std::get<1>(from), std::get<2>(from)}),
                      gJoin({std::get<0>(to), std::get<1>(to), std::get<2>(to)})});
    return true;
}

void TReplacePairs::RemoveRow(std::size_t index)
{
    if (index >= m_rows.size())
        return;
    // The part count of the from text picks the map: one part means library, two mean cell, three
    // mean view.
    const std::vector<CStringU> parts = gSplitSlash(m_rows[index].from);
    if (parts.size() == 1)
        m_libraries.erase(parts[0]);
    else if (parts.size() == 2)
        m_cells.erase({parts[0], parts[1]});
    else if (parts.size() == 3)
        m_views.erase({parts[0], parts[1], parts[2]});
    // The index was range-checked above, so the row can be erased after its map entry.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

void TReplacePairs::Clear()
{
    m_libraries.clear();
    m_cells.clear();
    m_views.clear();
    m_rows.clear();
}

bool TReplacePairs::AddPairFromLine(const CStringU& line)
{
    // The name count decides the pair kind, matching the list-file formats: 2, 4 or 6 names. Any
    // other count, such as 0 or 3, falls to default.
    const std::vector<CStringU> n = gSplitReplaceLine(line);
    const qor::core::TCore& core = *m_model;
    switch (n.size()) {
    case 2:
        // The && chain stops at the first missing object, so a pair is stored only when both
        // objects exist; AddLibraryPair can still refuse a source that is already stored.
        return core.FindLibrary(n[0]) && core.FindLibrary(n[1]) && AddLibraryPair(n[0], n[1]);
    case 4:
        return core.FindCell(n[0], n[1]) && core.FindCell(n[2], n[3]) && AddCellPair({n[0], n[1]}, {n[2], n[3]});
    case 6:
        return core.FindView(n[0], n[1], n[2]) && core.FindView(n[3], n[4], n[5]) &&
               AddViewPair({n[0], n[1], n[2]}, {n[3], n[4], n[5]});
    default:
        return false;
    }
}

bool TReplacePairs::Serialize(CStringU& text, CStringU& error) const
{
    CStringU out;
    for (const TRow& row : m_rows) {
        // A blank separates names in the file, so a name holding one would
        // come back as other names (or another kind of pair).
        if (gHasBlank(row.from) || gHasBlank(row.to)) {
            error =
                qlang::gTranslateU("__$$Translatable$$_A name holds a blank and cannot be written to a list file: ");
            error += gHasBlank(row.from) ? row.from : row.to;
            return false;
        }
        // Slashes become blanks, so the row "libA/cellA" to "libB/cellB" is written as "libA cellA
        // libB cellB", which AddPairFromLine reads back as a four-name cell pair.
        out += gFromQString(gToQString(row.from).replace(QLatin1Char('/'), QLatin1Char(' ')));
        out += " ";
        out += gFromQString(gToQString(row.to).replace(QLatin1Char('/'), QLatin1Char(' ')));
        out += "\n";
    }
    // The text is assigned only after every row has passed the blank check, so on error the
    // caller's text stays as it was.
    text = out;
    return true;
}

bool TReplacePairs::Load(const CStringU& path, CStringU& error)
{
    TTextFile file;
    if (!file.Open(path, TTextFile::kModeRead | TTextFile::kShareDenyWrite)) {
        error = file.GetErrorMessage();
        return false;
    }
    std::vector<CStringU> lines;
    CStringU line;
    // All lines are read into memory before anything changes, so a read error found below returns
    // with the pairs still intact.
    while (file.ReadString(line))
        lines.push_back(line);
    if (!file.GetErrorMessage().IsEmpty()) {
        error = file.GetErrorMessage();
        return false;
    }
    file.Close();
    // Clear runs only after the whole file was read. Lines that AddPairFromLine rejects are
    // skipped silently, and Load returns true even when no line yields a pair.
    Clear();
    for (const CStringU& each : lines)
        AddPairFromLine(each);
    return true;
}

bool TReplacePairs::Save(const CStringU& path, CStringU& error) const
{
    CStringU text;
    if (!Serialize(text, error))
        return false;
    // The list file goes where the user saves it, but never over a file of
    // the open design or anything else a list must not replace.
    try {
        // The full path is needed to find the folder to create. Errors raised while resolving the
        // path or writing the file arrive as TModelError, and the catch below turns them into the
        // message.
        const CStringU full = qor::cmd::gDesignPath(path, "list file");
        const CStringU folder = gGetDirectory(full);
        CStringU folderError;
        // An empty folder means the path has no directory part, so creation is skipped.
        if (!folder.IsEmpty() && !gCreateDirectories(folder, &folderError)) {
            error = gFormat("Can't create directory \"%s\". %s", folder, folderError);
            return false;
        }
        qor::cmd::gWriteRequestedFile(full, gToStandardUtf8(text));
    } catch (const qor::core::TModelError& e) {
        error = e.GetMessage();
        return false;
    }
    return true;
}

std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>>
TReplacePairs::Result() const
{
    // Names are looked up at call time, so a pair whose library, cell or view has disappeared
    // since it was added gets a null object and is dropped by add.
    const qor::core::TCore& core = *m_model;
    std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>> result;
    auto add = [&](std::shared_ptr<qor::core::TBaseObject> from, std::shared_ptr<qor::core::TBaseObject> to) {
        if (from && to)
            result.emplace_back(std::move(from), std::move(to));
    };
    // std::map iteration gives name order within each kind, and the three loops in turn put
    // libraries first, then cells, then views.
    for (const auto& [from, to] : m_libraries)
        add(core.FindLibrary(from), core.FindLibrary(to));
    for (const auto& [from, to] : m_cells)
        add(core.FindCell(from.first, from.second), core.FindCell(to.first, to.second));
    for (const auto& [from, to] : m_views)
        add(core.FindView(std::get<0>(from), std::get<1>(from), std::get<2>(from)),
            core.FindView(std::get<0>(to), std::get<1>(to), std::get<2>(to)));
    return result;
}

} // namespace qor::gui
