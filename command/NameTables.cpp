/*
 * Each table is a boost bimap with an ordered set on both sides, filled once from its rows, so a
 * number finds its word and a word finds its number; the two getters keep their tables in
 * function-local statics built on the first call.
 */
#include "command/NameTables.h"

#include <boost/bimap.hpp>
#include <boost/bimap/set_of.hpp>

namespace qor::gui {

struct TNameTable::TImpl {
    using TBimap = boost::bimap<boost::bimaps::set_of<int>, boost::bimaps::set_of<CStringU>>;
    TBimap table;
};

TNameTable::TNameTable(const std::vector<TRow>& rows) : m_impl(std::make_unique<TImpl>())
{
    // A row whose number or word is already present is not inserted, because the bimap refuses a
    // pair that collides on either side; the first such row stays.
    for (const TRow& row : rows)
        m_impl->table.insert(TImpl::TBimap::value_type(row.number, CStringU(row.word)));
}

TNameTable::~TNameTable() = default;

const CStringU& TNameTable::GetWord(int number) const { return m_impl->table.left.at(number); }

int TNameTable::GetNumber(const CStringU& word) const { return m_impl->table.right.at(word); }

bool TNameTable::HasWord(const CStringU& word) const { return m_impl->table.right.count(word) != 0; }

std::vector<CStringU> TNameTable::GetWords() const
{
    std::vector<CStringU> words;
    // Walking the word side yields the words in CStringU order, not in row order.
    for (const auto& entry : m_impl->table.right)
        words.push_back(entry.first);
    return words;
}

const TNameTable& gGetViewTypeNames()
{
    static const TNameTable table({{0, "layout"},
                                   {1, "schematic"},
                                   {2, "symbol"},
                                   {13, "spice"},
                                   {9, "veriloga"},
                                   {5, "verilogams"},
                                   {7, "verilog"}});
    return table;
}

const TNameTable& gGetTechModeNames()
{
    static const TNameTable table({{0, "reference"}, {1, "attach"}, {2, "local"}});
    return table;
}

} // namespace qor::gui
