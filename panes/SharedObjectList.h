#pragma once
/// @file SharedObjectList.h
/// @brief A list of objects made once and never changed, shared by all who
/// hold it. A table's selection goes from the table to the message, the
/// panes and the commands' rules: with hundreds of thousands of objects a
/// copy at each hand costs more than the rest of a selection change.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

class TSharedObjectList {
public:
    using TList = std::vector<std::shared_ptr<qor::core::TBaseObject>>;
    using const_iterator = TList::const_iterator;
    using value_type = TList::value_type;

    TSharedObjectList() = default;
    TSharedObjectList(TList list) // NOLINT: a list is taken over as it is
        : m_list(list.empty() ? nullptr : std::make_shared<const TList>(std::move(list)))
    {}
    TSharedObjectList(std::initializer_list<value_type> objects) : TSharedObjectList(TList(objects)) {}

    const TList& Get() const { return m_list ? *m_list : Empty(); }
    operator const TList&() const { return Get(); } // NOLINT: read where a list is asked

    std::size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const value_type& front() const { return Get().front(); }
    const value_type& back() const { return Get().back(); }
    const value_type& operator[](std::size_t i) const { return Get()[i]; }

    /// @brief Whether both hold the very same list (not merely equal ones).
    bool Shares(const TSharedObjectList& other) const { return m_list == other.m_list; }

private:
    static const TList& Empty()
    {
        static const TList none;
        return none;
    }

    std::shared_ptr<const TList> m_list; ///< null when empty
};

} // namespace qor::gui
