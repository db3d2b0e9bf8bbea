#pragma once
// The orders of the Available Libraries list and the ids of its items.
// GUI-free, so the orderings are tested without a window.

#include "foundation/CStringU.h"

#include <cstdint>
#include <map>
#include <memory>

namespace qor::gui {

/// @brief Order of the Available Libraries list; not kept between runs.
enum TLibraryOrder : int {
    eLibraryOrderFile = 0,       ///< the order of the library definition file
    eLibraryOrderAscending = 1,  ///< by name, digit runs by value
    eLibraryOrderDescending = 2, ///< the reverse of ascending
};

/// @brief Compares two library names for the list: byte-equal names are
/// equal; otherwise the natural comparison decides and, where it finds two
/// different names equal (other scripts' digits, leading zeros), their bytes
/// do, so the result is a strict weak ordering. Negated for descending.
/// @return negative, 0 or positive
int gCompareLibraryNames(const CStringU& a, const CStringU& b, TLibraryOrder order);

/// @brief Compares two positions of the file order; a missing position
/// (negative) compares equal to anything, as a library the list no longer
/// knows has no place.
int gCompareFileOrder(std::int64_t positionA, std::int64_t positionB);

/// @brief Hands out the ids of list items: the next number while the counter
/// is below its limit, then the smallest non-negative id not in use.
class TItemIdAllocator {
public:
    explicit TItemIdAllocator(std::int32_t limit = 0x7FFFFFFE) : m_limit(limit) {}
    /// @param used ids currently in use (the keys of the map)
    template <class Map>
    std::int32_t Next(const Map& used)
    {
        if (m_counter < m_limit)
            return ++m_counter;
        std::int32_t id = 0;
        while (used.count(id) != 0)
            ++id;
        return id;
    }
    void SetCounter(std::int32_t counter) { m_counter = counter; }

private:
    std::int32_t m_limit;
    std::int32_t m_counter = 0;
};

/// @brief The allocator shared by every Available Libraries list.
TItemIdAllocator& gLibraryItemIds();

} // namespace qor::gui
