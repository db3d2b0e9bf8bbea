#pragma once
// Two-way tables between the numbers the program keeps and the words the
// command set takes: view types and technology modes.

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

namespace qor::gui {

/// @brief A read-only two-way table between unique numbers and unique words.
/// The number side is ordered by number, the word side by the CStringU
/// ordering (shorter first), which is the order GetWords() walks.
class TNameTable {
public:
    struct TRow {
        int number;
        const char* word;
    };
    explicit TNameTable(const std::vector<TRow>& rows);
    ~TNameTable();
    TNameTable(const TNameTable&) = delete;
    TNameTable& operator=(const TNameTable&) = delete;

    /// @brief The word of a number.
    /// @throws std::out_of_range "bimap<>: invalid key" when the number is not in the table.
    const CStringU& GetWord(int number) const;
    /// @brief The number of a word.
    /// @throws std::out_of_range "bimap<>: invalid key" when the word is not in the table.
    int GetNumber(const CStringU& word) const;
    /// @brief True when the word is in the table.
    bool HasWord(const CStringU& word) const;
    /// @brief The words in the order of the word side.
    std::vector<CStringU> GetWords() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// @brief View-type numbers and words: 0 layout, 1 schematic, 2 symbol,
/// 13 spice, 9 veriloga, 5 verilogams, 7 verilog. Built on first use, lives
/// until process exit.
const TNameTable& gGetViewTypeNames();

/// @brief Technology modes: 0 reference, 1 attach, 2 local.
const TNameTable& gGetTechModeNames();

} // namespace qor::gui
