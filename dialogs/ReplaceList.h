#pragma once
/// @file ReplaceList.h
/// @brief The pairs of the replace-instances dialog and their list file.
/// No widgets here.
///
/// List file: plain text, one pair per line, names separated by blanks:
/// "srcLib dstLib", "srcLib srcCell dstLib dstCell" or
/// "srcLib srcCell srcView dstLib dstCell dstView". Other lines, and pairs
/// whose objects do not exist, are skipped.

#include "foundation/CStringU.h"
#include "platform/core/TBaseObject.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace qor::core {
class TCore;
}

namespace qor::gui {

/// @brief The special entries heading the cell and view lists.
inline constexpr const char* csAllCells = "(All Cells)";
inline constexpr const char* csAllViews = "(All Views)";

/// @brief Whether Add may store what the six boxes show (texts as read, a
/// special entry or empty).
bool gReplaceAddEnabled(const CStringU& fromLibrary, const CStringU& fromCell, const CStringU& fromView,
                        const CStringU& toLibrary, const CStringU& toCell, const CStringU& toView);

/// @brief Splits a list-file line at blanks (U+0020 only); runs of blanks
/// give no empty names.
std::vector<CStringU> gSplitReplaceLine(const CStringU& line);

class TReplacePairs {
public:
    using TCellKey = std::pair<CStringU, CStringU>;
    using TViewKey = std::tuple<CStringU, CStringU, CStringU>;
    struct TRow {
        CStringU from; ///< "lib", "lib/cell" or "lib/cell/view"
        CStringU to;
    };

    /// @param model where list-file lines and results look their objects up;
    /// must outlive the pairs
    explicit TReplacePairs(const qor::core::TCore& model) : m_model(&model) {}

    /// @brief Stores a pair and adds its row; false (nothing changes) when the
    /// source is stored already.
    bool AddLibraryPair(const CStringU& from, const CStringU& to);
    bool AddCellPair(const TCellKey& from, const TCellKey& to);
    bool AddViewPair(const TViewKey& from, const TViewKey& to);

    /// @brief Removes the row at index and its pair.
    void RemoveRow(std::size_t index);
    void Clear();
    bool IsEmpty() const { return m_libraries.empty() && m_cells.empty() && m_views.empty(); }
    const std::vector<TRow>& Rows() const { return m_rows; }

    /// @brief Adds the pair of one list-file line when both objects exist in
    /// the model and the source is new. @return whether a pair was added.
    bool AddPairFromLine(const CStringU& line);

    /// @brief The rows as list-file text. @return false (text untouched) with
    /// a message when a name holds a blank and so cannot be read back.
    bool Serialize(CStringU& text, CStringU& error) const;

    /// @brief Reads a list file whole; only when that worked are the pairs
    /// replaced by the file's. @return false with a message, pairs unchanged.
    bool Load(const CStringU& path, CStringU& error);
    /// @brief Writes the rows to a list file, whole or not at all.
    bool Save(const CStringU& path, CStringU& error) const;

    /// @brief The pairs as objects: library pairs, then cell pairs, then view
    /// pairs, each in name order; pairs whose objects are gone are left out.
    std::vector<std::pair<std::shared_ptr<qor::core::TBaseObject>, std::shared_ptr<qor::core::TBaseObject>>>
    Result() const;

private:
    const qor::core::TCore* m_model;
    std::map<CStringU, CStringU> m_libraries;
    std::map<TCellKey, TCellKey> m_cells;
    std::map<TViewKey, TViewKey> m_views;
    std::vector<TRow> m_rows;
};

} // namespace qor::gui
